#include "TerminalHarness.h"

#include <QJsonArray>
#include <QtTest>

// A held order, as a cashier holds, finds and pays it.
class TestJourneyHeldOrder : public QObject {
    Q_OBJECT
private slots:
    // A held cart leaves the till and is a draft on "/orders"; continued
    // from there it comes back into the cart, and paid in cash it is the
    // same one order with one payment.
    void heldCartIsContinuedAndPaidOnce()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("holdButton")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the held order to be sent")));
        const QJsonObject held = t.postedOrders().first();
        QCOMPARE(held.value(QStringLiteral("order_status")).toInt(), 34);
        QCOMPARE(held.value(QStringLiteral("payment_status")).toInt(), 10);
        JOURNEY(t, t.waitForText(QStringLiteral("Order has been put on hold")));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the cart to clear")));

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Orders")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orders")));
        const QString row = QStringLiteral("orderRow:#1006001");
        JOURNEY(t, t.waitForItem(row));
        QVERIFY2(t.textsIn(row).contains(QStringLiteral("Draft")), qPrintable(t.textsIn(row).join(QLatin1Char('|'))));
        JOURNEY(t, t.click(QStringLiteral("continueDraft"), row));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        JOURNEY(t, t.waitFor(
                       [&] {
                           const QStringList lines = t.objectNames(QStringLiteral("cartLine_"));
                           return !lines.isEmpty() && t.textsIn(lines.first()).contains(QStringLiteral("Espresso"));
                       },
                       QStringLiteral("the held line back in the cart")));

        JOURNEY(t, t.click(QStringLiteral("paymentCard_cash")));
        JOURNEY(t, t.click(QStringLiteral("Bill")));
        const QString payments = QStringLiteral("/frontend/customer/order/payment-update");
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo(payments).isEmpty(); },
                       QStringLiteral("the payment to be recorded")));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("cartLine_")).isEmpty(); },
                       QStringLiteral("the paid cart to clear")));
        // One order, sent once under one key; the draft made paid and one
        // payment recorded on it.
        QCOMPARE(t.postedOrders().size(), 1);
        QVERIFY(!held.value(QStringLiteral("client_order_key")).toString().isEmpty());
        QCOMPARE(t.backOffice().requestsTo(QStringLiteral("/pos/orders/6001/update-draft")).size(), 1);
        const QList<RecordedRequest> recorded = t.backOffice().requestsTo(payments);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.first().json().value(QStringLiteral("order_ids")).toArray(), QJsonArray { 6001 });
        QVERIFY(recorded.first().json().value(QStringLiteral("transaction_no")).toString().startsWith(QStringLiteral("CASH_")));
    }
};

QTEST_MAIN(TestJourneyHeldOrder)
#include "tst_journey_held_order.moc"
