/*
 * Drives the orders list page in a QML window against a faked HTTP back office, and checks what
 * the cashier sees and which requests go out. A page test registers canned answers on rig.fake,
 * logs in if it needs to, loads the page with a controller from screenController(), waits for the
 * data, then finds items by object name and clicks them. Answers have to be in place before
 * load(), because the page fetches on opening; registering the same route again changes what the
 * next fetch gets. init() builds the database, controllers and fixed clock for a test and
 * cleanup() takes them down, since the registry, clock and snackbar are shared by the whole
 * process.
 */
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "AuthController.h"
#include "BackOfficeRig.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "OrderStatusRoad.h"
#include "OrdersController.h"
#include "OrdersRelayTab.h"
#include "OrdersScreenController.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "VisualItems.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {
const QUrl kOrdersScreenUrl(QStringLiteral("qrc:/Brelvo/Orders/qml/OrdersListScreen.qml"));

// A paired relay with relayed orders waiting, as the relay subsystem gives it.
class OrdersScreenTestRelay : public OrdersRelayTab {
public:
    // Shown in brackets in the cloud tab's label. After changing it a test has to emit changed(),
    // or the label keeps the old number.
    int pending = 3;
    // Counts the calls, so that cloudKitchenTab() can check that opening the tab reconciles
    // exactly once.
    int reconciled = 0;
    QUrl page;
    bool paired() const override { return true; }
    int pendingCount() const override { return pending; }
    QUrl content() const override { return page; }
    void reconcile() override { ++reconciled; }
};

// Builds one order as the listing sends it. The serial is "10" followed by the id, so id 1 is
// found on the page as "orderRow:#101" and id 500 as "orderRow:#10500". A type other than 5 or 20
// gets the text "Takeaway".
QJsonObject ordersScreenRow(int id, int status, const QString& statusName, int type, const QJsonObject& extra = {})
{
    QJsonObject o { { "id", id }, { "order_serial_no", QStringLiteral("10%1").arg(id) }, { "status", status },
        { "status_name", statusName }, { "order_type", type },
        { "order_type_text", type == 5 ? "Delivery" : type == 20 ? "Dine In" : "Takeaway" },
        { "payment_status", 10 }, { "order_items", 3 }, { "total_currency_price", "$24.90" },
        { "order_datetime", "02:30 PM, 15-01-2025" },
        { "customer", QJsonObject { { "name", QStringLiteral("Customer %1").arg(id) } } } };
    // Inserted last, so a key in extra replaces the default of the same name, as
    // fullPageSelected() does with order_datetime.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Wraps rows in the paged envelope of the back office. A negative total means the number of rows
// given; an explicit one pretends the listing is longer, as with 100 rows out of 257 on 3 pages.
// per_page stays 25 whatever the number of rows.
FakeResponse ordersScreenListing(const QJsonArray& rows, int lastPage = 1, int total = -1, int page = 1)
{
    return FakeResponse::json({ { "data", rows },
        { "meta",
            QJsonObject { { "current_page", page }, { "last_page", lastPage },
                { "total", total < 0 ? int(rows.size()) : total }, { "per_page", 25 } } } });
}

// True if the item can be seen and has a size. A null item gives false, so a negated check passes
// both for a hidden item and for one that was never created.
bool ordersScreenShown(QQuickItem* item)
{
    // isVisible() already takes the parents into account, but opacity() is the item's own value.
    // Only the walk up the parents notices an item inside a container faded to 0.
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return item && item->width() > 0 && item->height() > 0;
}

QString ordersScreenText(QQuickItem* item)
{
    // The marker keeps a failed lookup apart from an empty text: comparing a missing item with
    // QString() fails instead of passing.
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Every shown text of the window, to look for a text without a name.
QStringList ordersScreenTexts(QQuickItem* root)
{
    QStringList out;
    if (!root)
        return out;
    // The class is matched by name because QQuickText is not in Qt's public headers. Text typed
    // into an input field is not a QQuickText and is not collected.
    if (ordersScreenShown(root) && root->inherits("QQuickText"))
        out << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        out << ordersScreenTexts(child);
    return out;
}
} // namespace

// The orders screen as QML over a fake back office: the login panel, the
// list states, a full page, a retail outlet, the tabs and the dialogs of a
// status change, with grabs to look at.
class TestOrdersScreen : public QObject {
    Q_OBJECT
    BackOfficeRig rig;
    // Clock is given only the raw pointer, so this object has to outlive the services that ask for
    // the time. cleanup() therefore drops it last.
    std::unique_ptr<ManualClock> clock;
    // The three pointers are set in init() and belong to the ServiceRegistry's entries. They must
    // not be used after cleanup() has reset the registry.
    DatabaseService* db = nullptr;
    OrdersController* orders = nullptr;
    AuthController* auth = nullptr;
    // Routes the page asked for, in order. A replaceAll is stored with that word in front, so a
    // test can tell it from a push.
    QStringList pushed;

    // Saves the window as a PNG under BRELVO_BINARY_DIR, or under the temp directory if that is
    // not set. As in the other helpers, a failing QVERIFY leaves only the helper: the failure is
    // recorded, but the calling test goes on.
    void ordersScreenPng(QmlScreenHarness& harness, const QString& name)
    {
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screens/orders");
        QDir().mkpath(dir);
        QVERIFY(harness.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Logs in one fixed user whose permission list holds just the given names, each with access
    // granted. An empty list gives a logged-in user without rights, which is not the same as being
    // logged out.
    void logIn(const QStringList& permissions)
    {
        QJsonArray rights;
        for (const QString& p : permissions)
            rights.append(QJsonObject { { "id", 1 }, { "title", p }, { "name", p }, { "access", true } });
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 }, { "permission", rights } };
        // waitFor() runs the event loop until the coroutine ends, so the login is complete when
        // logIn() returns.
        const QVariantMap result = QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user));
        QVERIFY(result.value("success").toBool());
    }

    // Makes the controller with navigation that only records into pushed, so no other screen is
    // needed. Without a relay the page has no tab strip, as noTabsWithoutARelay() checks.
    OrdersScreenController* screenController(OrdersRelayTab* relay = nullptr)
    {
        OrdersScreenController::Navigation navigation;
        navigation.push = [this](const QString& route) { pushed << route; };
        navigation.replaceAll = [this](const QString& route) { pushed << QStringLiteral("replaceAll ") + route; };
        return new OrdersScreenController(orders, auth, relay, navigation, orders);
    }

    // Returns null if the QML does not load. Callers wrap it in QVERIFY2 with the harness's
    // warning report, so that the QML errors appear in the test output.
    QQuickItem* load(QmlScreenHarness& h, OrdersScreenController* c, QSize size = { 1440, 900 })
    {
        QQuickItem* root = h.load(kOrdersScreenUrl, { { "controller", QVariant::fromValue(c) } }, size);
        if (root)
            h.settle();
        return root;
    }

    void click(QmlScreenHarness& h, QQuickItem* item)
    {
        QVERIFY(item);
        // The press goes to the window at the item's centre, not to the item itself. Normal hit
        // testing applies, so an item covered by a dialog does not get the click.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre.toPoint());
        h.settle();
    }

    // The range picker, open on January and done with its opening.
    void openRangePicker(QmlScreenHarness& h)
    {
        click(h, h.findInWindow("dateRangeButton"));
        // Waits up to 30 seconds, where QTRY's default is 5. The day's name has no leading zeros:
        // year, month and day as in 2025-1-16, which is today by the test clock.
        QTRY_VERIFY_WITH_TIMEOUT(
            ordersScreenShown(h.findInWindow("rangeDay:2025-1-16")), 30000);
        h.settle();
    }

    void typeInto(QmlScreenHarness& h, const QString& objectName, const QString& text)
    {
        QQuickItem* input = h.findInWindow(objectName);
        QVERIFY2(input, qPrintable(objectName));
        // Key events go to whatever item has the focus in the window, so the field has to take it
        // first. toLatin1() limits the text to Latin-1 characters.
        input->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(h.window(), c.toLatin1());
        h.settle();
    }

private slots:
    void initTestCase()
    {
        // Runs once, before the first init(), so that local times do not depend on the machine's
        // zone. tzset() makes the C library read the changed variable.
        qputenv("TZ", "UTC");
        tzset();
    }

    void init()
    {
        QVERIFY(rig.start(QStringLiteral("k")));
        // Noon on 16 January 2025 is "today" for the tests. The expected dates follow from it: the
        // default range of 15 to 16 Jan and the picker's last day, the 17th. It is set before the
        // controllers are made, so they start under this time.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2025, 1, 16), QTime(12, 0)));
        Clock::setInstance(clock.get());
        // The snackbar outlives a test. A message left by an earlier one would break
        // statusMenuFollowsItsOrder(), which expects an empty message when the order stays.
        AppSnackbar::instance().reset();
        db = ServiceRegistry::instance().put(new DatabaseService);
        QVERIFY(db->initializeOnFirstUse());
        auth = ServiceRegistry::instance().put(new AuthController);
        orders = ServiceRegistry::instance().put(new OrdersController);
        pushed.clear();
    }

    void cleanup()
    {
        // The order matters: the database is closed while its service still exists, the services
        // go before the fake server, and the clock goes after everything that may read it.
        AppSnackbar::instance().reset();
        AppConfig::resetCompanySettings();
        db->closeDatabase();
        ServiceRegistry::instance().reset();
        rig.stop();
        clock.reset();
    }

    void loggedOutShowsOnlyTheLoginPanel()
    {
        // A listing with an order is ready although nobody is logged in, so the missing list comes
        // from the login state and not from a lack of data.
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10) }));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QVERIFY(ordersScreenShown(h.findInWindow("loginRequired")));
        QVERIFY(!ordersScreenShown(h.findInWindow("ordersBody")));
        const QStringList texts = ordersScreenTexts(h.root());
        QVERIFY(texts.contains("Login Required"));
        QVERIFY(texts.contains("Login to Continue"));
        QVERIFY(!texts.contains("Orders"));
        ordersScreenPng(h, "logged_out");
    }

    void listStates_data()
    {
        // Status 0 is no HTTP code but a mark for the row whose request stays open, which keeps
        // the page in its loading state.
        QTest::addColumn<int>("status"); // 0: never answers
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("tryAgain");
        QTest::newRow("loading") << 0 << "" << false;
        QTest::newRow("403") << 403 << "Access Restricted" << false;
        QTest::newRow("500") << 500 << "Unable to Load" << true;
    }
    void listStates()
    {
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(bool, tryAgain);
        logIn({});
        FakeResponse answer = FakeResponse::json({ { "message", "boom" } }, status);
        if (status == 0)
            answer.neverAnswer = true;
        rig.fake->on("GET", "/pos/orders", answer);
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        // load() can return before the request has reached the fake server, so the count is
        // polled. Exactly one request also shows that opening the page does not fetch twice.
        QTRY_COMPARE(rig.fake->requestsTo("/pos/orders").size(), 1);
        // With no answer there will be no list message, so this row ends here; the wait below
        // would run into its timeout.
        if (status == 0) {
            QVERIFY(ordersScreenShown(h.findInWindow("loadingView")));
            QVERIFY(ordersScreenTexts(h.root()).contains("Loading orders..."));
            ordersScreenPng(h, "loading");
            return;
        }
        QTRY_VERIFY(!orders->listMessage().isEmpty());
        h.settle();
        QVERIFY(ordersScreenShown(h.findInWindow("ordersError")));
        QCOMPARE(ordersScreenText(h.findInWindow("errorTitle")), title);
        QQuickItem* retry = nullptr;
        // The button is found by its label among the children of the error view. Absent and hidden
        // both count as "no Try Again", which is what the 403 row expects.
        for (QQuickItem* item : h.findInWindow("ordersError")->findChildren<QQuickItem*>(Qt::FindChildrenRecursively))
            if (item->property("text").toString() == QLatin1String("Try Again"))
                retry = item;
        QCOMPARE(retry && ordersScreenShown(retry), tryAgain);
        QVERIFY(!ordersScreenShown(h.findInWindow("pageControls")));
        ordersScreenPng(h, QStringLiteral("error_%1").arg(status));
        if (tryAgain) {
            // The good answer replaces the error before the click, so the single row can only come
            // from a new fetch made by the button.
            rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10) }));
            click(h, retry);
            QTRY_COMPARE(orders->filteredOrders().size(), 1);
        }
    }

    void offlineShowsTheSavedRows()
    {
        // First a good fetch fills the local cache, then a 401 answer puts the controller into
        // offline mode, and the page has to show the two cached rows instead of the error view.
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10), ordersScreenRow(2, 4, "Accept", 20) }));
        QCoro::waitFor(orders->fetchOrders());
        // Polls the database itself: the rows have to be saved before the answer changes to 401,
        // or there would be nothing to show offline.
        QTRY_COMPARE(db->getCachedOrders().value.size(), 2);
        rig.fake->on("GET", "/pos/orders", FakeResponse::json({ { "message", "expired" } }, 401));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_VERIFY(orders->isOfflineMode());
        h.settle();
        QVERIFY(ordersScreenShown(h.findInWindow("offlineStrip")));
        QCOMPARE(ordersScreenText(h.findInWindow("offlineText")),
            QStringLiteral("Offline \u2014 showing locally saved orders. Connect to sync with server."));
        QCOMPARE(ordersScreenText(h.findInWindow("offlineRetry")), QStringLiteral("Retry"));
        QVERIFY(!ordersScreenShown(h.findInWindow("ordersError")));
        QVERIFY(ordersScreenShown(h.findInWindow("orderRow:#101")));
        ordersScreenPng(h, "offline_rows");
        // The number of requests so far includes the first fetch and the page's own, so the retry
        // is checked as one more than before.
        const int before = int(rig.fake->requestsTo("/pos/orders").size());
        click(h, h.findInWindow("offlineRetry"));
        QTRY_COMPARE(int(rig.fake->requestsTo("/pos/orders").size()), before + 1);
    }

    // Offline, the terminal's own orders come a page at a time, and the page
    // buttons turn the local pages.
    void offlinePagesThroughTheLocalOrders()
    {
        logIn({});
        // Registered before the page loads, so the offline listing can find the terminal's own
        // orders. Terminal "9" matches the "POS-9-" in the order numbers.
        auto* local = ServiceRegistry::instance().put(new LocalOrderService(db, QStringLiteral("9")));
        for (int i = 1; i <= 30; ++i) {
            OfflineOrder o;
            // Pads the number to two digits: 1 becomes 01, so the last order is POS-9-250116-30.
            o.localOrderNumber = QStringLiteral("POS-9-250116-%1").arg(i, 2, 10, QLatin1Char('0'));
            o.orderPayload = QStringLiteral("{}");
            o.orderType = QStringLiteral("takeaway");
            o.totalAmount = 4;
            o.syncStatus = OfflineOrder::Pending;
            // Each order is a minute older than the one before: number 1 is from 11:59 and number
            // 30 from 11:30. Sorted newest first, number 30 ends the list.
            o.createdAt = clock->now().addSecs(-i * 60);
            QVERIFY(local->store().saveOfflineOrder(o));
        }
        rig.fake->on("GET", "/pos/orders", FakeResponse::json({ { "message", "expired" } }, 401));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_VERIFY(orders->isOfflineMode());
        // Offline mode and the end of loading are two separate states; the row count is only read
        // once both have been reached.
        QTRY_VERIFY(!orders->isLoading());
        h.settle();
        // 30 orders at 25 a page make 2 pages, with 5 orders left for the second.
        QCOMPARE(orders->filteredOrders().size(), 25);
        QCOMPARE(orders->lastPage(), 2);
        QVERIFY(ordersScreenShown(h.findInWindow("pageControls")));
        const QString firstSummary = ordersScreenText(h.findInWindow("pageSummary"));
        click(h, h.findInWindow("nextPage"));
        QTRY_COMPARE(orders->currentPage(), 2);
        QTRY_COMPARE(orders->filteredOrders().size(), 5);
        QCOMPARE(orders->filteredOrders().last().localOrderNumber, QStringLiteral("POS-9-250116-30"));
        h.settle();
        QVERIFY(ordersScreenText(h.findInWindow("pageSummary")) != firstSummary);
        ordersScreenPng(h, "offline_page_2");
    }

    void emptyStateNamesTheFilters()
    {
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({}));
        // Both filters are set before the page loads, so the first request already carries them
        // and the search field has to pick up "12" from the controller.
        orders->setSearchQuery(QStringLiteral("12"));
        orders->setSelectedStatus(QStringLiteral("Pending"));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_COMPARE(rig.fake->requestsTo("/pos/orders").size(), 1);
        QTRY_VERIFY(!orders->isLoading());
        h.settle();
        QVERIFY(ordersScreenShown(h.findInWindow("emptyState")));
        QCOMPARE(ordersScreenText(h.findInWindow("emptyMessage")),
            QStringLiteral("No orders found matching \"12\" with status \"Pending\".\nTry adjusting your filters or search criteria."));
        QVERIFY(!ordersScreenShown(h.findInWindow("pageControls")));
        QCOMPARE(ordersScreenText(h.findInWindow("searchField")), QStringLiteral("12"));
        ordersScreenPng(h, "empty_filtered");
        click(h, h.findInWindow("emptyReset"));
        // Reset empties the search and puts the source back to pos.
        QCOMPARE(orders->searchQuery(), QString());
        QCOMPARE(orders->selectedSource(), OrderSource::pos);
    }

    // The date range picker opens on the range's last month; two taps on days
    // make the range that Save hands on.
    void dateRangePicker()
    {
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({}));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_VERIFY(!orders->isLoading());
        openRangePicker(h);
        ordersScreenPng(h, "date_range_picker");
        // The first tap sets the start and the second the end. The end is stored as 23:59:59, so
        // orders placed during the 10th are still inside the range.
        click(h, h.findInWindow("rangeDay:2025-1-6"));
        click(h, h.findInWindow("rangeDay:2025-1-10"));
        ordersScreenPng(h, "date_range_picked");
        click(h, h.findInWindow("dateRangeSave"));
        QCOMPARE(orders->startDate(), QDateTime(QDate(2025, 1, 6), QTime(0, 0)));
        QCOMPARE(orders->endDate(), QDateTime(QDate(2025, 1, 10), QTime(23, 59, 59)));
        QTRY_COMPARE(ordersScreenText(h.findInWindow("dateRangeButton")),
            QStringLiteral("\U0001F4C5  6 Jan \u2013 10 Jan"));
    }

    // The picker's latest day is tomorrow by the terminal's clock: a later
    // day is drawn dimmed and a tap on it changes nothing.
    void dateRangePickerEndsTomorrow()
    {
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({}));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_VERIFY(!orders->isLoading());
        openRangePicker(h);
        // Today is the 16th, so the 17th is the last day that can be picked and the 18th the first
        // that cannot.
        QCOMPARE(h.findInWindow("rangeDay:2025-1-17")->property("enabledDay").toBool(), true);
        QCOMPARE(h.findInWindow("rangeDay:2025-1-18")->property("enabledDay").toBool(), false);
        // The tap on the 18th is ignored, so only the 15th is picked when Save is clicked. A
        // single day is a valid range, and its end is 15 January 23:59:59.
        click(h, h.findInWindow("rangeDay:2025-1-15"));
        click(h, h.findInWindow("rangeDay:2025-1-18"));
        click(h, h.findInWindow("dateRangeSave"));
        QCOMPARE(orders->endDate(), QDateTime(QDate(2025, 1, 15), QTime(23, 59, 59)));
        QTRY_VERIFY(!orders->isLoading());
        // The day cells of the closed picker have to be gone first. Otherwise openRangePicker()
        // could find the old cells and go on before the new picker is open.
        QTRY_VERIFY(!h.findInWindow("rangeDay:2025-1-15"));
        openRangePicker(h);
        click(h, h.findInWindow("rangeDay:2025-1-15"));
        click(h, h.findInWindow("rangeDay:2025-1-17"));
        click(h, h.findInWindow("dateRangeSave"));
        QCOMPARE(orders->endDate(), QDateTime(QDate(2025, 1, 17), QTime(23, 59, 59)));
    }

    // A full page of 100 rows, all ticked, on the last page of the listing.
    void fullPageSelected()
    {
        logIn({ QStringLiteral("cancel-order") });
        QJsonArray rows;
        for (int i = 0; i < 100; ++i) {
            QJsonObject extra;
            // Two rows differ from the rest: row 1 is scheduled for later and has a brand, and row
            // 2 has a date that cannot be parsed, which the page shows as it came.
            if (i == 1)
                extra = { { "scheduled_at", "2025-01-18T19:30:00" }, { "brand_name", "Pizza Co" } };
            if (i == 2)
                extra = { { "order_datetime", "yesterday" }, { "collection_code", "C-77" } };
            // Statuses repeat every 6 rows and types every 3. Row 1 is Accept and row 4 is
            // Canceled, both of type 20, so the cart button checked below depends on the status
            // and not on the type.
            const int status = QList<int> { 1, 4, 7, 13, 16, 31 }.at(i % 6);
            rows.append(ordersScreenRow(500 + i, status,
                QStringList { "Pending", "Accept", "Processing", "Delivered", "Canceled", "Ready" }.at(i % 6),
                QList<int> { 10, 20, 5 }.at(i % 3), extra));
        }
        rig.fake->on("GET", "/pos/orders", ordersScreenListing(rows, 3, 257, 1));
        orders->changeItemsPerPage(100);
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_COMPARE(orders->filteredOrders().size(), 100);
        h.settle();
        // The total comes from the listing's meta data, not from the rows, of which there are only
        // 100.
        QCOMPARE(ordersScreenText(h.findInWindow("pageSummary")), QStringLiteral("Showing 1 to 100 of 257 orders"));
        // No range was picked, so this is the default one: yesterday to today by the test clock.
        QCOMPARE(ordersScreenText(h.findInWindow("dateRangeButton")), QStringLiteral("\U0001F4C5  15 Jan \u2013 16 Jan"));
        QQuickItem* first = h.findInWindow("orderRow:#10500");
        QVERIFY(first);
        // The row height with chips; retailOutletHasPlainRows() expects 50 for a row without them.
        QCOMPARE(first->height(), 58.0);
        QCOMPARE(ordersScreenText(visualItem(first, "statusText")), QStringLiteral("Pending"));
        QCOMPARE(visualItem(first, "statusText")->property("color").value<QColor>(), QColor("#FB8C00"));
        QCOMPARE(ordersScreenText(visualItem(first, "dateLine0")), QStringLiteral("15 Jan 2025"));
        QCOMPARE(ordersScreenText(visualItem(first, "dateLine1")), QStringLiteral("2:30 PM"));
        QQuickItem* scheduled = h.findInWindow("orderRow:#10501");
        QVERIFY(ordersScreenShown(visualItem(scheduled, "preChip")));
        QVERIFY(visualItem(scheduled, "dateBadge:Scheduled"));
        QVERIFY(visualItem(scheduled, "dateBadge:Placed"));
        QCOMPARE(ordersScreenText(visualItem(h.findInWindow("orderRow:#10502"), "dateLine0")), QStringLiteral("yesterday"));
        // An open unpaid dine-in order has the cart button; a cancelled one only View Details.
        QVERIFY(ordersScreenShown(visualItem(scheduled, "goToCart")));
        QQuickItem* cancelled = h.findInWindow("orderRow:#10504");
        QVERIFY(ordersScreenShown(visualItem(cancelled, "viewDetails")));
        QVERIFY(!ordersScreenShown(visualItem(cancelled, "goToCart")));
        QVERIFY(!ordersScreenShown(visualItem(cancelled, "statusMenuButton")));
        ordersScreenPng(h, "full_page");

        // Select all covers the loaded page, so 100 orders are ticked and not the 257 of the whole
        // listing.
        click(h, h.findInWindow("selectAll"));
        QCOMPARE(orders->selectedOrderIds().size(), 100);
        QCOMPARE(ordersScreenText(h.findInWindow("selectionText")), QStringLiteral("100 orders selected"));
        ordersScreenPng(h, "full_page_selected");
        click(h, h.findInWindow("clearSelection"));
        click(h, visualItem(first, "rowCheck"));
        QCOMPARE(ordersScreenText(h.findInWindow("selectionText")), QStringLiteral("1 order selected"));

        click(h, visualItem(first, "viewDetails"));
        // Compares the whole list, which also shows that none of the clicks before this one
        // navigated anywhere.
        QCOMPARE(pushed, QStringList { "/order-details" });
        click(h, visualItem(scheduled, "goToCart"));
        QCOMPARE(pushed.last(), QStringLiteral("replaceAll /menu"));

        // Two full pages take 200 of the 257 orders, so the last page has 57. Its summary starts
        // at 2 × 100 + 1 = 201.
        QJsonArray lastRows;
        for (int i = 0; i < 57; ++i)
            lastRows.append(rows.at(i));
        // Has to be registered before the click on page 3, which fetches at once. The listing
        // itself says that it is page 3.
        rig.fake->on("GET", "/pos/orders", ordersScreenListing(lastRows, 3, 257, 3));
        click(h, h.findInWindow("page:3"));
        QTRY_COMPARE(orders->currentPage(), 3);
        QTRY_COMPARE(orders->filteredOrders().size(), 57);
        h.settle();
        QCOMPARE(ordersScreenText(h.findInWindow("pageSummary")), QStringLiteral("Showing 201 to 257 of 257 orders"));
        // Reads the active property and not the visibility, because a button that leads nowhere
        // may still be drawn.
        QVERIFY(!h.findInWindow("nextPage")->property("active").toBool());
        QVERIFY(h.findInWindow("firstPage")->property("active").toBool());
    }

    void retailOutletHasPlainRows()
    {
        // The outlet type is saved before login and loading, so the page is built as a retail one
        // from the start. The first order is scheduled on purpose: even then no pre-order chip may
        // show.
        StoreInfoManager::saveStoreInfo({ { "branchId", 1 }, { "outletType", "grocery_store" } });
        logIn({});
        rig.fake->on("GET", "/pos/orders",
            ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10, { { "scheduled_at", "2025-01-18T19:30:00" } }),
                ordersScreenRow(2, 4, "Accept", 10) }));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_COMPARE(orders->filteredOrders().size(), 2);
        h.settle();
        QVERIFY(!h.findInWindow("source:WEB"));
        QVERIFY(!ordersScreenShown(h.findInWindow("orderTypeFilter")));
        QVERIFY(!ordersScreenTexts(h.root()).contains("Order Type :"));
        QQuickItem* row = h.findInWindow("orderRow:#102");
        QCOMPARE(row->height(), 50.0);
        QVERIFY(!ordersScreenShown(visualItem(row, "rowChips")));
        QVERIFY(!ordersScreenShown(visualItem(h.findInWindow("orderRow:#101"), "preChip")));
        ordersScreenPng(h, "retail");
    }

    void cloudKitchenTab()
    {
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10) }));
        // The relay and its directory are declared before the harness, so they are destroyed after
        // it and the page never outlives the content it shows.
        OrdersScreenTestRelay relay;
        QTemporaryDir relayDir;
        QFile relayPage(relayDir.filePath(QStringLiteral("RelayTab.qml")));
        QVERIFY(relayPage.open(QIODevice::WriteOnly));
        relayPage.write("import QtQuick\nItem { objectName: \"relayContent\" }\n");
        // Closing flushes the text to disk, so the page is complete when the tab loads it by its
        // file URL.
        relayPage.close();
        relay.page = QUrl::fromLocalFile(relayPage.fileName());
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController(&relay)), qPrintable(h.warningReport()));
        QTRY_COMPARE(orders->filteredOrders().size(), 1);
        h.settle();
        QVERIFY(ordersScreenShown(h.findInWindow("tabStrip")));
        QCOMPARE(ordersScreenText(visualItem(h.findInWindow("tab:cloud"), "tabText")),
            QStringLiteral("Cloud Kitchen Orders (3)"));
        ordersScreenPng(h, "tabs");
        // The controller learns of the new count only through changed(). At 0 the label drops the
        // brackets instead of showing "(0)".
        relay.pending = 0;
        emit relay.changed();
        h.settle();
        QCOMPARE(ordersScreenText(visualItem(h.findInWindow("tab:cloud"), "tabText")),
            QStringLiteral("Cloud Kitchen Orders"));
        click(h, h.findInWindow("tab:cloud"));
        // The count starts at 0 and is read only now, so 1 also means that loading the page did
        // not reconcile by itself.
        QCOMPARE(relay.reconciled, 1);
        QVERIFY(!ordersScreenShown(h.findInWindow("ordersView")));
        QTRY_VERIFY(h.findInWindow("relayContent"));
        click(h, h.findInWindow("tab:all"));
        QVERIFY(ordersScreenShown(h.findInWindow("ordersView")));
    }

    void noTabsWithoutARelay()
    {
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10) }));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QVERIFY(!ordersScreenShown(h.findInWindow("tabStrip")));
    }

    void statusDialogsWithTheirErrors()
    {
        // Takes three roads through the status dialogs: order 1 cancelled by way of the menu and
        // then given up, order 1 cancelled to the end, and order 2 sent to dispatch and then given
        // up. The right "cancel-order" is needed for the menu to offer Canceled.
        logIn({ QStringLiteral("cancel-order") });
        rig.fake->on("GET", "/pos/orders",
            ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10), ordersScreenRow(2, 4, "Accept", 5) }));
        rig.fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json({ { "message", "ok" } }));
        // Kept in a variable because the test reads the open dialog's name from statusRoad() and
        // starts later changes there without the menu.
        OrdersScreenController* c = screenController();
        QmlScreenHarness h;
        QVERIFY2(load(h, c), qPrintable(h.warningReport()));
        QTRY_COMPARE(orders->filteredOrders().size(), 2);
        h.settle();
        QQuickItem* row = h.findInWindow("orderRow:#101");
        click(h, visualItem(row, "statusMenuButton"));
        QVERIFY(h.findInWindow("statusOption:Canceled"));
        ordersScreenPng(h, "status_menu");
        click(h, h.findInWindow("statusOption:Canceled"));
        QCOMPARE(c->statusRoad()->dialog(), QStringLiteral("reason"));
        QVERIFY(ordersScreenShown(h.findInWindow("statusReasonDialog")));
        // Typed key by key, so the counter follows real input: the text has 12 characters
        // including the space, enough for the minimum of 10.
        typeInto(h, "reasonField", QStringLiteral("twelve chars"));
        QCOMPARE(ordersScreenText(h.findInWindow("reasonCounter")), QStringLiteral("12/700"));
        QQuickItem* reasonDialog = h.findInWindow("statusReasonDialog");
        click(h, visualItem(reasonDialog, "dialogAccept"));
        QCOMPARE(c->statusRoad()->dialog(), QStringLiteral("confirm"));
        // Given up at the confirmation, before anything is sent. The single request counted
        // further down must therefore come from the second round.
        c->statusRoad()->cancelDialog();
        h.settle();
        c->statusRoad()->changeStatus(1, 16);
        h.settle();
        reasonDialog = h.findInWindow("statusReasonDialog");
        // The text is 11 characters long but only 9 without the spaces at its ends. The error
        // shows that the minimum of 10 applies to the trimmed reason.
        visualItem(reasonDialog, "reasonField")->setProperty("text", QStringLiteral(" 123456789 "));
        click(h, visualItem(reasonDialog, "dialogAccept"));
        QCOMPARE(ordersScreenText(h.findInWindow("reasonError")), QStringLiteral("Reason must be at least 10 characters"));
        ordersScreenPng(h, "reason_error");
        visualItem(reasonDialog, "reasonField")->setProperty("text", QStringLiteral("Customer left early"));
        // Editing the reason takes the error away at once, without another click on accept.
        QCOMPARE(ordersScreenText(h.findInWindow("reasonError")), QString());
        click(h, visualItem(reasonDialog, "dialogAccept"));
        QQuickItem* confirm = h.findInWindow("statusConfirmationDialog");
        QVERIFY(ordersScreenShown(confirm));
        QCOMPARE(ordersScreenText(visualItem(confirm, "confirmText")),
            QStringLiteral("Are you sure you want to mark this order as Canceled?"));
        QCOMPARE(ordersScreenText(visualItem(confirm, "confirmWarning")),
            QStringLiteral("This action cannot be easily reversed"));
        QCOMPARE(ordersScreenText(visualItem(confirm, "info:Order ID")), QStringLiteral("101"));
        ordersScreenPng(h, "confirmation");
        click(h, visualItem(confirm, "dialogAccept"));
        QTRY_COMPARE(rig.fake->requestsTo("/admin/pos-order/change-status/1").size(), 1);
        // The body has to hold exactly these two fields: the new status and the reason given in
        // the first dialog, carried through the confirmation.
        QCOMPARE(rig.fake->requestsTo("/admin/pos-order/change-status/1").first().json(),
            (QJsonObject { { "status", 16 }, { "reason", "Customer left early" } }));
        QVERIFY(!ordersScreenShown(confirm));

        // For this delivery order, status 10 opens the dispatch dialog. Accepting without a
        // partner only shows "Required" and leaves the dialog open for the Cancel click.
        c->statusRoad()->changeStatus(2, 10);
        h.settle();
        QQuickItem* dispatch = h.findInWindow("dispatchDialog");
        QVERIFY(ordersScreenShown(dispatch));
        click(h, visualItem(dispatch, "dialogAccept"));
        QCOMPARE(ordersScreenText(h.findInWindow("partnerError")), QStringLiteral("Required"));
        ordersScreenPng(h, "dispatch_required");
        click(h, visualItem(dispatch, "dialogCancel"));
        QVERIFY(!ordersScreenShown(dispatch));
        // Neither the refused accept nor the cancel may have sent a dispatch request.
        QVERIFY(rig.fake->requestsTo("/admin/pos-order/dispatch/2").isEmpty());
    }

    // Without "cancel-order" the menu leaves out Canceled.
    void menuWithoutTheCancelRight()
    {
        logIn({});
        rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10) }));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_COMPARE(orders->filteredOrders().size(), 1);
        h.settle();
        click(h, visualItem(h.findInWindow("orderRow:#101"), "statusMenuButton"));
        // Rejected is checked first because it proves that the menu is open. Without it, a menu
        // that never opened would also lack Canceled.
        QVERIFY(h.findInWindow("statusOption:Rejected"));
        QVERIFY(!h.findInWindow("statusOption:Canceled"));
    }

    // The status menu belongs to the table, open for an order: a refreshed
    // list leaves it open on its order; the order leaving the list closes
    // it with a word to the cashier.
    void statusMenuFollowsItsOrder_data()
    {
        QTest::addColumn<bool>("orderGone");
        QTest::newRow("the list refreshed with a new order") << false;
        QTest::newRow("its order gone") << true;
    }

    void statusMenuFollowsItsOrder()
    {
        QFETCH(bool, orderGone);
        logIn({});
        rig.fake->on("GET", "/pos/orders",
            ordersScreenListing({ ordersScreenRow(1, 1, "Pending", 10), ordersScreenRow(2, 1, "Pending", 5) }));
        QmlScreenHarness h;
        QVERIFY2(load(h, screenController()), qPrintable(h.warningReport()));
        QTRY_COMPARE(orders->filteredOrders().size(), 2);
        h.settle();
        click(h, visualItem(h.findInWindow("orderRow:#101"), "statusMenuButton"));
        h.settle();
        QVERIFY(ordersScreenShown(h.findInWindow("statusOption:Rejected")));

        // The refreshed list puts order 3 on top, so order 1 moves from the first row to the
        // second. A menu tied to the row number would now belong to the wrong order.
        if (orderGone)
            rig.fake->on("GET", "/pos/orders", ordersScreenListing({ ordersScreenRow(2, 1, "Pending", 5) }));
        else
            rig.fake->on("GET", "/pos/orders",
                ordersScreenListing({ ordersScreenRow(3, 1, "Pending", 8), ordersScreenRow(1, 1, "Pending", 10),
                    ordersScreenRow(2, 1, "Pending", 5) }));
        QCoro::waitFor(orders->fetchOrders());
        h.settle();
        QCOMPARE(ordersScreenShown(h.findInWindow("statusOption:Rejected")), !orderGone);
        QCOMPARE(AppSnackbar::instance().message(),
            orderGone ? QStringLiteral("This order is no longer in the list") : QString());
        // Rows are rebuilt or removed under an open menu here, so a binding that still reads a row
        // that is gone would show up as a QML warning.
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void itemCountChip_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // One is the only singular. Zero and negative counts give no text, and the chip hides
        // itself.
        QTest::newRow("one") << 1 << "1 item";
        QTest::newRow("twelve") << 12 << "12 items";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("negative") << -1 << "";
    }
    void itemCountChip()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QmlScreenHarness h;
        // The chip is loaded alone, with the count written into the QML source as a literal, so no
        // controller or listing is needed.
        QQuickItem* root = h.loadInline(QByteArray("import QtQuick\nimport Brelvo.Orders\nItem { ItemCountChip { objectName: \"chip\"; count: ")
                + QByteArray::number(count) + " } }",
            {}, { 200, 60 });
        QVERIFY2(root, qPrintable(h.warningReport()));
        QQuickItem* chip = h.find("chip");
        QCOMPARE(chip->isVisible(), !text.isEmpty());
        // A hidden chip must also ask for no width, so that it leaves no gap beside its
        // neighbours.
        QCOMPARE(chip->implicitWidth() > 0, !text.isEmpty());
        QCOMPARE(ordersScreenText(visualItem(chip, "itemCountText")), text);
    }
};

// Makes the main() that runs the private slots. The class is declared in a .cpp file, so its
// generated moc code has to be included after it, or the meta-object would be undefined when
// linking.
QTEST_MAIN(TestOrdersScreen)
#include "tst_orders_screen.moc"
