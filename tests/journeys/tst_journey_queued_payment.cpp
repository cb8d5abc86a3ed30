/*
 * Takes one sent order through a dropped cash payment and then a card payment, switching the back
 * office's scripted reply to the payment route between the two presses. The requests the back
 * office recorded are the evidence, next to the texts on the payment card. The cash request's
 * transaction number, read while that payment is queued, is what the later requests are compared
 * with.
 */
#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QJsonObject>
#include <QtTest>

// A payment queued on the order page and the cashier's second press.
class TestJourneyQueuedPayment : public QObject {
    Q_OBJECT
private slots:
    // A cash payment the dropped connection queued shows on the card; a
    // press of Card asks whether to keep it, and withdrawn it is never
    // sent: the card payment goes under its own number.
    void aQueuedCashPaymentIsWithdrawnForCard()
    {
        TerminalHarness t;
        JOURNEY(t, openSentOrder(t));
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        FakeResponse dropped;
        dropped.dropConnection = true;
        t.backOffice().on("POST", path, dropped);
        JOURNEY(t, t.click(QStringLiteral("paymentButton:Pay Now")));
        JOURNEY(t, t.click(QStringLiteral("methodChoice:By Cash")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("paymentCard")).contains(QStringLiteral("Payment Queued")); },
                       QStringLiteral("the cash payment shown queued")));
        // The dropped attempt is still recorded, so first() has a request to read the number from.
        const QString cash = t.backOffice().requestsTo(path).first().json().value(QStringLiteral("transaction_no")).toString();
        QVERIFY(cash.startsWith(QStringLiteral("CASH_")));
        // Replaces the dropping reply before the second press; otherwise the card payment would
        // lose its connection too.
        t.backOffice().on("POST", path, FakeResponse::json({ { "status", true } }));
        JOURNEY(t, t.click(QStringLiteral("paymentButton:Pay Now")));
        JOURNEY(t, t.click(QStringLiteral("methodChoice:By Card")));
        JOURNEY(t, t.waitForItem(QStringLiteral("queuedChoice")));
        JOURNEY(t, t.waitForText(QStringLiteral("Withdraw and Pay by Card")));
        t.grab(QStringLiteral("queued-payment-choice"));
        JOURNEY(t, t.click(QStringLiteral("queuedChoice:withdraw")));
        // Checks the method of the last request, since a count alone could not tell a cash retry
        // from the card payment.
        JOURNEY(t, t.waitFor([&] {
            return t.backOffice().requestsTo(path).last().json().value(QStringLiteral("payment_method")).toString()
                == QLatin1String("CARD");
        }, QStringLiteral("the card payment to be recorded")));
        const QJsonObject card = t.backOffice().requestsTo(path).last().json();
        QVERIFY(card.value(QStringLiteral("transaction_no")).toString() != cash);
        // Cash may have been tried more than once before the withdrawal, but each try must carry
        // the first number.
        for (const RecordedRequest& sent : t.backOffice().requestsTo(path)) {
            if (sent.json().value(QStringLiteral("payment_method")).toString() == QLatin1String("CASH"))
                QCOMPARE(sent.json().value(QStringLiteral("transaction_no")).toString(), cash);
        }
        JOURNEY(t, t.waitFor([&] { return !t.textsIn(QStringLiteral("paymentCard")).contains(QStringLiteral("Payment Queued")); },
                       QStringLiteral("the queued payment gone from the card")));
    }
};

QTEST_MAIN(TestJourneyQueuedPayment)
#include "tst_journey_queued_payment.moc"
