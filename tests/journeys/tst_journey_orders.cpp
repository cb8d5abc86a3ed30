#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QJsonArray>
#include <QtTest>

// Orders taken at this terminal, as the demo back office keeps them and
// the Orders screen shows them.
class TestJourneyOrders : public QObject {
    Q_OBJECT
private slots:
    // A KOT sent unpaid is on "/orders", and its payment is taken there.
    void unpaidKotOrderIsListedAndPaid()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("KOT")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the order to be sent")));
        QCOMPARE(t.postedOrders().first().value(QStringLiteral("payment_status")).toInt(), 10);
        JOURNEY(t, t.waitFor([&] { return TerminalHarness::printedLines(t.kitchenPrinter()).contains(QStringLiteral("1     Espresso")); },
                       QStringLiteral("the KOT in the kitchen")));

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Orders")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orders")));
        const QString row = sentOrderRow(t);
        JOURNEY(t, t.waitForItem(row));
        // The total the terminal sent: whether the cart's offer analysis ran
        // before the KOT tap is the cashier's pace, not the list's concern.
        const double sent = t.postedOrders().first().value(QStringLiteral("total")).toString().toDouble();
        QVERIFY(sent > 0);
        QVERIFY2(t.textsIn(row).contains(QStringLiteral("$%1").arg(sent, 0, 'f', 2)),
            qPrintable(t.textsIn(row).join(QStringLiteral(" | "))));
        JOURNEY(t, t.click(QStringLiteral("viewDetails"), row));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/order-details")));
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("paymentCard")).contains(QStringLiteral("Unpaid")); },
                       QStringLiteral("the order shown unpaid")));
        JOURNEY(t, t.click(QStringLiteral("paymentButton:Pay Now")));
        JOURNEY(t, t.click(QStringLiteral("methodChoice:By Cash")));
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo(QStringLiteral("/frontend/customer/order/payment-update")).isEmpty(); },
                       QStringLiteral("the payment to be recorded")));
        const QJsonObject payment
            = t.backOffice().requestsTo(QStringLiteral("/frontend/customer/order/payment-update")).first().json();
        QCOMPARE(payment.value(QStringLiteral("order_ids")).toArray(), QJsonArray { 6001 });
        JOURNEY(t, t.waitFor([&] { return t.textsIn(QStringLiteral("paymentCard")).contains(QStringLiteral("Paid")); },
                       QStringLiteral("the order shown paid")));
    }
};

QTEST_MAIN(TestJourneyOrders)
#include "tst_journey_orders.moc"
