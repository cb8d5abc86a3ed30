#include "TerminalHarness.h"

#include <QtTest>

// The floor's options sheet, as the waiter opens it from a table's ⋮.
class TestJourneyTables : public QObject {
    Q_OBJECT
private slots:
    // "Swap Table", then "Merge Table", on the sheet put the floor in
    // that mode.
    void optionsSheetStartsAMove()
    {
        TerminalHarness t;
        JOURNEY(t, t.startSelling());
        JOURNEY(t, t.openFromDrawer(QStringLiteral("Tables")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/tables-list")));
        JOURNEY(t, t.click(QStringLiteral("optionsButton"), QStringLiteral("table-102")));
        JOURNEY(t, t.click(QStringLiteral("sheetEntry_swap")));
        JOURNEY(t, t.waitForText(QStringLiteral("Swap orders")));
        JOURNEY(t, t.click(QStringLiteral("modeCancel")));
        JOURNEY(t, t.waitFor([&] { return !t.find(QStringLiteral("modeBanner")); }, QStringLiteral("the swap to end")));
        JOURNEY(t, t.click(QStringLiteral("optionsButton"), QStringLiteral("table-101")));
        JOURNEY(t, t.click(QStringLiteral("sheetEntry_merge")));
        JOURNEY(t, t.waitForText(QStringLiteral("Merge tables")));
    }
};

QTEST_MAIN(TestJourneyTables)
#include "tst_journey_tables.moc"
