#include "FakeBackOffice.h"
#include "FloorSteps.h"
#include "TerminalHarness.h"

#include <QPoint>
#include <QtTest>

// A merge on the floor keeps every merged table's open bill with the group.
class TestJourneyTableMerge : public QObject {
    Q_OBJECT

private slots:
    // The owner merges Terrace 2 and its open bill into Terrace 1, which
    // holds an order of this terminal: the card and its ✔ ask the group's
    // total, opening the group offers both bills, and the payment from the
    // card settles the group.
    void mergeKeepsEveryBill()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, kotEspressoTo(t, QStringLiteral("pick-201")));
        const double sent = t.postedOrders().first().value(QStringLiteral("total")).toString().toDouble();
        const QString own = QString::number(sent, 'f', 2);
        const QString group = QString::number(sent + 64.00, 'f', 2);

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Tables")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/tables-list")));
        JOURNEY(t, tableShows(t, QStringLiteral("table-201"), { own }));
        JOURNEY(t, t.click(QStringLiteral("optionsButton"), QStringLiteral("table-201")));
        JOURNEY(t, t.click(QStringLiteral("sheetEntry_merge")));
        JOURNEY(t, t.waitForText(QStringLiteral("Merge tables")));
        JOURNEY(t, t.click(QStringLiteral("table-202")));
        JOURNEY(t, t.click(QStringLiteral("modeConfirm")));
        JOURNEY(t, t.waitForText(QStringLiteral("Merge Terrace 1 with Terrace 2?")));
        JOURNEY(t, t.click(QStringLiteral("floorConfirmYes")));
        JOURNEY(t, t.waitForText(QStringLiteral("Tables merged successfully")));
        JOURNEY(t, tableShows(t, QStringLiteral("table-201"), { group, QStringLiteral("MERGED ×2") }));
        JOURNEY(t, tableShows(t, QStringLiteral("table-202"), { QStringLiteral("Merged with Terrace 1") }));
        t.grab(QStringLiteral("merged-group-card"));

        // Opening the group: both bills to choose from.
        JOURNEY(t, t.click(QStringLiteral("tableCardMouse"), QStringLiteral("table-201")));
        JOURNEY(t, t.waitForText(QStringLiteral("Terrace 1 has 2 open bills")));
        JOURNEY(t, t.waitForText(QStringLiteral("Total 64.00")));
        JOURNEY(t, t.waitForText(QStringLiteral("Total ") + own));
        JOURNEY(t, t.waitForItem(QStringLiteral("billChooserTitle")));
        t.grab(QStringLiteral("merged-group-bills"));
        // A tap beside the sheet closes it and leaves the floor.
        JOURNEY(t, t.tapAt(QPoint(60, 100)));
        JOURNEY(t,
            t.waitFor([&] { return !t.find(QStringLiteral("billChooserTitle")); }, QStringLiteral("the chooser to close")));

        // The ✔ asks the group's total, and paying it frees the group.
        JOURNEY(t, t.click(QStringLiteral("markPaidButton"), QStringLiteral("table-201")));
        JOURNEY(t, t.waitForText(QStringLiteral("Total: ") + group));
        JOURNEY(t, t.click(QStringLiteral("payOption_CASH")));
        JOURNEY(t, t.waitForText(QStringLiteral("Payment recorded for Terrace 1")));
        const QList<RecordedRequest> paid
            = t.backOffice().requestsTo(QStringLiteral("/frontend/customer/order/payment-update"));
        QCOMPARE(paid.size(), 1);
        QCOMPARE(QString::number(paid.first().json().value(QStringLiteral("amount")).toVariant().toDouble(), 'f', 2),
            group);
        // Both tables free, still merged: no bill left on the group.
        JOURNEY(t, t.waitFor([&] { return !t.textsIn(QStringLiteral("table-201")).contains(group); },
                       QStringLiteral("the group's bill to go")));
        JOURNEY(t, tableShows(t, QStringLiteral("table-201"), { QStringLiteral("Merged") }));
        QVERIFY2(!t.textsIn(QStringLiteral("table-201")).join('|').contains(own),
            qPrintable(t.textsIn(QStringLiteral("table-201")).join('|')));
        t.grab(QStringLiteral("merged-group-paid"));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyTableMerge)
#include "tst_journey_table_merge.moc"
