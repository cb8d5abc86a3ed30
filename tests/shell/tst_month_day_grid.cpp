/*
 * Compares the shared MonthDayGrid with Qt's own MonthGrid, cell by cell, over months that begin
 * at different points of the week. Both grids are loaded side by side from one inline QML item and
 * take their month and year from it. A second test draws the shared grid with bound delegates and
 * clicks two days, and a third proves that the harness notices the warnings which the second
 * requires to be absent. The week layout follows the default locale, which is process-wide, so
 * cleanup() puts it back.
 */
#include "Clock.h"
#include "QmlScreenHarness.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Qt's MonthGrid beside the shared grid, both on the same month.
const QByteArray kBoth
    = "import QtQuick\nimport QtQuick.Controls\nimport Brelvo.Shell\n"
      "Item {\n"
      "  property int month\n  property int year\n"
      "  MonthGrid { objectName: \"qt\"; width: 280; month: parent.month; year: parent.year }\n"
      "  MonthDayGrid { objectName: \"ours\"; width: 280; month: parent.month; year: parent.year\n"
      "    delegate: Text { required property var modelData; text: modelData.day } }\n"
      "}\n";

// A cell without a valid "date" entry gives an invalid QDate, which then fails the comparison
// instead of passing unnoticed.
QDate dateOf(const QVariant& cell)
{
    return cell.toMap().value(QStringLiteral("date")).toDate();
}
}

// The shared month grid: the same six weeks as Qt's MonthGrid in the default
// locale, delegates with required properties under "pragma ComponentBehavior:
// Bound" without a warning, and a tap naming its day. The harness catches the
// context warnings of MonthGrid's own delegates in that case.
class TestMonthDayGrid : public QObject {
    Q_OBJECT
    ManualClock clock { QDateTime(QDate(2025, 3, 12), QTime(10, 0)) };

private slots:
    void init() { Clock::setInstance(&clock); }
    void cleanup()
    {
        // Tests change this setting for the whole process; without the reset the last locale would
        // leak into the next test.
        QLocale::setDefault(QLocale::system());
        Clock::setInstance(nullptr);
    }

    // Months count from 0 here, as in QML, while QDate counts from 1: 5 with QDate(2025, 5, 25)
    // means the June grid, whose first cell is 25 May.
    void sameWeeksAsMonthGrid_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("firstCell");
        // June 2025 starts on a Sunday, September 2025 on a Monday,
        // February 2026 on a Sunday and has exactly four weeks.
        QTest::newRow("Sunday first, starts on Sunday")
            << "en_US" << 2025 << 5 << QDate(2025, 5, 25);
        QTest::newRow("Sunday first, mid-week") << "en_US" << 2025 << 2 << QDate(2025, 2, 23);
        // A month starting on the first weekday still gets a full leading week: 7 days of January
        // + 28 + 7 of March = 42 cells.
        QTest::newRow("Sunday first, four weeks") << "en_US" << 2026 << 1 << QDate(2026, 1, 25);
        QTest::newRow("Monday first, starts on Monday")
            << "en_GB" << 2025 << 8 << QDate(2025, 8, 25);
        // The same June with Monday first: the 1st is the last day of its week, so six days of May
        // come before it, from the 26th.
        QTest::newRow("Monday first, starts on Sunday")
            << "en_GB" << 2025 << 5 << QDate(2025, 5, 26);
        QTest::newRow("December into January") << "en_US" << 2024 << 11 << QDate(2024, 11, 24);
    }
    void sameWeeksAsMonthGrid()
    {
        QFETCH(QString, locale);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, firstCell);
        // Set before loading, so that both grids are created under the locale being tested.
        QLocale::setDefault(QLocale(locale));
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(kBoth, { { "month", month }, { "year", year } });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QObject* qt = harness.find("qt");
        QObject* ours = harness.find("ours");
        // MonthGrid exposes its days as an item model; the shared grid offers a plain list of
        // maps, so the two are read in different ways.
        auto* source = qt->property("source").value<QAbstractItemModel*>();
        QVERIFY(source);
        // The role is looked up by name, since its number is internal to Qt's model.
        const int dateRole = source->roleNames().key("date");
        // With no name given, findChild() returns the first child it finds, so the object holding
        // "cells" must stay first inside the grid.
        const QVariantList cells = ours->findChild<QObject*>()->property("cells").toList();
        QCOMPARE(cells.size(), 42);
        QCOMPARE(source->rowCount(), 42);
        QCOMPARE(dateOf(cells.first()), firstCell);
        for (int i = 0; i < 42; ++i) {
            const QVariantMap cell = cells.at(i).toMap();
            const QDate expected = source->data(source->index(i, 0), dateRole).toDate();
            QCOMPARE(dateOf(cell), expected);
            QCOMPARE(cell.value("day").toInt(), expected.day());
            // The cell's month counts from 0: a January day in the December grid has 0 here,
            // against an expected.month() of 1.
            QCOMPARE(cell.value("month").toInt(), expected.month() - 1);
            // For December, month + 1 is 12, so the January cells at the end compare 1 with 12 and
            // must be outside the month.
            QCOMPARE(cell.value("inMonth").toBool(), expected.month() == month + 1);
        }
        QCOMPARE(ours->property("title").toString(), qt->property("title").toString());
    }

    // Names each delegate after its month and day, so a cell can be found by date: "day2-14" is 14
    // March, "day1-28" is 28 February.
    void boundDelegatesDrawQuietlyAndTapsNameTheirDay()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(
            "pragma ComponentBehavior: Bound\nimport QtQuick\nimport Brelvo.Shell\n"
            "MonthDayGrid {\n  width: 306; month: 2; year: 2025\n"
            "  delegate: Rectangle {\n    required property var modelData\n"
            "    objectName: \"day\" + modelData.month + \"-\" + modelData.day\n"
            "    implicitHeight: 30\n  }\n}\n",
            {}, { 320, 260 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        QCOMPARE(root->property("title").toString(), QStringLiteral("March 2025"));
        // (306 - 6 gaps of 6) / 7 columns.
        QQuickItem* fourteenth = harness.findInWindow("day2-14");
        QVERIFY(fourteenth);
        QCOMPARE(fourteenth->width(), 270.0 / 7);
        // The cell takes its height from the delegate's implicitHeight.
        QCOMPARE(fourteenth->height(), 30.0);
        // A leading day from the month before, to check that a tap there reports February and not
        // the month on display.
        QQuickItem* previous = harness.findInWindow("day1-28");
        QVERIFY(previous);
        // The signal is declared in QML and root is a plain QQuickItem here, so it can be named
        // only by its string signature.
        QSignalSpy clicked(root, SIGNAL(clicked(QDateTime)));
        for (QQuickItem* cell : { fourteenth, previous }) {
            // mouseClick() expects window coordinates, so the middle of the cell is mapped out of
            // the cell's own system.
            const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        }
        QCOMPARE(clicked.size(), 2);
        // The signal carries a QDateTime; toDate() leaves its time of day out of the comparison.
        QCOMPARE(clicked.at(0).at(0).toDate(), QDate(2025, 3, 14));
        QCOMPARE(clicked.at(1).at(0).toDate(), QDate(2025, 2, 28));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }

    // The counter-check for the quiet test above: an empty warning list means something only if
    // the harness does catch this kind of warning.
    void harnessCatchesMonthGridContextWarnings()
    {
        QmlScreenHarness harness;
        QVERIFY(harness.loadInline(
            "pragma ComponentBehavior: Bound\nimport QtQuick\nimport QtQuick.Controls\n"
            "MonthGrid {\n  month: 2; year: 2025\n"
            "  delegate: Text {\n    required property var model\n    text: model.day\n  }\n}\n"));
        const QStringList warnings = harness.warnings();
        // Checked first, because first() must not be called on an empty list.
        QVERIFY(!warnings.isEmpty());
        QVERIFY2(warnings.first().contains("QQmlContext: Cannot set property on internal context."),
            qPrintable(harness.warningReport()));
        harness.expectWarning("QQmlContext:");
    }
};

QTEST_MAIN(TestMonthDayGrid)
#include "tst_month_day_grid.moc"
