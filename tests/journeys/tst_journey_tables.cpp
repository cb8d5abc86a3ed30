#include "FloorSteps.h"
#include "TerminalHarness.h"

#include <QtTest>

// The floor's options sheet, as the waiter opens it from a table's ⋮, and
// the swap and merge it starts, carried out by the back office.
class TestJourneyTables : public QObject {
    Q_OBJECT

private slots:
    // "Swap Table", then "Merge Table", on the sheet put the floor in that
    // mode; a move takes a table's order to a free one, and a merge puts
    // the merged table's open bill on the primary's card.
    void swapAndMergeChangeTheFloor()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        // An order of this terminal on Terrace 1.
        JOURNEY(t, kotEspressoTo(t, QStringLiteral("pick-201")));
        const QString total = QString::number(
            t.postedOrders().first().value(QStringLiteral("total")).toString().toDouble(), 'f', 2);

        JOURNEY(t, t.openFromDrawer(QStringLiteral("Tables")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/tables-list")));
        JOURNEY(t, tableShows(t, QStringLiteral("table-201"), { total }));
        JOURNEY(t, t.click(QStringLiteral("optionsButton"), QStringLiteral("table-102")));
        JOURNEY(t, t.click(QStringLiteral("sheetEntry_swap")));
        JOURNEY(t, t.waitForText(QStringLiteral("Swap orders")));
        JOURNEY(t, t.click(QStringLiteral("modeCancel")));
        JOURNEY(t,
            t.waitFor([&] { return !t.find(QStringLiteral("modeBanner")); },
                QStringLiteral("the swap to end")));

        // The move: Terrace 1's order to the free Terrace 4.
        JOURNEY(t, t.click(QStringLiteral("optionsButton"), QStringLiteral("table-201")));
        JOURNEY(t, t.click(QStringLiteral("sheetEntry_swap")));
        JOURNEY(t, t.waitForText(QStringLiteral("Swap orders")));
        JOURNEY(t, t.click(QStringLiteral("table-204")));
        JOURNEY(t, t.click(QStringLiteral("modeConfirm")));
        JOURNEY(t, t.waitForText(QStringLiteral("Move order from Terrace 1 to Terrace 4?")));
        JOURNEY(t, t.click(QStringLiteral("floorConfirmYes")));
        JOURNEY(t, t.waitForText(QStringLiteral("Tables swapped successfully")));
        JOURNEY(t, tableShows(t, QStringLiteral("table-204"), { total }));
        JOURNEY(t, tableShows(t, QStringLiteral("table-201"), { QStringLiteral("Available") }));
        QVERIFY2(!t.textsIn(QStringLiteral("table-201")).contains(total),
            qPrintable(t.textsIn(QStringLiteral("table-201")).join('|')));

        // The merge: T2 and its open bill into the free T1.
        JOURNEY(t, t.click(QStringLiteral("optionsButton"), QStringLiteral("table-101")));
        JOURNEY(t, t.click(QStringLiteral("sheetEntry_merge")));
        JOURNEY(t, t.waitForText(QStringLiteral("Merge tables")));
        JOURNEY(t, t.click(QStringLiteral("table-102")));
        JOURNEY(t, t.click(QStringLiteral("modeConfirm")));
        JOURNEY(t, t.waitForText(QStringLiteral("Merge T1 with T2?")));
        JOURNEY(t, t.click(QStringLiteral("floorConfirmYes")));
        JOURNEY(t, t.waitForText(QStringLiteral("Tables merged successfully")));
        JOURNEY(t,
            tableShows(t, QStringLiteral("table-101"),
                { QStringLiteral("86.40"), QStringLiteral("MERGED ×2") }));
        JOURNEY(t, tableShows(t, QStringLiteral("table-102"), { QStringLiteral("Merged with T1") }));
        QVERIFY2(t.qmlWarnings().isEmpty(), qPrintable(t.qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestJourneyTables)
#include "tst_journey_tables.moc"
