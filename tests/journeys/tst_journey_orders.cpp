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
        const QString row = QStringLiteral("orderRow:#1006001");
        JOURNEY(t, t.waitForItem(row));
        QVERIFY(t.textsIn(row).contains(QStringLiteral("$2.50")));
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
