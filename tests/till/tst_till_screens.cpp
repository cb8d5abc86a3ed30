/*
 * Drives the till's dashboard, opening screen, petty cash sheet and closing sheet as real QML in a
 * test window, with a fake back office answering their requests. A test makes its TillFixture,
 * registers the answers, loads the QML through the harness, then acts by mouse, by keys or by
 * direct calls and checks texts, visibility, positions and the requests sent. Work that runs on
 * its own is awaited with QTRY checks or QCoro::waitFor, and settle() comes before layout is read.
 * An answer marked held stays back until releaseHeld(), which keeps a busy look on screen long
 * enough to check. ServiceRegistry, TillSheets, AppSnackbar and AppConfig are reached through
 * global access, so their state is not local to one test.
 */
#include "AppConfig.h"
#include "DashboardController.h"
#include "PettyCashForm.h"
#include "PopularItemsController.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "Settings.h"
#include "TillClosingForm.h"
#include "TillFixture.h"
#include "TillOpeningState.h"
#include "TillSheets.h"
#include "VisualItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace {
const QUrl kOpeningScreen(QStringLiteral("qrc:/Brelvo/Till/qml/TillOpeningScreen.qml"));
// The application root's sheet layer over an empty page.
const QByteArray kSheetLayer = "import QtQuick\nimport Brelvo.Till\n"
                               "Item { TillSheetLayer { anchors.fill: parent } }";

// Screenshots for a person to look at, beside the test binary.
void savePng(QmlScreenHarness& harness, const QString& name)
{
    // A failed QVERIFY in a void helper returns from the helper only: by default the test that
    // called it goes on, already marked as failed. The same holds for click() and type().
    QVERIFY(saveScreenGrab(harness, QStringLiteral("till"), name));
}

// A null item counts as not shown, so !shown(findInWindow(...)) also passes when nothing in the
// window has that name. isVisible() takes hidden parents into account, but opacity, covering items
// and scrolling out of view are not looked at.
bool shown(QQuickItem* item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// Presses the window at the item's centre instead of calling the item, so whatever lies on top at
// that point gets the click. A disabled or covered button therefore behaves as it would under a
// real tap.
void click(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    QVERIFY2(item, qPrintable(objectName));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

// Types into a field as a person would, key by key.
void type(QmlScreenHarness& harness, const QString& objectName, const QString& text)
{
    QQuickItem* input = harness.findInWindow(objectName);
    QVERIFY2(input, qPrintable(objectName));
    // Key events are sent to the window, which hands them to the item with active focus; without
    // this line the text would go to whichever field was used last.
    input->forceActiveFocus();
    // toLatin1() turns a character outside Latin-1 into 0, so the text must stay within Latin-1.
    // Empty text presses no key and leaves the field as it was, which the empty reason row of
    // closingSheetHoldsStill depends on.
    for (const QChar c : text)
        QTest::keyClick(harness.window(), c.toLatin1());
}

// Reads the text property whether or not the item is visible. A missing item gives a marker with
// its name, so a failed comparison tells a missing item from one with empty text.
QString textOf(QmlScreenHarness& harness, const QString& objectName)
{
    QQuickItem* item = harness.findInWindow(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

const QUrl kDashboardScreen(QStringLiteral("qrc:/Brelvo/Till/qml/DashboardScreen.qml"));
const QUrl kAggregatorCard(QStringLiteral("qrc:/Brelvo/Till/qml/AggregatorOrdersWidget.qml"));
// The order matters: serveDashboardFigures and the tests pick paths by index, with 0 for the main
// figures, 1 for sales by day, 2 for orders by day, 3 for the menu item count and 4 for the tax
// lines.
const QString kDashboardPaths[] = { QStringLiteral("/admin/dashboard/enhanced-stats"),
    QStringLiteral("/admin/dashboard/sales-summary"), QStringLiteral("/admin/dashboard/order-stats"),
    QStringLiteral("/admin/dashboard/total-menu-items"), QStringLiteral("/admin/dashboard/total-sales") };
// Kept out of kDashboardPaths because the platforms load on their own: they have a separate
// loading flag, and pulling the dashboard down must not ask for them again.
const QString kDashboardPlatforms = QStringLiteral("/admin/dashboard/active-aggregator-orders");

// Every shown item of the window whose text is this one, in tree order.
void dashboardTextItems(QQuickItem* item, const QString& text, QList<QQuickItem*>& out)
{
    // A hidden item ends the walk for its whole subtree, so texts inside a hidden card or sheet
    // are not counted.
    if (!item || !item->isVisible())
        return;
    // The whole text must match, so a search for "5%" does not find "5.0%". An item without a text
    // property reads as empty here.
    if (item->property("text").toString() == text)
        out << item;
    for (QQuickItem* child : item->childItems())
        dashboardTextItems(child, text, out);
}

// Counts items and not places on screen: a control and the label inside it would count as two if
// both carried the text. Items scrolled out of view still count as long as they are visible.
int dashboardTextCount(QmlScreenHarness& harness, const QString& text)
{
    QList<QQuickItem*> found;
    dashboardTextItems(harness.window()->contentItem(), text, found);
    return int(found.size());
}

// Shown items of the window with this objectName.
int dashboardNamedCount(QQuickItem* item, const QString& name)
{
    if (!item || !item->isVisible())
        return 0;
    // The item passed in is counted too, not just its descendants.
    int n = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += dashboardNamedCount(child, name);
    return n;
}

// Shown items with this objectName whose centre lies in the scroller's view,
// left to right.
QList<QQuickItem*> dashboardItemsInView(QQuickItem* scroller, const QString& name)
{
    QList<QQuickItem*> found;
    // The lambda calls itself, which needs a named std::function captured by reference; it is
    // valid only while this function runs.
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->objectName() == name) {
            // Only the horizontal centre decides. A 40 wide label starting at -10 has its centre
            // at 10 and counts, while one starting at -30 has it at -10 and does not. The vertical
            // position is ignored.
            const qreal centre = item->mapToItem(scroller, QPointF(item->width() / 2, 0)).x();
            if (centre >= 0 && centre <= scroller->width())
                found << item;
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(scroller);
    // The order of child items need not be their order on screen, least of all once items are
    // moved to other days while scrolling, so they are sorted by their left edge in the scroller.
    std::sort(found.begin(), found.end(), [scroller](QQuickItem* a, QQuickItem* b) {
        return a->mapToItem(scroller, QPointF()).x() < b->mapToItem(scroller, QPointF()).x();
    });
    return found;
}

QStringList dashboardTextsInView(QQuickItem* scroller, const QString& name)
{
    QStringList texts;
    for (QQuickItem* item : dashboardItemsInView(scroller, name))
        texts << item->property("text").toString();
    return texts;
}

// The five figure answers: zeros, or the full set with a rate written 5.0.
void serveDashboardFigures(FakeBackOffice& fake, bool full, int days = 7)
{
    // The same body goes to all five paths and holds nothing but an empty day list, so the totals
    // are absent, not sent as 0. The "₹0.00" and "0.0%" the dashboard test expects are what the
    // screen makes of missing values.
    if (!full) {
        for (const QString& path : kDashboardPaths)
            fake.on("GET", path, FakeResponse::envelope(QJsonObject { { "per_day_sales", QJsonArray {} } }));
        return;
    }
    // The figures agree with one another: 18,080.78 in cash and 30,134.62 digital make 48,215.40,
    // and the two tax amounts further down make 2,410.77. The amounts are sent with "$" while
    // dashboardScreen expects "₹48,215.40", so that check also covers the change of currency sign.
    fake.on("GET", kDashboardPaths[0],
        FakeResponse::envelope(QJsonObject { { "total_sales", "$48,215.40" }, { "total_tax", "$2,410.77" },
            { "total_discount", "$1,120.00" }, { "total_delivery_charge", "$640.00" }, { "total_orders", 312 },
            { "total_cancelled_orders", 6 }, { "total_menu_items", 84 },
            { "payment_stats", QJsonObject { { "cash_total", "$18,080.78" }, { "cash_percentage", 37.5 },
                                   { "digital_total", "$30,134.62" }, { "digital_percentage", 62.5 } } },
            { "coupon_stats", QJsonObject { { "total_coupons_claimed", 14 }, { "total_discount_amount", "$700.00" } } },
            { "loyalty_stats",
                QJsonObject { { "total_points_redeemed", 2400 }, { "points_equivalent_amount", "$240.00" } } } }));
    QJsonArray sales, orders, labels;
    for (int i = 0; i < days; ++i) {
        // Day 0 gives 4200.5, day 1 gives 4933.5, and day 4 wraps round (2932 % 2900 = 32) to
        // 4232.5, so the values stay between 4200.5 and 7099.5 for any number of days.
        sales.append(4200 + (i * 733) % 2900 + 0.5);
        // Runs 18, 25, 32, 39, 23 and so on, between 18 and 40. Neighbouring days always differ,
        // so a bar left at the height of the day next to it is noticed in dashboardYear.
        orders.append(18 + (i * 7) % 23);
        labels.append(QDate(2025, 1, 1).addDays(i).toString(QStringLiteral("d MMM")));
    }
    fake.on("GET", kDashboardPaths[1],
        FakeResponse::envelope(QJsonObject { { "per_day_sales", sales }, { "labels", labels } }));
    fake.on("GET", kDashboardPaths[2], FakeResponse::envelope(QJsonObject { { "total_orders", orders } }));
    fake.on("GET", kDashboardPaths[3], FakeResponse::envelope(QJsonObject { { "total_menu_items", 84 } }));
    // The body is written by hand because Qt's JSON writer would put out 5.0 as 5, and the rate
    // badges must tell "5%" from "5.0%". The third tax line has neither rate nor amount, to show
    // what is displayed for missing values.
    FakeResponse taxes;
    taxes.body = "{\"success\":true,\"message\":\"OK\",\"data\":{\"tax_breakdown\":["
                 "{\"tax_name\":\"CGST\",\"tax_group_name\":\"GST 5%\",\"tax_rate\":5,\"tax_type_symbol\":\"%\","
                 "\"tax_amount_formatted\":\"$1,205.38\"},"
                 "{\"tax_name\":\"SGST\",\"tax_rate\":5.0,\"tax_amount_formatted\":\"$1,205.39\"},"
                 "{\"tax_name\":\"Service\"}]}}";
    fake.on("GET", kDashboardPaths[4], taxes);
}

QJsonObject dashboardPlatform(const QString& name, bool active, const QJsonObject& statuses)
{
    // The active flag picks the whole set of figures, and net is revenue less commission: 1,240 -
    // 248 = 992 and 310 - 62 = 248. Two inactive platforms made here share platform_id 2, so tests
    // look their cards up by name. "₹248.00" occurs in both sets, whereas "₹310.00" belongs to the
    // inactive one alone.
    return { { "platform_id", active ? 1 : 2 }, { "platform_name", name }, { "platform_key", name.toLower() },
        { "logo_url", "https://cdn.example/logo.png" }, { "active_orders_count", active ? 3 : 1 },
        { "total_revenue", active ? "₹1,240.00" : "₹310.00" }, { "total_commission", active ? "₹248.00" : "₹62.00" },
        { "net_revenue", active ? "₹992.00" : "₹248.00" }, { "is_active", active }, { "status_breakdown", statuses } };
}

QJsonObject dashboardTwoPlatforms(const QString& storeStatus = QStringLiteral("open"))
{
    // The totals are fixed and fit exactly these two platforms: 3 + 1 = 4 orders and 1,240 + 310 =
    // 1,550. A test that swaps the aggregators array keeps these totals unless it changes them
    // too.
    return { { "total_active_orders", 4 }, { "total_active_revenue", "₹1,550.00" }, { "integrated_platforms_count", 2 },
        { "store_status", storeStatus },
        { "aggregators",
            QJsonArray { dashboardPlatform("Swiggy", true, { { "pending", 2 }, { "ready", 1 } }),
                dashboardPlatform("Zomato", false, { { "accepted", 1 } }) } } };
}

void servePopularItems(FakeBackOffice& fake)
{
    QJsonArray items;
    // size() is read before the append, so the ids run from 1 to 5. Both the popular and the
    // featured list are served the same five items.
    for (const char* name : { "Masala Dosa", "Paneer Tikka", "Veg Biryani", "Filter Coffee", "Gulab Jamun" })
        items.append(QJsonObject { { "id", items.size() + 1 }, { "name", name }, { "category_name", "Mains" },
            { "currency_price", "₹180.00" }, { "convert_price", 180.0 }, { "thumb", "" } });
    fake.on("GET", "/admin/dashboard/popular-items", FakeResponse::envelope(items));
    fake.on("GET", "/admin/dashboard/featured-items", FakeResponse::envelope(items));
}
}

// The till opening screen, the petty cash sheet and the till closing sheet
// as QML, without a QML warning.
class TestTillScreens : public QObject {
    Q_OBJECT

private slots:
    // The dashboard while its figures load, with zeros, in full, and its
    // range line; pulling down reloads the figures and not the platforms.
    void dashboardScreen()
    {
        TillFixture f;
        // With no answer to the figures, their loading look stays up while the platforms and the
        // popular items finish, so the checks below see one area loading among others that are
        // done.
        for (const QString& path : kDashboardPaths)
            f.fake->on("GET", path, TillFixture::silence());
        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(dashboardTwoPlatforms()));
        servePopularItems(*f.fake);
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        auto* popular = ServiceRegistry::instance().put(new PopularItemsController);
        // The harness is declared after the fixture, so it is destroyed first and the QML goes
        // before what the fixture set up. The other tests keep the same order.
        QmlScreenHarness h;
        QVERIFY2(h.load(kDashboardScreen, { { "controller", QVariant::fromValue(c) },
                                              { "popularController", QVariant::fromValue(popular) } },
                     { 1440, 900 }),
            qPrintable(h.warningReport()));
        QTRY_VERIFY(!c->isLoadingAggregators());
        QTRY_VERIFY(!popular->isLoading());
        h.settle();
        QVERIFY(shown(h.findInWindow("figuresLoading")));
        QVERIFY(!shown(h.findInWindow("statsGrid")));
        QVERIFY(shown(h.findInWindow("chartsScreen")));
        QVERIFY(shown(h.findInWindow("platformList")));
        // Dates read day/month/year without leading zeros, so this is 5 March 2025. It is also the
        // day the "Today" preset gives further down, so the expected text does not depend on the
        // real date.
        QCOMPARE(textOf(h, "dashboardRangeLine"), QStringLiteral("Data for 5/3/2025"));
        QCOMPARE(dashboardTextCount(h, "Dashboard Overview"), 1);
        savePng(h, "dashboard_loading");

        serveDashboardFigures(*f.fake, false);
        // waitFor runs the event loop until the load is done, so the zeros are in the controller
        // when it returns; settle() then lets the screen take them up.
        QCoro::waitFor(c->fetchDashboardStats());
        h.settle();
        QVERIFY(!shown(h.findInWindow("figuresLoading")));
        QCOMPARE(textOf(h, "totalSalesValue"), QStringLiteral("₹0.00"));
        // The answer says nothing about customers, and that is shown as a dash, unlike the sales
        // total, which falls back to zero.
        QCOMPARE(textOf(h, "customersValue"), QStringLiteral("—"));
        QCOMPARE(textOf(h, "cashShare"), QStringLiteral("0.0%"));
        QCOMPARE(dashboardTextCount(h, "No data available"), 2);
        QVERIFY(!shown(h.findInWindow("taxBreakdownCard")));
        savePng(h, "dashboard_zeros");

        serveDashboardFigures(*f.fake, true);
        // This starts the loads and returns without waiting, and the platforms are asked for as
        // well, hence the two waits that follow.
        c->selectDateRange(QDateTime(QDate(2025, 3, 5), QTime(0, 0)), QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
        QTRY_VERIFY(!c->isLoading());
        QTRY_VERIFY(!c->isLoadingAggregators());
        h.settle();
        QCOMPARE(textOf(h, "dashboardRangeLine"), QStringLiteral("Data from 5/3/2025 to 12/3/2025"));
        for (const char* title : { "Tax Collected", "Delivery Charges", "Cancelled Orders", "Menu Items",
                 "Coupons Claimed", "Loyalty Redeemed", "Equivalent Value", "Tax Breakdown" })
            QVERIFY2(dashboardTextCount(h, QLatin1String(title)) == 1, title);
        QCOMPARE(textOf(h, "totalSalesValue"), QStringLiteral("₹48,215.40"));
        QCOMPARE(textOf(h, "cashShare"), QStringLiteral("37.5%"));
        QCOMPARE(textOf(h, "digitalShare"), QStringLiteral("62.5%"));
        // The counts are gathered in one list so that a failure points at the badge that is wrong.
        // Only whole texts match, so the group name "GST 5%" does not add to the count for "5%".
        QStringList badges;
        for (const char* b : { "5%", "5.0%", "0%" })
            badges << QString::number(dashboardTextCount(h, QLatin1String(b)));
        QCOMPARE(badges, (QStringList { "1", "1", "1" }));
        QCOMPARE(dashboardTextCount(h, "$0.00"), 1); // the third tax line's amount, as sent
        // One bar for each of the seven days served by default; so short a range needs no
        // scrolling, and all of its bars exist at once.
        QCOMPARE(dashboardNamedCount(h.window()->contentItem(), "orderBar"), 7);
        QCOMPARE(dashboardTextCount(h, "No data available"), 0);
        savePng(h, "dashboard_full");

        // The picker opens just under the date button; a tap outside closes it
        // and loads nothing; "Today" loads today again; so does "Reset".
        const int sentBefore = int(f.fake->requests().size());
        click(h, "selectDateRangeButton");
        h.settle();
        QQuickItem* picker = h.findInWindow("dateRangePicker");
        QVERIFY(shown(picker));
        QQuickItem* dateButton = h.findInWindow("selectDateRangeButton");
        const qreal buttonBottom = dateButton->mapToScene({ 0, dateButton->height() }).y();
        // Both sides are rounded to whole pixels before comparing, since the layout may place
        // items at fractions of a pixel.
        QCOMPARE(qRound(picker->mapToScene({}).y()), qRound(buttonBottom + 5));
        // The picker's right edge sits at 96% of the 1440 wide window: 1382.4, rounded to 1382.
        // The number follows the size passed to load() above and must change with it.
        QCOMPARE(qRound(picker->mapToScene({ picker->width(), 0 }).x()), qRound(1440 * 0.96));
        savePng(h, "dashboard_picker");
        // Near the lower left corner of the 1440 by 900 window, well away from the picker, whose
        // right edge was just checked near the other side.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(20, 880));
        QTRY_VERIFY(!shown(h.findInWindow("dateRangePicker")));
        h.settle();
        // Counts requests to any path, so a stray reload of the platforms or the popular items
        // would fail here as well.
        QCOMPARE(int(f.fake->requests().size()), sentBefore);
        QCOMPARE(textOf(h, "dashboardRangeLine"), QStringLiteral("Data from 5/3/2025 to 12/3/2025"));
        click(h, "selectDateRangeButton");
        h.settle();
        click(h, "preset:Today");
        QTRY_VERIFY(!shown(h.findInWindow("dateRangePicker")));
        QCOMPARE(textOf(h, "dashboardRangeLine"), QStringLiteral("Data for 5/3/2025"));
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(c->rangeStart(), c->rangeEnd()); // one instant, as the picker hands it
        click(h, "resetDateRangeButton");
        // Read straight after the click, so the range must change before its load ends. "Today"
        // left start and end at the same instant, while a reset ends the day at 23:59:59; the
        // range line names one day in the first case.
        QCOMPARE(c->rangeEnd().time(), QTime(23, 59, 59));
        // Both loads must be over before the counts below are taken, or a late request from the
        // reset would be put down to the pull.
        QTRY_VERIFY(!c->isLoading());
        QTRY_VERIFY(!c->isLoadingAggregators());
        h.settle();

        // A figure that loads slowly: only the figure area gives way.
        FakeResponse slow = FakeResponse::envelope(QJsonObject {});
        // One held answer out of five is enough: the other four come back at once, yet the figures
        // must count as loading until this one arrives too.
        slow.held = true;
        f.fake->on("GET", kDashboardPaths[3], slow);
        const int platformCalls = int(f.fake->requestsTo(kDashboardPlatforms).size());
        const qsizetype menuCalls = f.fake->requestsTo(kDashboardPaths[3]).size();
        QQuickItem* scroll = h.findInWindow("dashboardScroll");
        // A position above the top stands for a pulled-down page. Setting the property does not
        // end a drag, so dragEnded is invoked by name on the next line, which gives false if the
        // scroller has no such method.
        scroll->setProperty("contentY", -100);
        QVERIFY(QMetaObject::invokeMethod(scroll, "dragEnded"));
        // Checked with no wait in between, so the reload must start while dragEnded is being
        // handled.
        QVERIFY(c->isLoading());
        h.settle();
        QVERIFY(shown(h.findInWindow("pullRefreshing")));
        QVERIFY(shown(h.findInWindow("figuresLoading")));
        QVERIFY(!shown(h.findInWindow("statsGrid")));
        QVERIFY(shown(h.findInWindow("storeSwitch")));
        QVERIFY(!shown(h.findInWindow("aggregatorsLoading")));
        // The request has to reach the fake before releaseHeld() is called, because an answer can
        // only be let go once there is a request waiting for it.
        QTRY_COMPARE(f.fake->requestsTo(kDashboardPaths[3]).size(), menuCalls + 1);
        f.fake->releaseHeld();
        QTRY_VERIFY(!c->isLoading());
        h.settle();
        QVERIFY(!shown(h.findInWindow("pullRefreshing")));
        QCOMPARE(int(f.fake->requestsTo(kDashboardPlatforms).size()), platformCalls);
        // The six loads are the first one on opening, the zeros, the chosen range, "Today", the
        // reset and the pull. A load too many or too few anywhere in this test shows up here.
        QCOMPARE(int(f.fake->requestsTo(kDashboardPaths[0]).size()), 6);
    }

    // A year of days: both charts scroll at 50 per point and show every
    // label; labels and bars are made only for the stretch in view and
    // follow it as it scrolls, a bar taking a new day at its height at once.
    void dashboardYear()
    {
        TillFixture f;
        serveDashboardFigures(*f.fake, true, 365);
        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(QJsonObject {}));
        servePopularItems(*f.fake);
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        auto* popular = ServiceRegistry::instance().put(new PopularItemsController);
        QmlScreenHarness h;
        QVERIFY2(h.load(kDashboardScreen, { { "controller", QVariant::fromValue(c) },
                                              { "popularController", QVariant::fromValue(popular) } },
                     { 1440, 900 }),
            qPrintable(h.warningReport()));
        QTRY_VERIFY(!popular->isLoading());
        // 1 January to 31 December 2025, both included, makes 365 days, matching the number of
        // daily values served above.
        c->selectDateRange(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
        QTRY_VERIFY(!c->isLoading());
        h.settle();
        QCOMPARE(int(c->orderLabels().size()), 365);
        // The order answer carries no labels, and the sales answer would have said "31 Dec", so
        // this checks labels made for the range itself, with day and month as numbers.
        QCOMPARE(c->orderLabels().last(), QStringLiteral("31/12"));
        QQuickItem* salesScroll = h.findInWindow("salesScroll");
        QQuickItem* orderScroll = h.findInWindow("orderScroll");
        // 50 for each of the 365 days plus 60 makes 18310. A chart that squeezed the year into the
        // view would give a far smaller width.
        QCOMPARE(salesScroll->property("contentWidth").toDouble(), 50.0 * 365 + 60);
        QCOMPARE(orderScroll->property("contentWidth").toDouble(), 50.0 * 365 + 60);

        const struct {
            QQuickItem* scroller;
            const char* label;
            QStringList texts;
        } charts[] = { { salesScroll, "salesLabel", c->salesLabels() }, { orderScroll, "orderLabel", c->orderLabels() } };
        for (const auto& chart : charts) {
            // The furthest the chart can scroll: beyond this position the view would run past the
            // end of the content.
            const qreal end = chart.scroller->property("contentWidth").toDouble() - chart.scroller->width();
            // The start, a round position, one that is no multiple of 50 (9137 = 182 * 50 + 37, so
            // the view begins inside a day's stretch) and the end.
            for (const qreal x : { 0.0, 2000.0, 9137.0, end }) {
                chart.scroller->setProperty("contentX", x);
                // Read straight after the move without settle(), so the labels must already have
                // followed the new position.
                const QStringList inView = dashboardTextsInView(chart.scroller, chart.label);
                const QString where = QStringLiteral("%1 at %2: %3").arg(chart.label).arg(x).arg(inView.join(','));
                // At 50 per day a view 600 wide holds 12 labels; two fewer are accepted, as the
                // labels at both edges may have their centre outside.
                QVERIFY2(inView.size() >= int(chart.scroller->width() / 50) - 2, qPrintable(where));
                // Day labels do not repeat within one year, so the first label in view fixes the
                // position. Comparing the whole slice from there catches a gap, a duplicate or a
                // label still showing its former day.
                const qsizetype first = chart.texts.indexOf(inView.first());
                QVERIFY2(first >= 0 && chart.texts.mid(first, inView.size()) == inView, qPrintable(where));
                // A few either side of the view, not the year.
                QVERIFY2(dashboardNamedCount(h.window()->contentItem(), chart.label) < inView.size() + 8, qPrintable(where));
            }
            // The loop above ended at the far right, so the year's last day must be the last label
            // in view.
            QCOMPARE(dashboardTextsInView(chart.scroller, chart.label).last(), chart.texts.last());
        }

        // The bars in view stand at their own day's count, straight after the move.
        const QList<int> counts = c->orderData();
        // The scale leaves a fifth of headroom above the busiest day. With the served counts
        // peaking at 40, the top is 48, and a day of 24 orders stands at half the plot's height.
        const double top = 1.2 * *std::max_element(counts.begin(), counts.end());
        orderScroll->setProperty("contentX", 3010);
        int barsSeen = 0;
        for (QQuickItem* bar : dashboardItemsInView(orderScroll, "orderBar")) {
            QQuickItem* plot = bar->parentItem();
            // Works the day out from where the bar stands: its left edge plus 8 is taken as the
            // centre, and half a slot is taken off to get the index. With slots 50 wide, a bar at
            // 3017 gives 3025 / 50 - 0.5 = 60.
            const int day = qRound((bar->x() + 8) / (plot->width() / counts.size()) - 0.5);
            QVERIFY(day >= 0 && day < counts.size());
            // No settle() since the scroll, so a bar that glided from its former day's height
            // would be caught on the way. The tolerance only absorbs rounding of the division.
            QVERIFY2(qAbs(bar->height() - counts.at(day) / top * plot->height()) < 0.01, qPrintable(QString::number(day)));
            ++barsSeen;
        }
        // Without this the loop would pass with no bar in view at all.
        QVERIFY(barsSeen >= 9);

        salesScroll->setProperty("contentX", 2000);
        QQuickItem* charts2 = h.findInWindow("chartsScreen");
        // Scrolls the page so that the charts begin 10 below the top edge, for the screenshot
        // only; nothing is checked after it.
        h.findInWindow("dashboardScroll")->setProperty("contentY", charts2->mapToItem(charts2->parentItem()->parentItem(), {}).y() - 10);
        h.settle();
        savePng(h, "dashboard_365_days");
    }

    // The platforms' card: loading, empty, two platforms and the switch.
    void aggregatorCard()
    {
        TillFixture f;
        for (const QString& path : kDashboardPaths)
            f.fake->on("GET", path, FakeResponse::envelope(QJsonObject { { "per_day_sales", QJsonArray {} } }));
        f.fake->on("GET", kDashboardPlatforms, TillFixture::silence());
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        QmlScreenHarness h;
        // The card is loaded by itself as the root, in a narrow window, so the texts counted below
        // cannot come from the rest of the dashboard.
        QVERIFY2(h.load(kAggregatorCard, { { "controller", QVariant::fromValue(c) } }, { 288, 860 }),
            qPrintable(h.warningReport()));
        h.settle();
        // The test has not called a fetch yet: the platforms are already being loaded by the time
        // the card is up.
        QVERIFY(c->isLoadingAggregators());
        QVERIFY(shown(h.findInWindow("aggregatorsLoading")));
        QCOMPARE(dashboardTextCount(h, "Online Aggregators"), 0);
        savePng(h, "aggregators_loading");

        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(QJsonObject {}));
        QCoro::waitFor(c->fetchAggregatorOrders());
        h.settle();
        // The answer was an empty object, so the headings and "$0.00" come from the card's own
        // handling of missing values. An exact count of one also catches a platform card left
        // behind.
        for (const char* text : { "Online Aggregators", "Active Orders", "Total Revenue", "Platforms",
                 "No active aggregator orders", "$0.00" })
            QVERIFY2(dashboardTextCount(h, QLatin1String(text)) == 1, text);
        QVERIFY(!shown(h.findInWindow("storeSwitch")));
        savePng(h, "aggregators_empty");

        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(dashboardTwoPlatforms()));
        QCoro::waitFor(c->fetchAggregatorOrders());
        h.settle();
        QCOMPARE(textOf(h, "storeState"), QStringLiteral("Store Online"));
        QCOMPARE(textOf(h, "storeButtonText"), QStringLiteral("Go Offline"));
        QCOMPARE(dashboardTextCount(h, "Inactive"), 1);
        QCOMPARE(dashboardTextCount(h, "₹310.00"), 1); // the inactive one keeps its figures
        QList<QQuickItem*> pending, ready;
        dashboardTextItems(h.window()->contentItem(), QStringLiteral("Pending (2)"), pending);
        dashboardTextItems(h.window()->contentItem(), QStringLiteral("Ready (1)"), ready);
        QCOMPARE(int(pending.size()), 1);
        QCOMPARE(int(ready.size()), 1);
        // Both labels are found by their full text, the status with a capital and its count in
        // brackets. QJsonObject keeps its keys sorted, so "pending" also comes before "ready" in
        // the data.
        QVERIFY(pending[0]->mapToScene({}).x() < ready[0]->mapToScene({}).x());
        QCOMPARE(dashboardTextCount(h, "No active aggregator orders"), 0);
        savePng(h, "aggregators_two_platforms");

        FakeResponse slow = FakeResponse::json(QJsonObject { { "success", true }, { "message", "Store closed" } });
        slow.held = true;
        f.fake->on("POST", "/admin/urbanpiper/update-store-status", slow);
        click(h, "storeButton");
        h.settle();
        // The POST is still held here, so the card shows the new state from the tap itself and
        // does not wait for the answer.
        QCOMPARE(textOf(h, "storeState"), QStringLiteral("Store Offline"));
        QVERIFY(shown(h.findInWindow("storeSwitching")));
        QVERIFY(!shown(h.findInWindow("storeButton")));
        click(h, "storeSwitching"); // the second tap finds no button
        savePng(h, "aggregators_switching");
        QTRY_COMPARE(f.fake->requestsTo("/admin/urbanpiper/update-store-status").size(), 1);
        f.fake->releaseHeld();
        QTRY_VERIFY(!c->isTogglingStoreStatus());
        h.settle();
        // Checked again after the answer, because the wait above ends as soon as one request is in
        // and would miss a second one sent a little later.
        QCOMPARE(int(f.fake->requestsTo("/admin/urbanpiper/update-store-status").size()), 1);
        QCOMPARE(textOf(h, "storeButtonText"), QStringLiteral("Go Online"));

        // The same offline state, now taken from the back office's store_status instead of from
        // the tap.
        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(dashboardTwoPlatforms("closed")));
        QCoro::waitFor(c->fetchAggregatorOrders());
        h.settle();
        QCOMPARE(textOf(h, "storeState"), QStringLiteral("Store Offline"));
        savePng(h, "aggregators_offline");
    }

    // A reload for another range keeps the card of each platform still
    // listed, with its new figures, and adds the new platform's card only.
    void aggregatorReloadKeepsPlatformCards()
    {
        TillFixture f;
        for (const QString& path : kDashboardPaths)
            f.fake->on("GET", path, FakeResponse::envelope(QJsonObject { { "per_day_sales", QJsonArray {} } }));
        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(dashboardTwoPlatforms()));
        auto* c = ServiceRegistry::instance().put(new DashboardController);
        QmlScreenHarness h;
        QVERIFY2(h.load(kAggregatorCard, { { "controller", QVariant::fromValue(c) } }, { 288, 860 }),
            qPrintable(h.warningReport()));
        QCoro::waitFor(c->fetchAggregatorOrders());
        h.settle();
        // Finds a card by its platform's name, since platform_id is not unique in these answers:
        // Zomato and Magicpin both carry 2.
        const auto cardOf = [&h](const QString& name) {
            return visualItemWith(h.findInWindow("platformList"), "platform", "name", name);
        };
        // A QPointer turns null when its item is destroyed. The later check on both pointers
        // therefore shows that the cards lived through the reload, and the comparisons after it
        // show that they still stand for the same platforms.
        const QPointer<QQuickItem> swiggy = cardOf("Swiggy");
        const QPointer<QQuickItem> zomato = cardOf("Zomato");
        QVERIFY(swiggy && zomato);

        QJsonObject busier = dashboardPlatform("Swiggy", true, { { "pending", 4 }, { "ready", 1 } });
        // Replaces the 3 that dashboardPlatform wrote for an active platform, since insert()
        // overwrites an existing key.
        busier.insert("active_orders_count", 5);
        QJsonObject answer = dashboardTwoPlatforms();
        answer.insert("aggregators", QJsonArray { busier, dashboardPlatform("Zomato", false, { { "accepted", 1 } }),
                                         dashboardPlatform("Magicpin", false, { { "accepted", 2 } }) });
        f.fake->on("GET", kDashboardPlatforms, FakeResponse::envelope(answer));
        // Resetting the range asks for the platforms again, which brings the new answer in by the
        // same route as the button on the dashboard.
        c->resetDateRange();
        QTRY_VERIFY(!c->isLoadingAggregators());
        h.settle();
        QVERIFY(swiggy && zomato);
        QCOMPARE(cardOf("Swiggy"), swiggy.data());
        QCOMPARE(cardOf("Zomato"), zomato.data());
        QVERIFY(cardOf("Magicpin"));
        QList<QQuickItem*> counts;
        // Searched inside the Swiggy card only, so a "5" elsewhere cannot stand in for it. Since
        // the card is the old item, this shows that its figures were updated in place.
        dashboardTextItems(swiggy, QStringLiteral("5"), counts);
        QCOMPARE(int(counts.size()), 1);
        QCOMPARE(counts.first()->objectName(), QStringLiteral("platformOrders"));
        QCOMPARE(dashboardTextCount(h, "Pending (4)"), 1);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void openingScreen()
    {
        TillFixture f;
        // A dollar outlet: its amounts are typed after "$".
        const auto restore = qScopeGuard([] { AppConfig::resetCompanySettings(); });
        // These settings are global. The guard above puts them back on any way out, including the
        // early return of a failed check; without it the later tests, which expect "₹", would run
        // with "$".
        Settings dollars;
        dollars.currencySymbol = QStringLiteral("$");
        AppConfig::initializeSettings(dollars);
        f.fake->on("GET", "/pos/till/current", TillFixture::silence());
        // The state lives on the stack and QML gets a bare pointer to it, so it must be declared
        // before the harness: locals are destroyed in reverse order, and the harness goes first.
        TillOpeningState state;
        QmlScreenHarness h;
        QVERIFY2(h.load(kOpeningScreen, { { "controller", QVariant::fromValue(&state) } }),
            qPrintable(h.warningReport()));
        h.settle();
        QVERIFY(shown(h.findInWindow("tillChecking")));
        QVERIFY(!shown(h.findInWindow("tillOpeningForm")));
        savePng(h, "opening_checking");

        // The time limit runs on the fixture's clock, so 15 seconds pass at once and the test does
        // not really wait.
        f.clock->advance(15000); // the check gives up: no session
        QTRY_VERIFY(!state.checking());
        h.settle();
        QVERIFY(!shown(h.findInWindow("tillChecking")));
        QVERIFY(shown(h.findInWindow("tillOpeningForm")));
        QCOMPARE(textOf(h, "openTillButton"), QStringLiteral("Open Till & Start Shift"));
        QCOMPARE(textOf(h, "openingBalancePrefix"), QStringLiteral("$ "));
        QCOMPARE(textOf(h, "openingPettyCashPrefix"), QStringLiteral("$ "));
        // Typed key by key, so the field judges each character as it comes: the third decimal is
        // refused, and the result is 12.34, not a rounded 12.35.
        type(h, "openingBalanceInput", "12.345");
        QCOMPARE(textOf(h, "openingBalanceInput"), QStringLiteral("12.34"));
        // The minus sign and the letter are dropped and only the digit stays, so a negative amount
        // cannot be typed.
        type(h, "openingPettyCashInput", "-5a");
        QCOMPARE(textOf(h, "openingPettyCashInput"), QStringLiteral("5"));
        savePng(h, "opening_form");

        FakeResponse slow = TillFixture::answer(QJsonValue(), 500);
        slow.held = true; // answered once the busy look was seen
        f.fake->on("POST", "/pos/till/open", slow);
        click(h, "openTillButton");
        // Checked directly after the click, so the form must turn busy within the tap itself; this
        // closes the gap in which a second tap could send again.
        QVERIFY(state.busy());
        h.settle();
        QVERIFY(!h.findInWindow("openTillButton")->isEnabled());
        QCOMPARE(textOf(h, "openTillButton"), QString());
        savePng(h, "opening_busy");
        // The button is busy before the request has necessarily reached the fake, so the test
        // waits for it to arrive before letting the answer go.
        QTRY_VERIFY(!f.fake->requestsTo("/pos/till/open").isEmpty());
        f.fake->releaseHeld();

        QTRY_VERIFY(!state.busy());
        h.settle();
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Failed to open till. Please try again."));
        QCOMPARE(textOf(h, "openingBalanceInput"), QStringLiteral("12.34")); // kept
        QVERIFY(h.findInWindow("openTillButton")->isEnabled());
        savePng(h, "opening_refused");

        h.findInWindow("openingBalanceInput")->setProperty("text", QString());
        click(h, "openTillButton");
        h.settle();
        QCOMPARE(textOf(h, "openingBalanceError"), QStringLiteral("Enter the opening cash balance"));
        QVERIFY(shown(h.findInWindow("openingBalanceError")));
        savePng(h, "opening_invalid");
    }

    void pettyCashSheet()
    {
        TillFixture f;
        f.holdSession();
        FakeResponse slow = FakeResponse::json(QJsonObject { { "status", true } }, 201);
        slow.held = true; // answered once the waiting look was seen
        f.fake->on("POST", "/pos/till/petty-cash", slow);
        QmlScreenHarness h;
        // The inline page holds nothing but the sheet layer; the sheet itself appears only once
        // TillSheets is asked for it below.
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::pettyCashRequested);
        TillSheets::instance().showPettyCash();
        h.settle();
        QVERIFY(shown(h.findInWindow("pettyCashRecord")));
        QCOMPARE(textOf(h, "pettyCashRecord"), QStringLiteral("Record Petty Cash Out"));
        savePng(h, "petty_cash_out");

        // Both fields are empty, and both errors must show after one tap instead of one after the
        // other.
        click(h, "pettyCashRecord"); // nothing typed
        h.settle();
        QCOMPARE(textOf(h, "pettyCashAmountError"), QStringLiteral("Enter an amount"));
        QCOMPARE(textOf(h, "pettyCashReasonError"), QStringLiteral("Enter a reason"));
        savePng(h, "petty_cash_invalid");

        click(h, "pettyCashIn");
        QCOMPARE(textOf(h, "pettyCashRecord"), QStringLiteral("Record Petty Cash In"));
        type(h, "pettyCashAmountInput", "12.5");
        type(h, "pettyCashReasonInput", "typed first");
        // The chip's text replaces what was typed and is not added to it: "typed first" becomes
        // "Other".
        click(h, "pettyCashChip:Other");
        QCOMPARE(textOf(h, "pettyCashReasonInput"), QStringLiteral("Other"));
        h.settle();
        savePng(h, "petty_cash_in");

        click(h, "pettyCashRecord");
        // The first tap has already put the form into its waiting state, so this one must send
        // nothing; the request count near the end of the test confirms it.
        click(h, "pettyCashRecord"); // a second tap while it is sent
        h.settle();
        QVERIFY(!h.findInWindow("pettyCashRecord")->isEnabled());
        QVERIFY(!h.findInWindow("pettyCashCancel")->isEnabled());
        savePng(h, "petty_cash_waiting");
        QTRY_VERIFY(!f.fake->requestsTo("/pos/till/petty-cash").isEmpty());
        f.fake->releaseHeld();

        QTRY_COMPARE(AppSnackbar::instance().title(), QStringLiteral("Petty Cash Recorded"));
        // The amount is repeated as typed, "12.5" without a padded zero, and the reason is the one
        // from the chip.
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("In: ₹12.5 — Other"));
        QCOMPARE(f.fake->requestsTo("/pos/till/petty-cash").size(), 1);
        // Looks for a null item, not a hidden one: after a recorded entry the sheet leaves the
        // window altogether.
        QTRY_VERIFY(!h.findInWindow("pettyCashRecord"));
    }

    // A tap outside closes the sheet while it waits; its answer is untold.
    void pettyCashTapOutside()
    {
        TillFixture f;
        f.holdSession();
        FakeResponse slow = FakeResponse::json(QJsonObject { { "status", true } });
        slow.held = true; // answered after the sheet went
        f.fake->on("POST", "/pos/till/petty-cash", slow);
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        TillSheets::instance().showPettyCash();
        h.settle();
        type(h, "pettyCashAmountInput", "5");
        type(h, "pettyCashReasonInput", "Milk");
        click(h, "pettyCashRecord");
        // A point near the top left corner, outside the sheet, while the POST is still unanswered.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(!h.findInWindow("pettyCashRecord"));
        // Closing the sheet does not take the entry back: the request still goes out, and exactly
        // once.
        QTRY_COMPARE(f.fake->requestsTo("/pos/till/petty-cash").size(), 1);
        f.fake->releaseHeld();
        // Waits until the till has finished with the answer. Only then does the missing message
        // mean something; checked earlier, it would be missing in any case.
        QTRY_VERIFY(!f.till->isLoading());
        QVERIFY2(!AppSnackbar::instance().showing(), qPrintable(AppSnackbar::instance().message()));
    }

    void closingSheet()
    {
        TillFixture f;
        // The session stands at 1000 with 50 of petty cash. The petty cash makes the "Opening
        // petty cash" row appear, and the 1000 is what the count typed below is measured against.
        f.holdSession(TillFixture::session(1000, 50));
        // The discrepancy is negative while its formatted amount has no sign. The expected "Short
        // by ₹0.01" therefore takes its wording from the sign and its amount from the text.
        FakeResponse slow = TillFixture::answer(
            with(with(with(TillFixture::session(1000), "status", "closed"), "discrepancy", -0.01),
                "discrepancy_fmt", "₹0.01"));
        slow.held = true; // answered once the busy look was seen
        f.fake->on("POST", "/pos/till/close", slow);
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::closingRequested);
        // The returned task stands for the whole sheet: it becomes ready only after the cashier
        // leaves through the summary, not when the till is closed.
        auto sheet = TillSheets::instance().showClosing([] {});
        h.settle();
        QVERIFY(shown(h.findInWindow("tillInfo:Opening petty cash")));
        QVERIFY(!shown(h.findInWindow("discrepancyReason")));
        savePng(h, "closing_form");

        // Neither a tap outside nor a drag closes it.
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, QPoint(20, 20));
        h.settle();
        QVERIFY(shown(h.findInWindow("tillClosingRecord")));

        // 999.99 against 1000 is short by 0.01, and even that must bring up the reason field.
        type(h, "closingBalanceInput", "999.99");
        h.settle();
        QVERIFY(shown(h.findInWindow("discrepancyReason")));
        type(h, "discrepancyReasonInput", "One coin short");
        savePng(h, "closing_reason");

        click(h, "tillClosingRecord");
        h.settle();
        QVERIFY(!h.findInWindow("tillClosingRecord")->isEnabled());
        QVERIFY(!h.findInWindow("tillClosingSkip")->isEnabled());
        savePng(h, "closing_busy");
        QTRY_VERIFY(!f.fake->requestsTo("/pos/till/close").isEmpty());
        f.fake->releaseHeld();

        // The summary replaces the form only after the released answer has been handled, so it has
        // to be awaited.
        QTRY_VERIFY(shown(h.findInWindow("tillClosingSummary")));
        h.settle();
        QCOMPARE(textOf(h, "tillClosingStatusText"), QStringLiteral("Short by ₹0.01"));
        QCOMPARE(f.fake->requestsTo("/pos/till/close").first().json().value("discrepancy_reason"),
            QJsonValue("One coin short"));
        savePng(h, "closing_summary_short");

        click(h, "tillClosingContinue");
        QTRY_VERIFY(sheet.isReady());
        QTRY_VERIFY(!h.findInWindow("tillClosingContinue"));
    }

    // The sheet stands on the window's lower edge: nothing the cashier types
    // (the count that brings "Reason for Difference", a long note) moves a
    // field or a button. A reason left empty is no reason sent.
    void closingSheetHoldsStill_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("reason given") << "One coin short";
        QTest::newRow("reason left empty") << "";
    }
    void closingSheetHoldsStill()
    {
        QFETCH(QString, reason);
        TillFixture f;
        f.holdSession(TillFixture::session(1000, 50));
        f.fake->on("POST", "/pos/till/close",
            TillFixture::answer(with(TillFixture::session(1000), "status", "closed")));
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        auto sheet = TillSheets::instance().showClosing([] {});
        h.settle();
        // "discrepancyReasonPlace" is listed in place of the reason field itself, which is hidden
        // at first: the space it will fill must already be there and keep its size.
        const QStringList still { "closingBalance", "closingPettyCash", "closingNote",
            "discrepancyReasonPlace", "tillClosingSkip", "tillClosingRecord" };
        // Writes the position and height of the listed items as text, so a failed comparison names
        // the one that moved. A missing item is written with -1 values, so one that comes or goes
        // between two readings also counts as a change.
        const auto places = [&] {
            QStringList at;
            for (const QString& name : still) {
                const QQuickItem* item = h.findInWindow(name);
                const QPointF p = item ? item->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
                at << QStringLiteral("%1 %2,%3 %4").arg(name).arg(p.x()).arg(p.y()).arg(item ? item->height() : -1);
            }
            return at;
        };
        // Taken before anything is typed; the readings after the count, the note and the reason
        // are all compared with this one.
        const QStringList before = places();

        type(h, "closingBalanceInput", "999.99");
        h.settle();
        QVERIFY(shown(h.findInWindow("discrepancyReason")));
        QCOMPARE(places(), before);
        type(h, "closingNoteInput", "Counted twice, the second count after the float was set aside, "
                                    "and the coins rolled and weighed again");
        h.settle();
        QCOMPARE(places(), before);
        type(h, "discrepancyReasonInput", reason);
        h.settle();
        QCOMPARE(places(), before);
        savePng(h, reason.isEmpty() ? "closing_still_no_reason" : "closing_still_reason");

        click(h, "tillClosingRecord");
        QTRY_VERIFY(shown(h.findInWindow("tillClosingSummary")));
        const QJsonObject sent = f.fake->requestsTo("/pos/till/close").first().json();
        QCOMPARE(sent.value("closing_balance").toDouble(), 999.99);
        // With no reason typed the key must be missing from the body altogether, not sent with an
        // empty text.
        QCOMPARE(sent.contains("discrepancy_reason"), !reason.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(sent.value("discrepancy_reason").toString(), reason);
        click(h, "tillClosingContinue");
        QTRY_VERIFY(sheet.isReady());
    }

    void closingSheetWithoutSession()
    {
        TillFixture f;
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        bool continued = false;
        // The callback writes to a local of this test, so it must run before the test returns; the
        // clock is moved on below for that.
        auto sheet = TillSheets::instance().showClosing([&continued] { continued = true; });
        h.settle();
        QVERIFY(!shown(h.findInWindow("tillClosingFigures")));
        // Without a session there is no expected amount to compare with, so no count can give a
        // difference and no reason is asked for.
        type(h, "closingBalanceInput", "5");
        h.settle();
        QVERIFY(!shown(h.findInWindow("discrepancyReason")));
        savePng(h, "closing_no_session");
        click(h, "tillClosingSkip");
        QTRY_VERIFY(sheet.isReady());
        // The sheet is already finished here but the callback has not run: it comes only after
        // continueDelayMs on the fixture's clock, which the next line moves on by exactly that
        // much.
        QVERIFY(!continued);
        f.clock->advance(TillSheets::continueDelayMs);
        QVERIFY(continued);
    }

    void closedSummaries_data()
    {
        QTest::addColumn<QJsonObject>("closed");
        QTest::addColumn<QString>("name");
        // Shared by both rows; with() works on a copy, so what one row adds does not reach the
        // other.
        const QJsonObject base = with(TillFixture::session(1000), "status", "closed");
        QTest::newRow("exact") << with(with(base, "discrepancy", 0), "closing_balance_fmt", "₹1000.00") << "exact";
        // 25 over the session's 1000 makes the 1025 shown as the closing balance. Together with
        // the short till in closingSheet, the two rows cover the three outcomes of a count.
        QTest::newRow("over") << with(with(with(base, "discrepancy", 25), "discrepancy_fmt", "₹25.00"),
                                     "closing_balance_fmt", "₹1025.00")
                              << "over";
    }
    void closedSummaries()
    {
        QFETCH(QJsonObject, closed);
        QFETCH(QString, name);
        TillFixture f;
        f.holdSession();
        f.fake->on("POST", "/pos/till/close", TillFixture::answer(closed));
        QmlScreenHarness h;
        QVERIFY2(h.loadInline(kSheetLayer), qPrintable(h.warningReport()));
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::closingRequested);
        auto sheet = TillSheets::instance().showClosing([] {});
        // showClosing() emits closingRequested before it returns, so the spy already holds the
        // signal, and its first argument is the form behind the sheet.
        auto* form = requested.first().first().value<TillClosingForm*>();
        // Closes through the form, past the input fields. "1000" is sent in both rows, so the
        // difference in the summary comes from the served answer, not from the count.
        QCoro::waitFor(form->close("1000", "", "", ""));
        h.settle();
        QVERIFY(shown(h.findInWindow("tillClosingSummary")));
        QVERIFY(!shown(h.findInWindow("tillClosingFormView")));
        savePng(h, "closing_summary_" + name);
        // Stands in for a tap on the summary's button and lets the sheet's task finish.
        form->proceed();
        QTRY_VERIFY(sheet.isReady());
    }

private:
    // Takes the object by value and returns the changed copy, so calls can be nested to set
    // several keys. A key that is already there is overwritten, as with "status" on a session.
    static QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value)
    {
        o.insert(key, value);
        return o;
    }
};

// Runs the private slots as tests, those with a matching _data slot once per row. The class with
// Q_OBJECT is defined in a .cpp, so its moc output has to be included below, after the class.
QTEST_MAIN(TestTillScreens)
#include "tst_till_screens.moc"
