/*
 * Loads the report screens into an offscreen window and checks what a person would see and could
 * tap: texts, colours, positions and busy buttons. A test either registers answers on the fake
 * back office or uses a held controller, whose fetches stay open until the test answers them by
 * index or name, so that loading states can be looked at in peace. After a load, a tap or an
 * answer the harness must settle before items are measured or clicked. Items are found by object
 * name with visualItem and allNamed, labels are gathered with textsUnder, and savePng keeps
 * pictures of notable states.
 */
#include "CounterSalesReportController.h"
#include "DateRangePickerModel.h"
#include "DemoItemsReport.h"
#include "DemoSeed.h"
#include "DemoSalesReport.h"
#include "LocationStockReportController.h"
#include "QmlScreenHarness.h"
#include "ReportsTestRig.h"
#include "ScreenGrabs.h"
#include "ScreenTheme.h"
#include "VisualItems.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {
const QUrl kScreen("qrc:/Brelvo/Reports/qml/EndShiftReportScreen.qml");
const QUrl kCards("qrc:/Brelvo/Reports/qml/SummaryCards.qml");
const QUrl kSalesScreen("qrc:/Brelvo/Reports/qml/ReportsScreen.qml");
const QUrl kPicker("qrc:/Brelvo/Reports/qml/CustomDateRangePicker.qml");
const QUrl kItemScreen("qrc:/Brelvo/Reports/qml/ItemReportScreen.qml");
// The tests of the items screen set this over the date from init. Their December range, the 9
// December start of the last seven days and the export's file name all follow from it.
const QDateTime kItemScreenNow(QDate(2026, 12, 15), QTime(23, 10, 5));
const QUrl kCounterScreen("qrc:/Brelvo/Reports/qml/CounterSalesReportScreen.qml");
const QUrl kStockScreen("qrc:/Brelvo/Reports/qml/LocationStockReportScreen.qml");

// Two employees on the first day, a cancel, a discount and a due order.
QJsonObject counterScreenReport()
{
    // The id is a QJsonValue because Maya is sent with the text "4" on the first day and the
    // number 4 on the second.
    auto person = [](const QJsonValue& id, const QString& name, bool cancels) {
        QJsonObject e { { "creator_id", id }, { "employee_name", name }, { "order_count", 3 },
            { "total_sales", 300 }, { "total_sales_fmt", "300.00" } };
        // Without cancels these keys are left out and not sent as 0, so the screen also meets
        // records that lack them.
        if (cancels) {
            e.insert("cancel_count", 2);
            e.insert("cancel_amount_fmt", "80.00");
            e.insert("discount_amount", 10);
            e.insert("discount_amount_fmt", "10.00");
        }
        return e;
    };
    // Some fields are missing: UPI has no amount text, and the second day has no cancels or
    // discount. The due_order_count of 3 ends up in the card label "Due (Unpaid) 3 orders", which
    // counterCardsPerRow looks up.
    return QJsonObject {
        { "summary",
            QJsonObject { { "total_sales_fmt", "1,234.50" }, { "net_sales_fmt", "1,200.00" },
                { "total_orders", 14 }, { "avg_order_value_fmt", "88.18" }, { "cancel_count", 2 },
                { "due_order_count", 3 }, { "due_amount", 90 }, { "due_amount_fmt", "90.00" } } },
        { "payment_methods",
            QJsonArray { QJsonObject { { "method", "Cash" }, { "order_count", 9 }, { "amount_fmt", "800.00" } },
                QJsonObject { { "method", "UPI" }, { "order_count", 5 } } } },
        { "days",
            QJsonArray { QJsonObject { { "date", "2026-03-05" }, { "order_count", 6 }, { "cancel_count", 2 },
                             { "discount_amount", 10 }, { "discount_amount_fmt", "10.00" },
                             { "total_sales_fmt", "600.00" },
                             { "employees", QJsonArray { person(12, "Zara", true), person("4", "Maya", false) } } },
                QJsonObject { { "date", "2026-03-06" }, { "order_count", 8 }, { "total_sales_fmt", "634.50" },
                    { "employees", QJsonArray { person(4, "Maya", false) } } } } },
    };
}

// Sends a real click to the window, so an item that is covered or scrolled away does not get it.
// Settle the harness first, or the position may be out of date. A failed QVERIFY returns from this
// helper alone and the test goes on.
void clickOn(QmlScreenHarness& harness, QQuickItem* item)
{
    QVERIFY(item);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
}

// The demo summary, its sales made large enough to need more than a
// million.
FakeResponse largeSummary()
{
    // Changes one figure in an otherwise complete demo answer. 1234567.891 must come out as
    // ₹1234567.89, in full and not in exponent form.
    QJsonObject data = DemoSalesReport::summary();
    QJsonObject summary = data.value("summary").toObject();
    summary.insert("total_sales", 1234567.891);
    // toObject() returned a copy, so the changed summary has to be put back or the change would be
    // lost.
    data.insert("summary", summary);
    return FakeResponse::json(QJsonObject { { "success", true }, { "data", data } });
}

// A grab that cannot be saved fails the test, but as in clickOn the caller still runs on.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("reports"), name));
}

// Every item of that name under root, in visual order.
QList<QQuickItem*> allNamed(QQuickItem* root, const QString& name)
{
    // A missing root gives an empty list, so a panel that is not there shows up as a wrong count
    // and not as a crash.
    QList<QQuickItem*> out;
    if (!root)
        return out;
    if (root->objectName() == name)
        out << root;
    // Walks depth first in the order of childItems(), a parent before its children. In a list view
    // this need not be the order on screen, which is why itemsFullReport sorts its rows.
    for (QQuickItem* child : root->childItems())
        out << allNamed(child, name);
    return out;
}

// The texts of the visible labels under an item.
QStringList textsUnder(QQuickItem* root)
{
    QStringList out;
    // A hidden item ends the walk for its whole subtree, so texts in a closed panel do not count.
    // Texts scrolled out of view do count, as long as their items have been built.
    if (!root || !root->isVisible())
        return out;
    // Whatever has a text property is taken, so buttons and input fields add their texts too.
    const QVariant text = root->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        out << text.toString();
    for (QQuickItem* child : root->childItems())
        out << textsUnder(child);
    return out;
}

// Gives an empty string without an item, which fails a comparison cleanly. name() leaves out the
// alpha value, so tests about transparency read the colour themselves.
QString colourOf(QQuickItem* item)
{
    return item ? item->property("color").value<QColor>().name() : QString();
}

// The discrepancy is a QJsonValue so that it can be undefined. The key is then left out, which the
// screen must tell apart from a discrepancy of 0.
QJsonObject closedSession(const QJsonValue& discrepancy, const QString& fmt)
{
    QJsonObject t { { "status", "closed" }, { "opening_balance_fmt", "500.00" }, { "cash_sales_fmt", "700.00" },
        { "expected_closing_fmt", "1,200.00" }, { "closing_balance_fmt", "1,180.00" },
        { "opening_petty_cash", 0 }, { "cash_refunds", 0 }, { "petty_cash_out", 0 },
        { "opening_note", "Float counted twice" }, { "closing_note", "Short by a note" } };
    if (!discrepancy.isUndefined())
        t.insert("discrepancy", discrepancy);
    if (!fmt.isEmpty())
        t.insert("discrepancy_fmt", fmt);
    return t;
}

// Several patterns overlap by index: nothing consumed where i divides by 3, out of stock at 3, 10,
// 17 and so on, raw material at each fifth. So row 0 has sold nothing and row 3 is the first red
// one, as manyStockRows expects.
QJsonArray manyStockItems(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject { { "item_name", QStringLiteral("Stock item %1").arg(i + 1) },
            { "location_name", i % 2 ? "Kitchen" : "Store" }, { "opening_stock", 20 },
            { "consumed_qty", i % 3 ? 1.5 : 0 }, { "current_stock", i % 7 == 3 ? 0 : 18.5 },
            { "unit", "kg" }, { "item_type", i % 5 == 0 ? "raw_material" : "production_item" } });
    return items;
}
// An items answer: twelve best sellers, three categories (or none), five
// items of types veg, non-veg and one unclassified.
QJsonObject itemScreenData(bool withCategories)
{
    QJsonArray top;
    // The first quantity is 25, the next 24 - i, which runs from 23 down to 13. No two are equal,
    // so the ranking is clear.
    for (int i = 0; i < 12; ++i)
        top.append(QJsonObject { { "name", QStringLiteral("Best seller %1").arg(i + 1) }, { "category", "Coffee" },
            { "type", i % 3 == 1 ? 10 : 5 }, { "quantity", i == 0 ? 25 : 24 - i } });
    QJsonArray items;
    // The order matters: the first three rows have the types 5, 10 and 7, and itemsFullReport
    // compares their three mark colours.
    const QList<std::tuple<const char*, const char*, int, double>> rows { { "Espresso", "Coffee", 5, 3 },
        { "Chicken Club", "Sandwiches", 10, 2 }, { "Mystery Box", "Specials", 7, 1.5 },
        { "A croissant with a very long name that must be cut short somewhere", "Bakery", 5, 12 },
        { "Tuna Melt", "Sandwiches", 10, 4 } };
    for (const auto& [name, category, type, orders] : rows)
        items.append(QJsonObject { { "name", name }, { "category", category }, { "item_type", type },
            { "orders_count", orders } });
    // The totals are independent of the rows: the summary says quantity 5 while the type breakdown
    // adds up to 14.5. A screen that took a figure from the wrong part would show it.
    return QJsonObject {
        { "summary",
            QJsonObject { { "total_items", 5 }, { "total_quantity", 5 }, { "veg_items", 4 }, { "veg_quantity", 12 },
                { "non_veg_items", 1 }, { "non_veg_quantity", 2.5 } } },
        { "category_breakdown",
            withCategories ? QJsonArray { QJsonObject { { "category", "Coffee" }, { "quantity", 40 } },
                QJsonObject { { "category", "Uncategorized" }, { "quantity", 12.9 } },
                QJsonObject { { "category", "Sandwiches" }, { "quantity", 7 } } }
                           : QJsonArray {} },
        { "type_breakdown",
            QJsonObject { { "veg", QJsonObject { { "quantity", 12 }, { "item_count", 4 } } },
                { "non_veg", QJsonObject { { "quantity", 2.5 }, { "item_count", 1 } } } } },
        { "top_items", top }, { "items", items } };
}

// The items endpoint reports success under the key status; the sales and stock answers in these
// tests use success.
FakeResponse itemScreenAnswer(const QJsonObject& data)
{
    return FakeResponse::json(QJsonObject { { "status", true }, { "message", "OK" }, { "data", data } });
}
} // namespace

// The end-of-shift screen offscreen over the real controller, its report
// from a fake back office; grabs go to build/screens/reports.
class TestReportScreens : public QObject {
    Q_OBJECT
    ReportsRig rig;

    QQuickItem* open(QmlScreenHarness& harness, EndShiftReportController* c, bool clockOut,
        QSize size = { 1280, 800 })
    {
        // The mode goes in with the controller at load time, so the screen is built with its
        // buttons for that mode from the start.
        QQuickItem* root = harness.load(kScreen,
            { { "controller", QVariant::fromValue(c) }, { "clockOutMode", clockOut } }, size);
        // A load that does not finish gives a warning here; it is the checks of the calling test
        // that fail.
        if (root && !QTest::qWaitFor([c] { return !c->isLoading(); }, 10000))
            qWarning("the report did not load");
        harness.settle();
        return root;
    }

    // The sales summary screen over a controller whose loads reach the
    // fake back office; waits for the first summary.
    QQuickItem* openSales(QmlScreenHarness& harness, ReportsController* c, QSize size = { 1280, 800 })
    {
        QQuickItem* root = harness.load(kSalesScreen, { { "controller", QVariant::fromValue(c) } }, size);
        // Asks for a report as well as for the end of loading, since the flag alone could also be
        // false before the first fetch has begun.
        if (root && !QTest::qWaitFor([c] { return c->hasReport() && !c->isSummaryLoading(); }, 10000))
            qWarning("the summary did not load");
        harness.settle();
        return root;
    }

    // The items report screen over a controller started as its route
    // starts it; waits for both fetches of the opening.
    QQuickItem* openItems(QmlScreenHarness& harness, ItemReportController* c, QSize size = { 1280, 900 })
    {
        // Comes before the load: onInit sets the range and makes the first fetch, and the screen
        // makes the second when it is loaded.
        c->onInit();
        QQuickItem* root = harness.load(kItemScreen, { { "controller", QVariant::fromValue(c) } }, size);
        // Both opening fetches must have reached the fake, because later checks count on from two,
        // such as the third request after Apply.
        if (root && !QTest::qWaitFor([this] { return rig.fake().requestsTo("/admin/items-report").size() == 2; }, 10000))
            qWarning("the second fetch did not start");
        if (root && !QTest::qWaitFor([c] { return c->hasReport() && !c->isLoading(); }, 10000))
            qWarning("the items report did not load");
        harness.settle();
        return root;
    }

private slots:
    void init()
    {
        QVERIFY(rig.start());
        // The default day, shown as "02 May 2024" by several screens. The items tests and the
        // picker test set their own.
        rig.clock.setNow(QDateTime(QDate(2024, 5, 2), QTime(18, 45)));
    }
    void cleanup() { rig.stop(); }

    // The buttons of each mode; loading shows a ring, a failed load the
    // empty state.
    void modesAndStates_data()
    {
        QTest::addColumn<bool>("clockOut");
        QTest::newRow("browsing") << false;
        QTest::newRow("clock-out") << true;
    }
    void modesAndStates()
    {
        QFETCH(bool, clockOut);
        // The fetch stays open until answer(0, ...), so the ring can be examined without racing an
        // answer.
        HeldController c(rig.api.get());
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kScreen,
            { { "controller", QVariant::fromValue(static_cast<EndShiftReportController*>(&c)) },
                { "clockOutMode", clockOut } });
        QVERIFY(root);
        // The screen asks for the report by itself once loaded; the test does not start the fetch.
        QTRY_COMPARE(c.asked, 1);
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "reportLoading")));
        QVERIFY(!shownOnScreen(visualItem(root, "emptyState")));
        QCOMPARE(shownOnScreen(visualItem(root, "refreshButton")), !clockOut);
        QVERIFY(shownOnScreen(visualItem(root, "printButton")));
        QCOMPARE(shownOnScreen(visualItem(root, "printClockOutButton")), clockOut);
        // In clock-out mode the refresh button is hidden but still exists, so its busy state can
        // be read in both rows.
        QCOMPARE(visualItem(root, "refreshButton")->property("busy").toBool(), true);
        if (clockOut)
            QCOMPARE(visualItem(root, "printClockOutButton")->property("busy").toBool(), true);
        QCOMPARE(visualItem(root, "subtitle")->property("text").toString(), QStringLiteral("Today"));
        savePng(harness, clockOut ? "clock_out_loading" : "browsing_loading");

        // A refusal without message or data must lead to the empty state and not leave the ring
        // turning.
        c.answer(0, ApiResponse { false, {}, {} });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(!shownOnScreen(visualItem(root, "reportLoading")));
        QVERIFY(shownOnScreen(visualItem(root, "emptyState")));
        QVERIFY(textsUnder(visualItem(root, "emptyState")).contains("No shift data"));
        QVERIFY(!shownOnScreen(visualItem(root, "reportScroll")));
        // The print button is released once loading ends, whether or not a report came.
        QCOMPARE(visualItem(root, "printButton")->property("busy").toBool(), false);
        savePng(harness, clockOut ? "clock_out_empty" : "browsing_empty");
    }

    // "Print & Clock Out" turns busy at the tap and stays so: one clock-out.
    void clockOutButtonStaysBusy()
    {
        rig.fake().on("GET", "/pos/end-shift-report", shiftAnswer(shiftReport()));
        // Declared before the controller and so destroyed after it; the callback keeps a reference
        // to it.
        int clockOuts = 0;
        // The clock-out is replaced by a count, so the test can tell one call from two.
        EndShiftReportController c(rig.api.get(), nullptr, [&clockOuts]() -> QCoro::Task<> {
            ++clockOuts;
            co_return;
        });
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, &c, true);
        QQuickItem* button = visualItem(root, "printClockOutButton");
        QVERIFY(shownOnScreen(button));
        // Worked out once, because the same spot is tapped twice.
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(clockOuts, 1);
        QVERIFY(button->property("busy").toBool());
        // The second tap hits the button while it is busy and must not start another clock-out.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
        // Gives a second clock-out time to start before the count is read; without it the check
        // could pass too early.
        harness.settle();
        QCOMPARE(clockOuts, 1);
        // The controller was given no printer. The print fails with this notice, yet the clock-out
        // has gone through.
        QCOMPARE(ReportsRig::notice().last(), QStringLiteral("No printer configured."));
    }

    // The report in full: banner, till, cards, payments and stock.
    void fullReport()
    {
        QJsonObject report = shiftReport();
        // With an end date the banner shows a range and not a single day.
        report.insert("to_date", "2024-05-02");
        auto c = rig.loaded(report);
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, c.get(), false);
        QVERIFY(shownOnScreen(visualItem(root, "reportScroll")));
        QCOMPARE(visualItem(root, "bannerWho")->property("text").toString(),
            QStringLiteral("Counter 2  ·  Maya Fernandes"));
        QCOMPARE(visualItem(root, "bannerDates")->property("text").toString(),
            QStringLiteral("2024-05-01 — 2024-05-02"));
        QQuickItem* till = visualItem(root, "tillCard");
        QVERIFY(shownOnScreen(till));
        const QStringList tillTexts = textsUnder(till);
        QVERIFY(tillTexts.contains("TILL Summary"));
        QVERIFY(tillTexts.contains("STILL OPEN"));
        // An open till has no closing count, so neither that row nor the discrepancy strip
        // appears; closedTill checks the opposite.
        QVERIFY(!tillTexts.contains("Actual Closing"));
        QVERIFY(!tillTexts.contains("Opening Petty Cash"));
        QVERIFY(!shownOnScreen(visualItem(root, "discrepancyStrip")));
        // Seven cards, because this report has due orders. The summary in closedTill names none
        // and gives six.
        QCOMPARE(allNamed(root, "kpiValue").size(), 7);
        QVERIFY(textsUnder(visualItem(root, "summaryCards")).contains("Due (Unpaid) 2 orders"));
        QVERIFY(textsUnder(visualItem(root, "summaryCards")).contains("₹1,234.50"));
        QCOMPARE(allNamed(root, "paymentRow").size(), 2);
        QVERIFY(textsUnder(visualItem(root, "paymentMethods")).contains("₹534.50"));
        const QList<QQuickItem*> rows = allNamed(root, "stockRow");
        QCOMPARE(rows.size(), 2);
        // The first row is a raw material and carries the badge; on the second it must be hidden.
        QVERIFY(shownOnScreen(visualItem(rows.at(0), "rawBadge")));
        QVERIFY(!shownOnScreen(visualItem(rows.at(1), "rawBadge")));
        // What was sold is written as a minus amount with its unit, in red.
        QCOMPARE(visualItem(rows.at(0), "stockSold")->property("text").toString(), QStringLiteral("-1.5 kg"));
        QCOMPARE(colourOf(visualItem(rows.at(0), "stockSold")), QStringLiteral("#d32f2f"));
        // This item is out of stock: its figure and its name turn red, and its background must not
        // be transparent.
        QCOMPARE(visualItem(rows.at(1), "stockCurrent")->property("text").toString(), QStringLiteral("0 pcs"));
        QCOMPARE(colourOf(visualItem(rows.at(1), "stockCurrent")), QStringLiteral("#d32f2f"));
        QCOMPARE(colourOf(visualItem(rows.at(1), "stockName")), QStringLiteral("#d32f2f"));
        QVERIFY(rows.at(1)->property("color").value<QColor>().alpha() > 0);
        savePng(harness, "browsing_till_open");
        auto* scroll = visualItem(root, "reportScroll");
        // The content height less the visible height is the furthest scroll position, so the end
        // of the report touches the lower edge in the second picture.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        harness.settle();
        savePng(harness, "browsing_till_open_end");
    }

    // A closed till: badge, the closing row and the discrepancy strip.
    void closedTill_data()
    {
        QTest::addColumn<QJsonValue>("discrepancy");
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("colour");
        // An undefined value leaves the key out. Even with the status closed the strip then reads
        // "Not closed", in the same green as an exact match.
        QTest::newRow("not closed") << QJsonValue(QJsonValue::Undefined) << "" << "Not closed" << "#2e7d32";
        QTest::newRow("exact") << QJsonValue(0) << "0.00" << "Exact match" << "#2e7d32";
        // The sign of the discrepancy picks wording and colour. The amount text carries no sign of
        // its own: -20 is sent with "20.00" and becomes "20.00 short", while 5 gets a plus and
        // "over".
        QTest::newRow("over") << QJsonValue(5) << "5.00" << "+5.00 over" << "#1565c0";
        QTest::newRow("short") << QJsonValue(-20) << "20.00" << "20.00 short" << "#c62828";
    }
    void closedTill()
    {
        QFETCH(QJsonValue, discrepancy);
        QFETCH(QString, fmt);
        QJsonObject report = shiftReport();
        report.insert("till_session", closedSession(discrepancy, fmt));
        // A summary with just an order count: the sums that are missing appear as ₹0.00 and the
        // card for due orders is left out.
        report.insert("summary", QJsonObject { { "total_orders", 4 } });
        auto c = rig.loaded(report);
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, c.get(), true, { 800, 900 });
        const QStringList tillTexts = textsUnder(visualItem(root, "tillCard"));
        QVERIFY(tillTexts.contains("CLOSED"));
        QVERIFY(tillTexts.contains("Actual Closing"));
        QVERIFY(tillTexts.contains("Opening note: Float counted twice"));
        QVERIFY(tillTexts.contains("Closing note: Short by a note"));
        QQuickItem* text = visualItem(root, "discrepancyText");
        QVERIFY(shownOnScreen(text));
        QTEST(text->property("text").toString(), "strip");
        QTEST(colourOf(text), "colour");
        QCOMPARE(allNamed(root, "kpiValue").size(), 6);
        QVERIFY(textsUnder(visualItem(root, "summaryCards")).contains("₹0.00"));
        // One picture is enough, since the rows differ in nothing but the strip.
        if (QTest::currentDataTag() == QLatin1String("short"))
            savePng(harness, "clock_out_till_closed");
    }

    // Cards flow three to a row above 800 units, else two.
    void cardsPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::newRow("801") << 801 << 3;
        QTest::newRow("800") << 800 << 2;
    }
    void cardsPerRow()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QmlScreenHarness harness;
        QVariantList cards;
        for (int i = 0; i < 7; ++i)
            cards << QVariantMap { { "label", QStringLiteral("Card %1").arg(i) }, { "value", "1" },
                { "accent", "blue" } };
        // The cards are loaded alone with a width of their own inside a window of 900, so the
        // limit applies to that width and not to the window's.
        QQuickItem* flow = harness.load(kCards, { { "cards", cards }, { "width", width } }, { 900, 400 });
        QVERIFY(flow);
        harness.settle();
        // Collected one by one, so that the index in the list is the card's number. Four are
        // enough to see the first card of the second row in both cases.
        const QList<QQuickItem*> shownCards = allNamed(flow, "kpi:Card 0") + allNamed(flow, "kpi:Card 1")
            + allNamed(flow, "kpi:Card 2") + allNamed(flow, "kpi:Card 3");
        QCOMPARE(shownCards.size(), 4);
        // The gaps of 16 come off before dividing: at 801 it is (801 - 32) / 3, about 256.3, and
        // at 800 it is (800 - 16) / 2 = 392.
        const qreal expectedWidth = (width - (perRow - 1) * 16.0) / perRow;
        QCOMPARE(shownCards.at(0)->width(), expectedWidth);
        // The card after a full row starts the next one.
        QCOMPARE(shownCards.at(perRow)->x(), 0.0);
        QVERIFY(shownCards.at(perRow)->y() > shownCards.at(0)->y());
        // The last card of a full row must still sit level with the first, otherwise the row has
        // wrapped too early.
        QCOMPARE(shownCards.at(perRow - 1)->y(), shownCards.at(0)->y());
    }

    void manyStockRows()
    {
        QJsonObject report = shiftReport();
        report.insert("stock_items", manyStockItems(40));
        report.remove("till_session");
        auto c = rig.loaded(report);
        QmlScreenHarness harness;
        QQuickItem* root = open(harness, c.get(), false);
        // Without a till session the card may be missing or merely hidden; both are accepted.
        QVERIFY(!visualItem(root, "tillCard") || !shownOnScreen(visualItem(root, "tillCard")));
        const QList<QQuickItem*> rows = allNamed(root, "stockRow");
        // All 40 rows exist at once here, even those out of view, unlike the rows of the stock
        // report, which are built while scrolling.
        QCOMPARE(rows.size(), 40);
        // Striped every second row, red where out of stock.
        QVERIFY(rows.at(0)->property("color").value<QColor>().alpha() == 0);
        QVERIFY(rows.at(1)->property("color").value<QColor>().alpha() > 0);
        // Index 3 is the first that manyStockItems leaves with a stock of 0.
        QCOMPARE(colourOf(visualItem(rows.at(3), "stockName")), QStringLiteral("#d32f2f"));
        // Nothing was consumed of item 0, and a dash takes the place of a zero amount.
        QCOMPARE(visualItem(rows.at(0), "stockSold")->property("text").toString(), QStringLiteral("—"));
        auto* scroll = visualItem(root, "reportScroll");
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        harness.settle();
        savePng(harness, "browsing_40_stock_rows");
    }

    // The picker idle, then half-chosen after one tap; the second tap
    // hands the range over.
    void salesPicker()
    {
        // With this date the grid starts on Monday 24 February, since 1 March 2025 is a Saturday.
        // The cell indexes below depend on it.
        rig.clock.setNow(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kPicker, {}, { 640, 440 });
        QVERIFY(root);
        // Two empty values mean that no range was chosen before. The function takes untyped QML
        // arguments, so they are passed as QVariant.
        QMetaObject::invokeMethod(root, "open", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
        harness.settle();
        auto* model = qvariant_cast<DateRangePickerModel*>(root->property("picker"));
        QVERIFY(model);
        QSignalSpy handed(model, &DateRangePickerModel::rangeSelected);
        QCOMPARE(visualItem(root, "monthTitle")->property("text").toString(), QStringLiteral("March 2025"));
        QCOMPARE(visualItem(root, "pickerStatus")->property("text").toString(), QStringLiteral("Select start date"));
        const QList<QQuickItem*> cells = allNamed(root, "dayCell");
        // Six weeks of seven days, which includes days of the neighbouring months.
        QCOMPARE(cells.size(), 42);
        savePng(harness, "picker_idle");
        // Cell 16 is 12 March: 24 February plus 16 days.
        clickOn(harness, cells.at(16));
        harness.settle();
        QCOMPARE(visualItem(root, "pickerStatus")->property("text").toString(), QStringLiteral("Select end date"));
        QCOMPARE(handed.size(), 0);
        savePng(harness, "picker_half_chosen");
        // The cells are made anew with each change.
        clickOn(harness, allNamed(root, "dayCell").at(9));
        // The second tap was on cell 9, 5 March, earlier than the first. The picker puts the two
        // in order, so the range handed over starts on the 5th.
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().at(0).toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
        QCOMPARE(visualItem(root, "pickerStatus")->property("text").toString(),
            QStringLiteral("Selected: 5/3/2025 - 12/3/2025"));
        // A preset hands its range over with one tap. It counts today, so seven days back from 10
        // March start on the 4th, and it keeps the clock's 09:00 where tapped days start at 00:00.
        clickOn(harness, visualItem(root, "preset:Last 7 Days"));
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed.last().at(0).toDateTime(), QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
    }

    // Loading shows only the ring; a failed first load the empty state.
    void salesLoadingAndEmpty()
    {
        // Leaves the sales fetches open until they are answered by name, the kind followed by a
        // count from 0, such as "summary0".
        HeldReports c(rig.api.get());
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kSalesScreen,
            { { "controller", QVariant::fromValue(static_cast<ReportsController*>(&c)) } });
        QVERIFY(root);
        QTRY_COMPARE(c.summaries, 1);
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "summaryLoading")));
        QVERIFY(!shownOnScreen(visualItem(root, "emptyState")));
        // Before any answer the subtitle already shows the range, here the single day that the
        // clock is set to.
        QCOMPARE(visualItem(root, "rangeSubtitle")->property("text").toString(),
            QStringLiteral("02 May 2024 - 02 May 2024"));
        savePng(harness, "sales_loading");
        // The first fetch fails, so there is no earlier report to keep and the empty state must
        // follow.
        c.answer("summary0", ApiResponse { false, "Report locked", {} });
        QTRY_VERIFY(!c.isSummaryLoading());
        harness.settle();
        QVERIFY(!shownOnScreen(visualItem(root, "summaryLoading")));
        QVERIFY(shownOnScreen(visualItem(root, "emptyState")));
        QVERIFY(textsUnder(visualItem(root, "emptyState")).contains("No report data available"));
        QVERIFY(textsUnder(visualItem(root, "emptyState")).contains("Try selecting a different date range"));
        savePng(harness, "sales_empty");
    }

    // The full report: at a content width of 1024 the charts and the
    // discount and tax cards are stacked, at 1025 side by side.
    void salesFullReport_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("1024") << 1024 << 1;
        QTest::newRow("1025") << 1025 << 2;
    }
    void salesFullReport()
    {
        QFETCH(int, contentWidth);
        QFETCH(int, columns);
        rig.fake().on("GET", "/admin/sales-summary-report", largeSummary());
        ReportsController c(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        // The screen takes 40 units at its sides, so the window is made that much wider than the
        // content width under test.
        QQuickItem* root = openSales(harness, &c, { contentWidth + 40, 900 });
        QVERIFY(root);
        QVERIFY(shownOnScreen(visualItem(root, "reportScroll")));
        // The figure from largeSummary, rounded to two decimals and without thousands separators.
        QVERIFY(textsUnder(visualItem(root, "salesCards")).contains("₹1234567.89"));
        QCOMPARE(visualItem(root, "chartsGrid")->property("columns").toInt(), columns);
        QCOMPARE(visualItem(root, "discountsGrid")->property("columns").toInt(), columns);
        QVERIFY(shownOnScreen(visualItem(root, "orderTypeChart")));
        QVERIFY(shownOnScreen(visualItem(root, "paymentMethodChart")));
        QCOMPARE(allNamed(root, "legendEntry").size(), 3);
        QCOMPARE(allNamed(root, "barAmount").size(), 4);
        QStringList axis;
        for (QQuickItem* label : allNamed(root, "axisLabel"))
            axis << label->property("text").toString();
        // Marks every 250 up to 1000, and then the top of the axis itself, 1082, although it is no
        // multiple of the step.
        QCOMPARE(axis, (QStringList { "₹0", "₹250", "₹500", "₹750", "₹1000", "₹1082" }));
        const QList<QQuickItem*> ranks = allNamed(root, "rank");
        QCOMPARE(ranks.size(), 10);
        QCOMPARE(ranks.last()->property("text").toString(), QStringLiteral("10"));
        int skus = 0;
        // An item without a code still has its label, only hidden, so the visible ones are
        // counted; each adds 1 or 0.
        for (QQuickItem* sku : allNamed(root, "sku"))
            skus += sku->isVisible();
        QCOMPARE(skus, 9); // the sixth item has none
        QCOMPARE(visualItem(root, "discountSources")->property("text").toString(),
            QStringLiteral("Discount Sources: 3"));
        QVERIFY(textsUnder(visualItem(root, "discountsCard")).contains("₹26.40"));
        QVERIFY(shownOnScreen(visualItem(root, "taxCard")));
        savePng(harness, QStringLiteral("sales_full_%1").arg(contentWidth));
        // Scrolls to the end for a second picture that shows the lower part of the report.
        auto* scroll = visualItem(root, "reportScroll");
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        harness.settle();
        savePng(harness, QStringLiteral("sales_full_%1_end").arg(contentWidth));
    }

    // Filters: the date box opens the picker, a preset sets the range;
    // Reset leaves no range and both statuses at "All".
    void salesFilters()
    {
        DemoSalesReport::seed(rig.fake());
        ReportsController c(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        QQuickItem* root = openSales(harness, &c);
        clickOn(harness, visualItem(root, "filterButton"));
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "filterSection")));
        // Set on the controller and not by tapping, which shows that the choice boxes follow its
        // values; 13 is listed as "Delivered".
        c.setSelectedOrderStatus(13);
        c.setSelectedPaymentStatus(10);
        harness.settle();
        QCOMPARE(visualItem(root, "orderStatusChoice")->property("currentText").toString(), QStringLiteral("Delivered"));
        QCOMPARE(visualItem(root, "dateBoxText")->property("text").toString(), QStringLiteral("2024-05-02 - 2024-05-02"));
        savePng(harness, "sales_filters");
        clickOn(harness, visualItem(root, "resetButton"));
        // Reset starts loading again, so both flags must have fallen before the texts are read.
        QTRY_VERIFY(!c.isSummaryLoading() && !c.isLoading());
        harness.settle();
        // Reset leaves this screen without a range, unlike the items report, which goes back to
        // the current month.
        QCOMPARE(visualItem(root, "dateBoxText")->property("text").toString(), QStringLiteral("Select Date Range"));
        QCOMPARE(visualItem(root, "orderStatusChoice")->property("currentText").toString(), QStringLiteral("All Status"));
        QCOMPARE(visualItem(root, "paymentStatusChoice")->property("currentText").toString(),
            QStringLiteral("All Payment Status"));
        QVERIFY(!shownOnScreen(visualItem(root, "rangeSubtitle")));
        savePng(harness, "sales_filters_reset");

        clickOn(harness, visualItem(root, "dateBox"));
        harness.settle();
        // The dialog does not sit under the screen's root item, so it has to be looked up in the
        // window.
        QQuickItem* preset = harness.findInWindow("preset:Last 7 Days");
        QVERIFY(shownOnScreen(preset));
        savePng(harness, "sales_date_dialog");
        clickOn(harness, preset);
        QVERIFY(c.hasDateRange());
        // Today counts as one of the seven days, so the range starts six days before 2 May, on 26
        // April.
        QCOMPARE(c.rangeStart(), rig.clock.now().addSecs(-6 * 86400));
        QTRY_VERIFY(!c.isSummaryLoading() && !c.isLoading());
        harness.settle();
        // Choosing a preset also closes the dialog; no further tap is needed.
        QVERIFY(!shownOnScreen(harness.findInWindow("preset:Last 7 Days")));
    }

    // A busy export button turns grey with its ring; the others stay.
    void salesBusyButton()
    {
        DemoSalesReport::seed(rig.fake());
        FakeResponse slow;
        slow.body = DemoSalesReport::pdf();
        slow.contentType = "application/pdf";
        slow.held = true; // answered once the busy look was seen
        rig.fake().on("GET", "/admin/sales-summary-report/pdf", slow);
        ReportsController c(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        QQuickItem* root = openSales(harness, &c);
        clickOn(harness, visualItem(root, "pdfButton"));
        // The busy look follows at once, whatever the wait for the file.
        QVERIFY(c.isExportingPdf());
        QVERIFY(visualItem(root, "pdfButton")->property("busy").toBool());
        // On this screen the PDF export marks its own button alone, while the items screen greys
        // both of its export buttons.
        QVERIFY(!visualItem(root, "excelButton")->property("busy").toBool());
        QVERIFY(!visualItem(root, "printButton")->property("busy").toBool());
        savePng(harness, "sales_busy_pdf");
        // The answer is let go once its request has arrived; released any earlier, it could stay
        // held and the export would not end.
        QTRY_VERIFY(!rig.fake().requestsTo("/admin/sales-summary-report/pdf").isEmpty());
        rig.fake().releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!c.isExportingPdf(), 15000);
        // The rest of the message is the path of the saved file, so only its beginning is
        // compared.
        QVERIFY(AppSnackbar::instance().message().startsWith("PDF exported: Saved to: "));
    }
    // Loading shows only the ring; failed first fetches the empty state; a
    // later failure keeps the figures.
    void itemsLoadingEmptyAndKept()
    {
        rig.clock.setNow(kItemScreenNow);
        HeldItemReport c(rig.api.get());
        // The same order as in openItems: onInit makes the first fetch and loading the screen the
        // second, hence the two asked for below.
        c.onInit();
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kItemScreen, { { "controller", QVariant::fromValue(static_cast<ItemReportController*>(&c)) } });
        QVERIFY(root);
        QTRY_COMPARE(c.asked, 2);
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "reportLoading")));
        QVERIFY(!shownOnScreen(visualItem(root, "emptyState")));
        QVERIFY(!shownOnScreen(visualItem(root, "reportScroll")));
        QCOMPARE(visualItem(root, "rangeSubtitle")->property("text").toString(),
            QStringLiteral("01 Dec 2026 - 31 Dec 2026"));
        savePng(harness, "items_loading");
        // Both fetches are refused. The first has been overtaken, so it is the refusal of the
        // second that ends loading.
        c.answer(0, ApiResponse { false, "Report locked", {} });
        c.answer(1, ApiResponse { false, "Report locked", {} });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "emptyState")));
        QVERIFY(textsUnder(visualItem(root, "emptyState")).contains("No report data available"));
        QVERIFY(textsUnder(visualItem(root, "emptyState")).contains("Try selecting a different date range"));
        savePng(harness, "items_empty");

        // The indexes count on: fetch 2 brings the first good report and fetch 3 fails after it.
        c.refresh();
        c.answer(2, ApiResponse { true, "OK", itemScreenData(true) });
        QTRY_VERIFY(c.hasReport() && !c.isLoading());
        c.refresh();
        harness.settle();
        // During a refresh the ring takes the place of the figures, even though the controller
        // still holds a report.
        QVERIFY(shownOnScreen(visualItem(root, "reportLoading")));
        QVERIFY(!shownOnScreen(visualItem(root, "reportScroll")));
        c.answer(3, ApiResponse { false, "Report locked", {} });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        // After the failure the old figures come back with all twelve rows, and the notice tells
        // what went wrong.
        QVERIFY(shownOnScreen(visualItem(root, "reportScroll")));
        QCOMPARE(allNamed(root, "topItemRow").size(), 12);
        QCOMPARE(ReportsRig::notice(), (QStringList { "error", "Error", "Report locked" }));
        savePng(harness, "items_error_kept");
    }

    // The full report: at a content width of 1024 the charts are stacked, at
    // 1025 side by side; without categories only the ring's card, stacked.
    void itemsFullReport_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("withCategories");
        QTest::addColumn<int>("columns");
        // At 1025 there is room for two columns, but without categories just one chart is left, so
        // the third row expects one column at the same width.
        QTest::newRow("1024") << 1024 << true << 1;
        QTest::newRow("1025") << 1025 << true << 2;
        QTest::newRow("1025 without categories") << 1025 << false << 1;
    }
    void itemsFullReport()
    {
        QFETCH(int, contentWidth);
        QFETCH(bool, withCategories);
        QFETCH(int, columns);
        rig.clock.setNow(kItemScreenNow);
        rig.fake().on("GET", "/admin/items-report", itemScreenAnswer(itemScreenData(withCategories)));
        ItemReportController c(rig.api.get());
        QmlScreenHarness harness;
        // As on the sales screen, 40 units of the window go to the sides.
        QQuickItem* root = openItems(harness, &c, { contentWidth + 40, 1000 });
        QVERIFY(root);
        QVERIFY(shownOnScreen(visualItem(root, "reportScroll")));
        const QStringList cards = textsUnder(visualItem(root, "itemCards"));
        // The count reads "5" and the quantity "5.0"; the decimal is what tells the two cards
        // apart.
        for (const char* text : { "Total Items", "5", "Total Quantity", "5.0", "Veg Items", "4 (12.0 qty)",
                 "Non-Veg Items", "1 (2.5 qty)" })
            QVERIFY2(cards.contains(text), qPrintable(cards.join('|')));
        QCOMPARE(visualItem(root, "chartsGrid")->property("columns").toInt(), columns);
        QCOMPARE(shownOnScreen(visualItem(root, "categoryChart")), withCategories);
        QVERIFY(shownOnScreen(visualItem(root, "vegNonVegChart")));
        // 12 and 2.5 from the type breakdown, not the total quantity of 5 in the summary.
        QCOMPARE(visualItem(root, "typeTotal")->property("text").toString(), QStringLiteral("Total: 14.5 items"));
        if (withCategories) {
            QStringList values, labels;
            for (QQuickItem* label : allNamed(root, "barValue"))
                values << label->property("text").toString();
            for (QQuickItem* label : allNamed(root, "categoryLabel"))
                labels << label->property("text").toString();
            // The bars keep the order of the answer, and 12.9 loses its decimals without being
            // rounded up.
            QCOMPARE(values, (QStringList { "40", "12", "7" }));
            QCOMPARE(labels, (QStringList { "Coffee", "Uncategori..", "Sandwiches" }));
        }
        // Every best seller under "Top 10 Items", in its rank colour.
        QVERIFY(textsUnder(visualItem(root, "topItemsCard")).contains("Top 10 Items"));
        const QList<QQuickItem*> ranks = allNamed(root, "rank");
        QCOMPARE(ranks.size(), 12);
        QStringList rankColours;
        // The first three ranks have their own colours and the fourth starts the shared one, which
        // the last rank is checked for as well.
        for (QQuickItem* rank : ranks.mid(0, 5))
            rankColours << colourOf(rank);
        QCOMPARE(rankColours, (QStringList { "#ffa000", "#616161", "#8d6e63", "#ff6f00", "#ff6f00" }));
        QCOMPARE(colourOf(ranks.last()), QStringLiteral("#ff6f00"));
        QCOMPARE(allNamed(root, "quantityChip").first()->property("text").toString(), QStringLiteral("Qty: 25.0"));
        savePng(harness, withCategories ? QStringLiteral("items_full_%1").arg(contentWidth)
                                        : QStringLiteral("items_no_categories"));

        // The item rows, built as they scroll into view.
        auto* scroll = visualItem(root, "reportScroll");
        // Before this the list may not have built the item rows, and allNamed would not find them.
        QMetaObject::invokeMethod(scroll, "positionViewAtEnd");
        harness.settle();
        QList<QQuickItem*> rows = allNamed(root, "itemRow");
        // The list's children need not be in the order shown, so the rows are sorted by height on
        // screen before first() and mid() are used.
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QCOMPARE(rows.size(), 5);
        QCOMPARE(allNamed(rows.first(), "itemDetails").first()->property("text").toString(),
            QStringLiteral("Coffee  •  Orders: 3.0"));
        QStringList markColours;
        for (QQuickItem* row : rows.mid(0, 3))
            markColours << qvariant_cast<QColor>(allNamed(row, "typeMark").first()->property("tone")).name();
        // Green for type 5, red for type 10 and grey for the unclassified 7, in the order of the
        // first three items.
        QCOMPARE(markColours, (QStringList { "#4caf50", "#f44336", "#9e9e9e" }));
        if (withCategories)
            savePng(harness, QStringLiteral("items_full_%1_end").arg(contentWidth));
    }

    // The filter panel: typing never fetches; Reset keeps the typed text
    // while no name is sent; shown again the field is empty; a range from
    // the picker fetches at once.
    void itemsFilterPanel()
    {
        rig.clock.setNow(kItemScreenNow);
        // The demo outlet really filters by name, so the search has a visible effect: "latte"
        // leaves two rows.
        DemoSeed::seed(rig.fake());
        ItemReportController c(rig.api.get());
        QmlScreenHarness harness;
        QQuickItem* root = openItems(harness, &c);
        QVERIFY(root);
        QVERIFY(!shownOnScreen(visualItem(root, "filterSection")));
        clickOn(harness, visualItem(root, "filterButton"));
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "filterSection")));
        QCOMPARE(visualItem(root, "dateBoxText")->property("text").toString(), QStringLiteral("2026-12-01 - 2026-12-31"));
        QQuickItem* search = visualItem(root, "searchField");
        // Key events go to the window, which passes them on to the item with the focus; without it
        // the text would not reach the field.
        search->forceActiveFocus();
        // Typed key by key, so a fetch started by a keystroke would show in the count below. Going
        // through QByteArray keeps the closing zero of the literal out of the loop.
        for (const char key : QByteArray("latte"))
            QTest::keyClick(harness.window(), key);
        QCOMPARE(c.searchText(), QStringLiteral("latte"));
        harness.settle();
        // Still the two requests from the opening.
        QCOMPARE(rig.fake().requestsTo("/admin/items-report").size(), 2);
        clickOn(harness, visualItem(root, "applyButton"));
        QTRY_COMPARE(rig.fake().requestsTo("/admin/items-report").size(), 3);
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        // Safe to read as the request from Apply, because the count of three was waited for first.
        QCOMPARE(rig.fake().requestsTo("/admin/items-report").last().query.queryItemValue("name"), QStringLiteral("latte"));
        QCOMPARE(allNamed(root, "topItemRow").size(), 2);
        savePng(harness, "items_filters");

        clickOn(harness, visualItem(root, "resetButton"));
        QTRY_COMPARE(rig.fake().requestsTo("/admin/items-report").size(), 4);
        // The fourth request comes from Reset and goes without a name, although the field below
        // still shows the typed text.
        QVERIFY(!rig.fake().requestsTo("/admin/items-report").last().query.hasQueryItem("name"));
        QCOMPARE(c.searchText(), QString());
        QCOMPARE(visualItem(root, "searchField")->property("text").toString(), QStringLiteral("latte"));
        QTRY_VERIFY(!c.isLoading());

        // Hidden and shown: the field is empty, an earlier search stays.
        c.setSearchText("tea");
        // The first tap hides the panel and the second shows it again.
        clickOn(harness, visualItem(root, "filterButton"));
        harness.settle();
        clickOn(harness, visualItem(root, "filterButton"));
        harness.settle();
        QCOMPARE(visualItem(root, "searchField")->property("text").toString(), QString());
        // The emptied field must not clear the search held by the controller, so field and
        // controller differ at this point.
        QCOMPARE(c.searchText(), QStringLiteral("tea"));

        clickOn(harness, visualItem(root, "dateBox"));
        harness.settle();
        QQuickItem* preset = harness.findInWindow("preset:Last 7 Days");
        QVERIFY(shownOnScreen(preset));
        savePng(harness, "items_date_dialog");
        clickOn(harness, preset);
        // Six days before 15 December; the preset keeps the time of day, while the query below
        // carries the date alone.
        QCOMPARE(c.rangeStart(), kItemScreenNow.addDays(-6));
        // Taking a range fetches without a tap on Apply, which makes this the fifth request.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/items-report").size(), 5);
        QCOMPARE(rig.fake().requestsTo("/admin/items-report").last().query.queryItemValue("from_date"),
            QStringLiteral("2026-12-09"));
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(!shownOnScreen(harness.findInWindow("preset:Last 7 Days")));
        QCOMPARE(visualItem(root, "rangeSubtitle")->property("text").toString(),
            QStringLiteral("09 Dec 2026 - 15 Dec 2026"));
    }

    // While an export runs both buttons are grey and deaf to taps; the
    // fetch buttons still work.
    void itemsExporting()
    {
        rig.clock.setNow(kItemScreenNow);
        DemoSeed::seed(rig.fake());
        FakeResponse slow { 200, DemoItemsReport::pdf(), "application/pdf" };
        // Keeps the export running until releaseHeld(), so the greyed buttons can be examined and
        // tapped.
        slow.held = true;
        rig.fake().on("GET", "/admin/items-report/pdf", slow);
        ItemReportController c(rig.api.get());
        QmlScreenHarness harness;
        QQuickItem* root = openItems(harness, &c);
        // Opens the filter panel, since the Apply button tapped further down is in it.
        clickOn(harness, visualItem(root, "filterButton"));
        harness.settle();
        clickOn(harness, visualItem(root, "pdfButton"));
        QVERIFY(c.isExporting());
        harness.settle();
        // The PDF was asked for, but both buttons must be busy: this controller has a single flag
        // for its exports.
        for (const char* name : { "pdfButton", "excelButton" }) {
            QVERIFY(visualItem(root, name)->property("busy").toBool());
            QCOMPARE(visualItem(root, name)->property("shown").value<QColor>().name(), QStringLiteral("#9e9e9e"));
        }
        savePng(harness, "items_exporting");
        // Neither tap may start an export. That is checked at the end, where the Excel path has no
        // request and the PDF path still has one.
        clickOn(harness, visualItem(root, "excelButton"));
        clickOn(harness, visualItem(root, "pdfButton"));
        clickOn(harness, visualItem(root, "applyButton"));
        // Apply still works during the export: two requests from the opening and this one.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/items-report").size(), 3);
        QTRY_COMPARE(rig.fake().requestsTo("/admin/items-report/pdf").size(), 1);
        QVERIFY(c.isExporting());
        rig.fake().releaseHeld();
        QTRY_VERIFY(!c.isExporting());
        // Counted after the export has ended, so a tap that had been stored up during it would
        // also have a chance to show.
        QCOMPARE(rig.fake().requestsTo("/admin/items-report/export").size(), 0);
        QCOMPARE(rig.fake().requestsTo("/admin/items-report/pdf").size(), 1);
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Items Report PDF exported successfully"));
        QVERIFY(!visualItem(root, "excelButton")->property("busy").toBool());
        // The name follows from kItemScreenNow and the December range. A test that looks for PDFs
        // in Downloads, as exportCancel does, would trip over this file if the folder were shared.
        QFile::remove(QDir(qEnvironmentVariable("HOME")).filePath(
            "Downloads/items_report_2026-12-01_to_2026-12-31_2026-12-15_23-10-05.pdf"));
    }

    // While an export runs a Cancel comes first in the header (the other
    // buttons stay put); a tap ends the export, says so, and it goes.
    void exportCancel_data()
    {
        QTest::addColumn<bool>("items");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        // Two screens, two themes and two sizes make eight rows, with names such as "sales light
        // 1366x768".
        for (const bool items : { false, true })
            for (const bool dark : { false, true })
                for (const QSize size : { QSize(1366, 768), QSize(1920, 1080) })
                    QTest::addRow("%s %s %dx%d", items ? "items" : "sales", dark ? "dark" : "light",
                        size.width(), size.height())
                        << items << dark << size;
    }
    void exportCancel()
    {
        QFETCH(bool, items);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // Made before the screen is loaded and kept alive for the whole row.
        ScreenTheme theme(dark);
        rig.clock.setNow(kItemScreenNow);
        DemoSeed::seed(rig.fake());
        DemoSalesReport::seed(rig.fake());
        const QString path = items ? "/admin/items-report/pdf" : "/admin/sales-summary-report/pdf";
        FakeResponse held { 200, QByteArray("%PDF-1.4"), "application/pdf" };
        held.held = true;
        // Registered after the seeds, so that it replaces the demo's own answer for this path.
        rig.fake().on("GET", path, held);
        ItemReportController itemsController(rig.api.get());
        ReportsController salesController(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        QQuickItem* root = items ? openItems(harness, &itemsController, size) : openSales(harness, &salesController, size);
        QVERIFY(root);
        QQuickItem* cancel = visualItem(root, "cancelExportButton");
        // The button exists from the start and is merely hidden, so the pointer stays usable for
        // the later checks.
        QVERIFY(cancel && !shownOnScreen(cancel));
        QQuickItem* pdf = visualItem(root, "pdfButton");
        // Taken before the export starts, to compare with the position once Cancel is shown.
        const QPointF pdfAt = pdf->mapToScene(QPointF());
        clickOn(harness, pdf);
        // The request must be at the fake first, so that the cancel ends a running export.
        QTRY_COMPARE(rig.fake().requestsTo(path).size(), 1);
        harness.settle();
        QVERIFY(shownOnScreen(cancel));
        // Cancel must not push the PDF button aside when it appears.
        QCOMPARE(pdf->mapToScene(QPointF()), pdfAt);
        savePng(harness,
            QStringLiteral("%1_export_cancel_%2_%3").arg(items ? "items" : "sales", dark ? "dark" : "light").arg(size.width()));
        clickOn(harness, cancel);
        // The sales controller has a flag of its own for the PDF, the items controller one for
        // both kinds.
        QTRY_VERIFY(items ? !itemsController.isExporting() : !salesController.isExportingPdf());
        harness.settle();
        QVERIFY(!shownOnScreen(cancel));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Cancelled"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("PDF export cancelled"));
        savePng(harness,
            QStringLiteral("%1_export_cancelled_%2_%3").arg(items ? "items" : "sales", dark ? "dark" : "light").arg(size.width()));
        rig.fake().releaseHeld();
        const QDir downloads(QDir(qEnvironmentVariable("HOME")).filePath("Downloads"));
        // A cancelled export leaves no file. An empty list also results if the folder was never
        // made.
        QCOMPARE(downloads.entryList({ "*.pdf" }, QDir::Files), QStringList());
    }

    // The counter report: loading, then empty after a failure with no
    // chips; then the full report with its chips, a chip tapped fetching
    // again, the selected chip tapped fetching once more.
    void counterReportStates()
    {
        HeldCounterReport c(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kCounterScreen,
            { { "controller", QVariant::fromValue(static_cast<CounterSalesReportController*>(&c)) } },
            { 1280, 800 });
        QVERIFY(root);
        // This screen does not fetch when it loads; onInit makes the first request, index 0.
        c.onInit();
        QCOMPARE(c.asked, 1);
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "reportLoading")));
        QVERIFY(!shownOnScreen(visualItem(root, "employeeFilterBar")));
        QCOMPARE(visualItem(root, "rangeText")->property("text").toString(),
            QStringLiteral("02 May 2024 - 02 May 2024"));
        savePng(harness, "counter_loading");
        // A refusal with neither message nor data, as the first answer: nothing to keep, so the
        // empty state shows.
        c.answer(0, ApiResponse { false, {}, {} });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "emptyState")));
        const QStringList empty = textsUnder(visualItem(root, "emptyState"));
        QVERIFY(empty.contains("No data available"));
        QVERIFY(empty.contains("Select a date range and refresh"));
        QVERIFY(visualItem(root, "printButton")->property("busy").toBool() == false);
        savePng(harness, "counter_empty");

        // Taking the range away starts no fetch, as the next answer still has index 1; the text
        // falls back to "Today".
        c.setDateRange(std::nullopt);
        QCOMPARE(visualItem(root, "rangeText")->property("text").toString(), QStringLiteral("Today"));
        // Choosing a range fetches at once. The end at 23:59 does not show in the text, which
        // gives dates alone.
        c.selectDateRange(QDateTime(QDate(2026, 3, 5), QTime(0, 0)), QDateTime(QDate(2026, 3, 5), QTime(23, 59)));
        QCOMPARE(visualItem(root, "rangeText")->property("text").toString(),
            QStringLiteral("05 Mar 2026 - 05 Mar 2026"));
        c.answer(1, ApiResponse { true, {}, QJsonValue(counterScreenReport()) });
        QTRY_VERIFY(c.hasReport());
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "employeeFilterBar")));
        QVERIFY(shownOnScreen(visualItem(root, "chip:All")));
        QCOMPARE(visualItem(root, "chip:All")->property("selected").toBool(), true);
        const QStringList texts = textsUnder(root);
        // The texts hold characters outside ASCII, such as the rupee sign and the dash, hence
        // fromUtf8 in the check.
        for (const char* text : { "Counter Sales Report", "Date Range", "Payment Methods", "Day-wise Breakdown",
                 "Due (Unpaid) 3 orders", "2 cancelled", "disc: ₹10.00", "—", "₹0.00" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        savePng(harness, "counter_full");

        clickOn(harness, visualItem(root, "chip:Zara"));
        QCOMPARE(c.asked, 3);
        // 12 is Zara's creator_id in counterScreenReport, so the chip passes on the id and not the
        // name.
        QCOMPARE(c.selectedEmployeeIdOrAll(), qint64(12));
        c.answer(2, ApiResponse { true, {}, QJsonValue(counterScreenReport()) });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        // The same report comes back, and the chip has to stay marked from the controller's
        // selection.
        QCOMPARE(visualItem(root, "chip:Zara")->property("selected").toBool(), true);
        savePng(harness, "counter_chip_selected");
        clickOn(harness, visualItem(root, "chip:Zara"));
        // Tapping the chip that is already selected is not ignored; it makes the fourth request.
        QCOMPARE(c.asked, 4);
        // An answer naming no employees hides the bar, selection or not.
        c.answer(3, ApiResponse { true, {}, QJsonValue(QJsonObject {}) });
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(!shownOnScreen(visualItem(root, "employeeFilterBar")));
        // An empty data object still counts as a report and shows zero sums.
        QVERIFY(textsUnder(root).contains("₹0.00"));
    }

    // The summary cards: 6 a row above 900, 3 above 500, else 2; the due
    // card the seventh.
    void counterCardsPerRow_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("perRow");
        QTest::newRow("950") << 950 << 6;
        QTest::newRow("600") << 600 << 3;
        QTest::newRow("400") << 400 << 2;
    }
    void counterCardsPerRow()
    {
        QFETCH(int, available);
        QFETCH(int, perRow);
        HeldCounterReport c(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kCounterScreen,
            { { "controller", QVariant::fromValue(static_cast<CounterSalesReportController*>(&c)) } },
            { available + 40, 900 });
        QVERIFY(root);
        // Started by hand, since loading this screen does not fetch.
        c.refresh();
        c.answer(0, ApiResponse { true, {}, QJsonValue(counterScreenReport()) });
        QTRY_VERIFY(c.hasReport());
        harness.settle();
        const QList<QQuickItem*> first = allNamed(root, "kpi:Total Sales");
        // The label carries the order count, so this name holds only for a report with three due
        // orders.
        const QList<QQuickItem*> due = allNamed(root, "kpi:Due (Unpaid) 3 orders");
        QCOMPARE(first.size(), 1);
        QCOMPARE(due.size(), 1);
        // The gap is 10: for 950 it is (950 - 50) / 6 = 150, for 600 it is (600 - 20) / 3, about
        // 193.3, and for 400 it is (400 - 10) / 2 = 195.
        QCOMPARE(first.first()->width(), (available - 10.0 * (perRow - 1)) / perRow);
        // The seventh card starts a row of its own, or fills one.
        QVERIFY(due.first()->y() > first.first()->y());
        savePng(harness, QStringLiteral("counter_cards_%1").arg(available));
    }

    // The stock report: loading, empty, then 500 rows built as they scroll
    // into view, out-of-stock rows red and counted.
    void stockReportStates()
    {
        QJsonArray rows;
        for (int i = 0; i < 500; ++i) {
            QJsonObject row { { "item_name", QStringLiteral("Production item %1").arg(i) },
                { "location_name", "Front Counter" }, { "unit", "kg" }, { "closing_stock", 4 } };
            // Rows with an odd index have no opening stock and must show a dash; the others show
            // "12.5 kg".
            if (i % 2 == 0)
                row.insert("opening_stock", 12.5);
            // The indexes 3, 10, 17 up to 493 get no current stock, 71 rows in all. They show "0
            // kg" and count as out of stock.
            if (i % 7 != 3)
                row.insert("current_stock", i % 5 == 0 ? 0.5 : 2.25);
            rows << row;
        }
        // This answer never comes, so loading lasts until the clock is moved on.
        FakeResponse silent;
        silent.neverAnswer = true;
        rig.fake().on("GET", "/admin/reports/location-stock", silent);
        LocationStockReportController c(rig.api.get(), nullptr);
        QmlScreenHarness harness;
        QQuickItem* root = harness.load(kStockScreen, { { "controller", QVariant::fromValue(&c) } }, { 1280, 800 });
        QVERIFY(root);
        // This screen fetches by itself when loaded, before anyone taps Load.
        QTRY_COMPARE(rig.fake().requestsTo("/admin/reports/location-stock").size(), 1);
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "reportLoading")));
        QVERIFY(!shownOnScreen(visualItem(root, "emptyState")));
        QCOMPARE(visualItem(root, "loadButton")->property("busy").toBool(), true);
        QCOMPARE(visualItem(root, "printButton")->property("busy").toBool(), false);
        savePng(harness, "stock_loading");
        // A minute on the rig's clock takes the request past its time limit, so loading ends
        // without an answer and the test does not wait in real time.
        rig.clock.advance(60000);
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "emptyState")));
        QVERIFY(textsUnder(root).contains("Tap Load to fetch the report"));
        QVERIFY(textsUnder(root).contains("No stock data"));
        QCOMPARE(visualItem(root, "rangeText")->property("text").toString(), QStringLiteral("02 May 2024"));
        savePng(harness, "stock_empty");

        // Takes the place of the silent answer for the same path; the tap on Load then gets the
        // rows.
        rig.fake().on("GET", "/admin/reports/location-stock",
            FakeResponse::json(QJsonObject { { "success", true }, { "data", rows } }));
        clickOn(harness, visualItem(root, "loadButton"));
        QTRY_COMPARE(c.rowCount(), 500);
        QTRY_VERIFY(!c.isLoading());
        harness.settle();
        QVERIFY(shownOnScreen(visualItem(root, "stockTable")));
        const QStringList texts = textsUnder(root);
        for (const char* text : { "Item", "Location", "Opening", "Closing", "Current Stock", "—", "12.5 kg",
                 "0.5 kg", "0 kg", "Total: 500 items" })
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // The badge has to match the controller's count, and the line below ties that count to the
        // number worked out from the rows.
        QCOMPARE(visualItem(root, "outOfStockBadge")->property("text").toString(),
            QStringLiteral("%1 Out of Stock").arg(c.outOfStockCount()));
        QCOMPARE(c.outOfStockCount(), 71);
        // Only the rows in view are built.
        auto* list = visualItem(root, "stockRows");
        // The list knows of 500 rows although the last one has no item yet, so its text cannot be
        // found before scrolling.
        QVERIFY(list->property("count").toInt() == 500);
        QVERIFY(!texts.contains("Production item 499"));
        savePng(harness, "stock_full");
        // Moves to the furthest scroll position, which makes the list build its last rows.
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        harness.settle();
        // The rows are built after the move, so the text is polled for and not read once.
        QTRY_VERIFY(textsUnder(root).contains("Production item 499"));
        savePng(harness, "stock_full_end");
    }
};

// Unlike the test of the items report, this one opens windows and needs a GUI application.
QTEST_MAIN(TestReportScreens)
#include "tst_report_screens.moc"
