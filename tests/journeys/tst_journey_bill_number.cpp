#include "TerminalHarness.h"

#include <QtTest>

// The number a billed sale goes by on the Orders screen.
class TestJourneyBillNumber : public QObject {
    Q_OBJECT
private slots:
    // A sale billed at the counter is on "/orders" under the number its
    // bill prints, so the cashier holding the bill finds its row.
    void billedSaleIsListedUnderItsBillNumber()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.click(QStringLiteral("paymentCard_cash")));
        JOURNEY(t, t.click(QStringLiteral("billButton")));
        QString number;
        JOURNEY(t, t.waitFor(
                       [&] {
                           for (const QString& line : TerminalHarness::printedLines(t.receiptPrinter()))
                               if (line.startsWith(QLatin1String("Order #:")))
                                   number = line.mid(8).trimmed();
                           return !number.isEmpty() && !t.postedOrders().isEmpty();
                       },
                       QStringLiteral("the bill printed and the order sent")));

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Orders")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orders")));
        JOURNEY(t, t.waitFor([&] { return !t.objectNames(QStringLiteral("orderRow:")).isEmpty(); },
                       QStringLiteral("the orders listed")));
        const QStringList rows = t.objectNames(QStringLiteral("orderRow:"));
        QVERIFY2(rows.contains(QStringLiteral("orderRow:#") + number),
            qPrintable(number + QStringLiteral(" not in ") + rows.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestJourneyBillNumber)
#include "tst_journey_bill_number.moc"
