#include "LocalOrderService.h"
#include "SentOrder.h"
#include "TerminalHarness.h"

#include <QtTest>

// Bill numbers across demo starts. (One terminal a process: both starts in
// one journey.)
class TestJourneyDemoNumbering : public QObject {
    Q_OBJECT
private slots:
    // Each demo start resets the terminal's local data; the day's bill
    // numbers go on from the sales made before it, so the Orders screen
    // never lists two rows under one number.
    void billNumbersGoOnAcrossADemoStart()
    {
        TerminalHarness t;
        const auto sell = [&t](const QString& item) {
            return t.tapItem(QStringLiteral("Coffee"), item) && t.click(QStringLiteral("paymentCard_cash"))
                && t.click(QStringLiteral("billButton"));
        };
        JOURNEY(t, t.startSelling());
        JOURNEY(t, sell(QStringLiteral("Espresso")));
        JOURNEY(t, t.waitFor([&] { return t.postedOrders().size() == 1; }, QStringLiteral("the first sale sent")));
        t.stop();
        LocalOrderService::resetNumbering(); // a new process remembers none
        JOURNEY(t, t.startSelling());
        JOURNEY(t, sell(QStringLiteral("Cappuccino")));
        JOURNEY(t, t.waitFor([&] { return t.postedOrders().size() == 2; }, QStringLiteral("the second sale sent")));
        const QString first = t.postedOrders().at(0).value(QStringLiteral("local_order_number")).toString();
        const QString second = t.postedOrders().at(1).value(QStringLiteral("local_order_number")).toString();
        QVERIFY2(first.endsWith(QLatin1String("-01")), qPrintable(first));
        QCOMPARE(second, first.chopped(2) + QStringLiteral("02"));

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Orders")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orders")));
        JOURNEY(t, t.waitFor([&] { return t.objectNames(QStringLiteral("orderRow:")).size() >= 2; },
                       QStringLiteral("the orders listed")));
        const QStringList rows = t.objectNames(QStringLiteral("orderRow:"));
        QCOMPARE(rows.count(sentOrderRow(t, 0)), 1);
        QCOMPARE(rows.count(sentOrderRow(t, 1)), 1);
    }
};

QTEST_MAIN(TestJourneyDemoNumbering)
#include "tst_journey_demo_numbering.moc"
