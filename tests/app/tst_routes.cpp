/*
 * Checks the route table and walks its routes over the application root's stack: their names and
 * transitions, the history after push, pop, replace and clear, and how long controllers live. Some
 * controllers go with their route, some are shared between routes and some outlive their screens;
 * the tests tell these apart by holding pointers across navigation and asking ServiceRegistry
 * again. Tests that need data serve a FakeBackOffice before they open the route, then wait for
 * requests and loading flags. The registry, the environment settings, the snackbar and the till
 * sheets are shared by the whole process, so tests prepare the ones they rely on first.
 */
#include "ApiService.h"
#include "AppNavigator.h"
#include "LabelPrintingController.h"
#include "AppRootWiring.h"
#include "AppRoutes.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "DotEnv.h"
#include "AuthController.h"
#include "BranchDetailsController.h"
#include "BannerSettingsWiring.h"
#include "BranchInfoController.h"
#include "BranchMapController.h"
#include "DashboardController.h"
#include "DeviceInfoController.h"
#include "FakeBackOffice.h"
#include "ItemsController.h"
#include "MenuWiring.h"
#include "OrdersController.h"
#include "OrdersScreenController.h"
#include "PopularItemsController.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "RoutesRig.h"
#include "ScreenGrabs.h"
#include "CustomerDetailController.h"
#include "CustomerDuesController.h"
#include "ProductionPlanController.h"
#include "ServiceRegistry.h"
#include "DataSyncController.h"
#include "DrawerController.h"
#include "PinEntryController.h"
#include "SettingsShellController.h"
#include "ThemeController.h"
#include "SignedOutTerminal.h"
#include "TillClosingForm.h"
#include "TillController.h"
#include "UserListController.h"
#include "TillOpeningState.h"
#include "DeliveryOrdersController.h"
#include "CloudKitchenOrderDetailController.h"
#include "CloudKitchenOrderPage.h"
#include "CloudKitchenOrders.h"
#include "OrdersRelayTab.h"
#include "OutletRelayController.h"
#include "OutletRelayStore.h"
#include "OutletRelayWiring.h"
#include "ItemReportController.h"
#include "CounterSalesReportController.h"
#include "LocationStockReportController.h"
#include "IncomingTransfersController.h"
#include "ReceiveStockIssueState.h"
#include "StockIssuesController.h"
#include "SettingsController.h"
#include "StoreInfoManager.h"
#include "TillSheets.h"
#include "UserProfileController.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The route table, its transitions and named navigation over the
// application root's stack.
class TestRoutes : public RoutesRig {
    Q_OBJECT

private slots:
    void tableHasItsRoutesInOrder()
    {
        // The names are compared as one list, order included. Adding, removing, renaming or moving
        // a route in the table means changing this list too.
        const QStringList expected { "/splash", "/home", "/menu", "/items", "/cart", "/login",
            "/orders", "/delivery-orders", "/cloud-kitchen-order", "/order-details",
            "/return-success", "/orderSuccess", "/banner-settings", "/settings", "/reports",
            "/item-reports", "/tables-list", "/about-application", "/printer-settings",
            "/payment-settings", "/branch-information", "/language", "/dashboard", "/support",
            "/payment", "/device-information", "/customers", "/internet-status", "/branch-details",
            "/items-list", "/people-screen", "/weight-screen", "/version-check", "/profile",
            "/label-printing", "/table-split", "/production-plans", "/stock-issues",
            "/receive-stock-issue", "/receive-incoming-transfer", "/counter-sales-report",
            "/location-stock-report", "/end-shift-report", "/till-opening", "/appointments",
            "/customer-detail", "/customer-dues" };
        QStringList names;
        for (const RoutePage& page : AppRoutes::pages())
            names << page.name;
        QCOMPARE(names, expected);
        // Lookup is by exact name: "/orderSuccess" is found, while the same letters in lower case
        // or with a hyphen give null.
        QVERIFY(AppRoutes::find(QStringLiteral("/orderSuccess")));
        QVERIFY(!AppRoutes::find(QStringLiteral("/ordersuccess")));
        QVERIFY(!AppRoutes::find(QStringLiteral("/order-success")));
    }

    // The demo build's splash opens the outlet selector while the stack is
    // still pushing the splash itself.
    void demoSplashShowsTheOutletSelector()
    {
        // The demo switch is set from text before the splash is shown, because the splash opens
        // the selector straight away and would not look a second time for this test.
        DotEnv::loadFromText(QStringLiteral("DEMO_MODE=true\n"));
        AppRootWiring::showSplash(navigator);
        // The steps of the condition guard each other. The last screen of an empty list must not
        // be asked for, and an entry can still be null while the stack is building its page, so
        // both are ruled out before the badge is looked for.
        QTRY_VERIFY(!screens().isEmpty() && screens().constLast()
            && screens().constLast()->findChild<QObject*>(QStringLiteral("demoBadge")));
    }

    // Routes with a duration of their own give it as a number; those without one refer to the
    // table's default, so changing the default does not break these rows.
    void transitions_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("duration");
        QTest::newRow("order details") << "/order-details"
                                       << "slide" << 250;
        QTest::newRow("till opening") << "/till-opening"
                                      << "fade" << 200;
        QTest::newRow("version check") << "/version-check"
                                       << "slide" << AppRoutes::defaultDurationMs;
        QTest::newRow("menu") << "/menu"
                              << "fade" << AppRoutes::defaultDurationMs;
        QTest::newRow("orderSuccess") << "/orderSuccess"
                                      << "fade" << AppRoutes::defaultDurationMs;
        QTest::newRow("customer dues") << "/customer-dues"
                                       << "slide" << 250;
        QTest::newRow("label printing") << "/label-printing"
                                        << "slide" << 250;
    }
    void transitions()
    {
        QFETCH(QString, route);
        QFETCH(QString, kind);
        QFETCH(int, duration);
        const RoutePage* page = AppRoutes::find(route);
        // A name the table does not know gives null, and the pointer is dereferenced in the next
        // lines.
        QVERIFY(page);
        QCOMPARE(AppRoutes::transitionName(*page), kind);
        QCOMPARE(AppRoutes::durationOf(*page), duration);
        // The spy is set up before the push, or it would miss the signal. The table's answer and
        // the request sent to the stack are held against the same row, so a navigator that dropped
        // or altered the transition would fail even with a correct table.
        QSignalSpy opened(navigator, &AppNavigator::openRequested);
        QVERIFY(navigator->push(route));
        QCOMPARE(opened.last().first().toMap().value("transition").toString(), kind);
        QCOMPARE(opened.last().first().toMap().value("duration").toInt(), duration);
    }

    // A map holding a real boolean true is the one form that counts. The text row is the subtle
    // one: QVariant converts the string "true" to true, so a reader that just called toBool would
    // switch the mode on. The list and the missing arguments show that other shapes fall back to
    // browsing.
    void clockOutModeOnlyForTrue_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("clockOut");
        QTest::newRow("true") << QVariant(QVariantMap { { "clockOutMode", true } }) << true;
        QTest::newRow("text") << QVariant(QVariantMap { { "clockOutMode", "true" } }) << false;
        QTest::newRow("false") << QVariant(QVariantMap { { "clockOutMode", false } }) << false;
        QTest::newRow("none") << QVariant() << false;
        QTest::newRow("list") << QVariant(QVariantList { true }) << false;
    }
    // Browsed, the report has the app bar and goes back; at clock-out it
    // stands alone and going back is refused, by key or by the navigator.
    void clockOutModeOnlyForTrue()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, clockOut);
        navigator->push(QStringLiteral("/orders"));
        QVERIFY(navigator->push(QStringLiteral("/end-shift-report"), arguments));
        QTRY_COMPARE(screens().size(), 2);
        QQuickItem* screen = screens().last();
        QCOMPARE(screen->objectName(), QStringLiteral("endShiftReportScreen"));
        QCOMPARE(screen->property("clockOutMode").toBool(), clockOut);
        // Two levels up from the screen is the route's page, where the app bar's chrome sits
        // beside it. The bar is active when browsing and inactive at clock-out, the opposite of
        // the flag.
        QQuickItem* page = screen->parentItem()->parentItem();
        auto* chrome = page->findChild<QQuickItem*>(QStringLiteral("routeChrome"));
        QCOMPARE(chrome->property("active").toBool(), !clockOut);
        // The key goes to the window like a user's. Browsed, it takes the history from 2 entries
        // to 1; at clock-out the 2 entries stay.
        QTest::keyClick(harness->window(), Qt::Key_Back);
        QTRY_COMPARE(navigator->history().size(), clockOut ? 2 : 1);
        // For the browsed report the key has already gone back, so this pop meets a history of one
        // entry, and "/orders" is still current afterwards. At clock-out it is the second try to
        // leave, this time through the navigator.
        navigator->pop();
        // popTo stands on the left of the condition, so it runs in each row. At clock-out it has
        // to return false; for the browsed rows either result is accepted, and the current route
        // below decides.
        QVERIFY(!navigator->popTo(QStringLiteral("/orders")) || !clockOut);
        QCOMPARE(navigator->currentRoute(),
            clockOut ? QStringLiteral("/end-shift-report") : QStringLiteral("/orders"));
    }

    void customersListUnderItsRoutes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("appBar");
        QTest::newRow("people page") << "/people-screen" << true;
        QTest::newRow("list alone") << "/customers" << false;
    }
    // The People page is the customers list under the app bar; "/customers"
    // is the list alone. Each visit has its own table, gone with the page.
    void customersListUnderItsRoutes()
    {
        QFETCH(QString, route);
        QFETCH(bool, appBar);
        navigator->push(QStringLiteral("/menu"));
        QVERIFY(navigator->push(route));
        QTRY_COMPARE(screens().size(), 2);
        QQuickItem* screen = screens().last();
        QCOMPARE(screen->objectName(), QStringLiteral("customersListScreen"));
        QVERIFY(screen->property("controller").value<QObject*>());
        // The list opens other routes through this property, so it has to be the very navigator
        // the test drives and not merely a set one.
        QVERIFY(screen->property("navigator").value<QObject*>() == navigator);
        QQuickItem* page = screen->parentItem()->parentItem();
        // Both routes show the same screen under the same object name; the state of the app bar is
        // what tells them apart.
        QCOMPARE(page->findChild<QQuickItem*>(QStringLiteral("routeChrome"))
                     ->property("active")
                     .toBool(),
            appBar);
        // Seen here while the page is open, so that its absence after the pop proves that the page
        // took its controller along.
        QVERIFY(ServiceRegistry::instance().isRegistered<UserListController>());
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<UserListController>());
    }

    // An open session on the back office: the opening screen passes on to
    // the main screen and goes with its state.
    void tillOpeningPassesOnToTheMainScreen()
    {
        FakeBackOffice fake;
        QVERIFY(serve(fake, false));
        // The answer has to be in place before the route opens, because the opening screen asks
        // for the current session at once. A status of "open" is what makes it pass on to "/menu".
        fake.on("GET", "/pos/till/current",
            FakeResponse::envelope(QJsonObject { { "id", 8 }, { "status", "open" } }));
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        registry.put(new TillController, { .permanent = true });
        login({});
        // The opening screen may be gone before it could be looked up on the stack, so its url is
        // read from the navigator's first request instead. The first one matters, as passing on to
        // the main screen sends another.
        QSignalSpy opened(navigator, &AppNavigator::openRequested);
        navigator->replaceAll(QStringLiteral("/till-opening"));
        QCOMPARE(opened.first().first().toMap().value("url").toString(),
            QStringLiteral("qrc:/Brelvo/Till/qml/TillOpeningScreen.qml"));
        // Checked right after the navigation, before the event loop runs again. The reply cannot
        // have been handled yet, so the state must still be there; once the main screen has taken
        // over it is gone.
        QVERIFY(registry.isRegistered<TillOpeningState>());
        // A history of "/menu" alone shows that the opening screen was replaced and cannot be
        // returned to by going back.
        QTRY_COMPARE(navigator->history(), QStringList { "/menu" });
        QTRY_VERIFY(!registry.isRegistered<TillOpeningState>());
        QTRY_COMPARE(screens().size(), 1);
    }

    // The delivery desk's controller is made once and outlives the screen;
    // the first opening loads page 1 twice.
    void deliveryOrdersKeepTheirController()
    {
        FakeBackOffice fake;
        QVERIFY(serve(fake));
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->replaceAll(QStringLiteral("/delivery-orders"));
        QTRY_VERIFY(registry.isRegistered<DeliveryOrdersController>());
        // Kept to compare with the registry at the end: the same address after the route has
        // closed means that the controller was not made anew.
        auto* controller = registry.find<DeliveryOrdersController>();
        QTRY_COMPARE(controller->orderCount(), 3); // the demo outlet's hyperlocal orders
        QTRY_COMPARE(fake.requestsTo("/pos/orders/delivery-orders").size(), 2);
        // The number of rows is tested first because value() on a missing key returns a default
        // row, whose loading flag would say nothing about order 7003.
        QTRY_VERIFY(controller->bookingRows().size() == 3
            && !controller->bookingRows().value(7003).loading);
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/delivery");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_delivery_orders.png"));
        // Opening an order puts its details on top of the desk. The replaceAll after it then
        // closes both screens, and the controller must survive that.
        controller->openOrderDetails(7001);
        QCOMPARE(navigator->history().constLast(), QStringLiteral("/order-details"));
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(registry.find<DeliveryOrdersController>(), controller);
    }

    // A paired terminal opens a relayed order's page from the relay's cards;
    // two pages on one order each own their controller, so closing the top
    // one leaves the one below loaded.
    void cloudKitchenOrderPagesOwnTheirControllers()
    {
        FakeBackOffice fake;
        QVERIFY(serve(fake));
        OutletRelayController* relay = outletRelayController();
        // Pairing gives back an optional, and an empty one means that it succeeded. It is run to
        // its end before the tab is asked, which by then has to report the pairing and one pending
        // order.
        QCOMPARE(
            QCoro::waitFor(relay->pair(QStringLiteral("DEMO-KITCHEN"), QStringLiteral("POS 1"))),
            std::optional<QString>());
        auto* tab = ServiceRegistry::instance().find<OrdersRelayTab>();
        QVERIFY(tab && tab->paired());
        QCOMPARE(tab->pendingCount(), 1);
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        // Uses the cards' object directly, without the screen that shows them. Opening order 902
        // twice pushes two pages over "/orders", hence the three screens expected.
        CloudKitchenOrders cards(relay, nullptr);
        cards.open(902);
        cards.open(902);
        QTRY_COMPARE(screens().size(), 3);
        // Counts from the bottom of the stack: 0 is the orders screen, 1 and 2 are the order's
        // pages. The controller is returned in a QPointer so that its deletion can be seen later;
        // it is null if that screen has no page object.
        const auto pageOf = [this](int at) {
            auto* page = qvariant_cast<CloudKitchenOrderPage*>(screens().at(at)->property("page"));
            return QPointer<CloudKitchenOrderDetailController>(page ? page->controller() : nullptr);
        };
        const QPointer<CloudKitchenOrderDetailController> below = pageOf(1);
        const QPointer<CloudKitchenOrderDetailController> top = pageOf(2);
        // Different controllers are the point of the test. With a shared one, closing the top page
        // would take the detail away from the page below it.
        QVERIFY(below && top && below != top);
        QTRY_VERIFY(below->hasDetail() && top->hasDetail());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/delivery");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_cloud_kitchen_order.png"));
        navigator->pop();
        QTRY_COMPARE(screens().size(), 2);
        QTRY_VERIFY(!top);
        // Looked at after the top controller has gone, when its deletion has had its chance to do
        // harm. The serial number shows that the detail below is still order 902's and not just an
        // empty object.
        QVERIFY(below && below->hasDetail());
        QCOMPARE(below->detail()->orderSerialNo(), QStringLiteral("TT-902"));
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(!below);
        // The relay's token is kept in memory for the whole process, so it is dropped here;
        // otherwise a later test would start out paired.
        OutletRelayStore::forgetMemoryTokenForTests();
    }

    // "Item Report" opens the items report over the demo outlet: its
    // controller comes with the route, the opening asks twice for the
    // current month, and leaving deletes it.
    void itemReportsOpenTheItemsReport()
    {
        FakeBackOffice fake;
        QVERIFY(serve(fake));
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        // The snackbar is one object for the process. Clearing it first means that a message seen
        // at the end comes from this report and not from an earlier test.
        AppSnackbar::instance().reset();
        navigator->replaceAll(QStringLiteral("/menu"));
        QVERIFY(navigator->push(QStringLiteral("/item-reports")));
        QTRY_COMPARE(screens().size(), 2);
        QPointer<ItemReportController> controller = registry.find<ItemReportController>();
        QVERIFY(controller);
        QCOMPARE(screens().last()->objectName(), QStringLiteral("itemReportScreen"));
        QCOMPARE(qvariant_cast<ItemReportController*>(screens().last()->property("controller")),
            controller.data());
        QTRY_COMPARE(fake.requestsTo(QStringLiteral("/admin/items-report")).size(), 2);
        // The two requests must carry the same query, so the second load asks for the same period
        // as the first. The check for "from_date" keeps two empty queries from passing as equal.
        const QList<RecordedRequest> sent = fake.requestsTo(QStringLiteral("/admin/items-report"));
        QCOMPARE(sent.first().query.toString(), sent.last().query.toString());
        QVERIFY(sent.first().query.hasQueryItem(QStringLiteral("from_date")));
        // Having a report is not enough, since the first of the two loads can deliver it while the
        // second still runs; the loading flag has to be down as well.
        QTRY_VERIFY(controller->hasReport() && !controller->isLoading());
        QCOMPARE(controller->itemsReport()->topItems.size(), 12);
        QVERIFY(!AppSnackbar::instance().showing());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/reports");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_item_report.png"));
        navigator->pop();
        // Nothing else holds the report's controller, so closing its route deletes it. The
        // QPointer then turns null by itself.
        QTRY_VERIFY(controller.isNull());
    }

    // The orders route shows the orders screen over the one orders
    // controller, made when missing and kept after the screen closes.
    void ordersRouteShowsTheOrdersScreen()
    {
        FakeBackOffice fake;
        QVERIFY(serve(fake));
        login({ permission(QStringLiteral("cancel-order")) });
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(screens().constFirst()->objectName(), QStringLiteral("ordersListScreen"));
        // The address is remembered so that the last line can tell a controller that was kept from
        // one that was made again.
        auto* orders = registry.find<OrdersController>();
        QVERIFY(orders);
        QTRY_VERIFY(!orders->filteredOrders().isEmpty());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/orders");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_orders.png"));
        // The screen has two controllers with different lives: the screen's own leaves with the
        // route, the one holding the orders stays. Seeing the first registered here makes its
        // later absence meaningful.
        QVERIFY(registry.isRegistered<OrdersScreenController>());
        navigator->replaceAll(QStringLiteral("/delivery-orders"));
        QTRY_VERIFY(!registry.isRegistered<OrdersScreenController>());
        QCOMPARE(registry.find<OrdersController>(), orders);
    }

    // "Counter Report" and "Stock Report" open their screens over the demo
    // outlet, each with its controller from the route, gone on leaving.
    void counterAndStockReportsOpen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<bool>("appBar");
        QTest::newRow("counter") << "/counter-sales-report"
                                 << "counterSalesReportScreen" << true;
        QTest::newRow("stock") << "/location-stock-report"
                               << "locationStockReportScreen" << true;
    }
    void counterAndStockReportsOpen()
    {
        QFETCH(QString, route);
        QFETCH(QString, screenName);
        QFETCH(bool, appBar);
        FakeBackOffice fake;
        QVERIFY(serve(fake));
        // The store info goes in before the route is pushed, so a branch and a device are already
        // known when the report's controller starts.
        StoreInfoManager::saveStoreInfo(
            QJsonObject { { "branchId", 3 }, { "device", QJsonObject { { "id", 7 } } } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        AppSnackbar::instance().reset();
        navigator->replaceAll(QStringLiteral("/menu"));
        QVERIFY(navigator->push(route));
        QTRY_COMPARE(screens().size(), 2);
        QCOMPARE(screens().last()->objectName(), screenName);
        // Reached from the drawer: the app bar is its way back.
        QCOMPARE(screens().last()->parentItem()->parentItem()->findChild<QQuickItem*>(QStringLiteral("routeChrome"))
                     ->property("active")
                     .toBool(),
            appBar);
        // Both reports share these table values, so they are written here and not given a column
        // in the data.
        const RoutePage* page = AppRoutes::find(route);
        QCOMPARE(AppRoutes::transitionName(*page), QStringLiteral("slide"));
        QCOMPARE(AppRoutes::durationOf(*page), 250);
        // The two arms are pointers to different classes and have no common type of their own, so
        // one is cast to QObject and the other converts to it. "/counter-sales-report" takes the
        // first arm, "/location-stock-report" the second.
        QPointer<QObject> controller = route.startsWith("/counter")
            ? static_cast<QObject*>(registry.find<CounterSalesReportController>())
            : registry.find<LocationStockReportController>();
        QVERIFY(controller);
        // Each report shows in its own way that its data has arrived: the counter report by having
        // a report at all, the stock report by its 8 rows.
        if (route.startsWith("/counter"))
            QTRY_VERIFY(registry.find<CounterSalesReportController>()->hasReport());
        else
            QTRY_COMPARE(registry.find<LocationStockReportController>()->rowCount(), 8);
        // The controller is held as a plain QObject here, so the flag is read as a property, which
        // works for either type.
        QTRY_VERIFY(!controller->property("isLoading").toBool());
        QVERIFY(!AppSnackbar::instance().showing());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/reports");
        QDir().mkpath(dir);
        // The slash becomes an underscore, so "/counter-sales-report" is saved as
        // app_counter-sales-report.png. The replacement edits route itself, which is why this is
        // its last use.
        harness->grab().save(
            dir + QStringLiteral("/app") + route.replace('/', '_') + QStringLiteral(".png"));
        navigator->pop();
        QTRY_VERIFY(controller.isNull());
    }

    // "Receive Stock" over the demo outlet: both controllers with its route,
    // shared by a receive screen opened over it, gone when it closes.
    void stockReceivingSharesItsControllers()
    {
        FakeBackOffice fake;
        QVERIFY(serve(fake));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        navigator->replaceAll(QStringLiteral("/menu"));
        QVERIFY(navigator->push(QStringLiteral("/stock-issues")));
        QTRY_COMPARE(screens().size(), 2);
        QCOMPARE(screens().last()->objectName(), QStringLiteral("stockIssuesScreen"));
        // Both are taken while the list alone is open, so the receive screen's form can be
        // compared with them, and they are watched until the route that made them closes.
        QPointer<StockIssuesController> issues = registry.find<StockIssuesController>();
        QPointer<IncomingTransfersController> transfers
            = registry.find<IncomingTransfersController>();
        QVERIFY(issues && transfers);
        QTRY_COMPARE(issues->issueCount(), 1);
        QTRY_COMPARE(transfers->transferCount(), 1);
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/stock");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_stock_issues.png"));
        // The issue's id travels as a plain number and not in a map. It comes back in the form's
        // title as "#501".
        QVERIFY(navigator->push(QStringLiteral("/receive-stock-issue"), 501));
        QTRY_COMPARE(screens().size(), 3);
        auto* form = qvariant_cast<ReceiveStockIssueState*>(screens().last()->property("form"));
        QVERIFY(form);
        // The form has to work on the list's own controller, so that what is received there is
        // known to the list when the user goes back.
        QCOMPARE(form->controller(), issues.data());
        QTRY_VERIFY(form->loaded());
        QCOMPARE(form->title(), QString::fromUtf8("Receive Stock \u2014 #501"));
        harness->settle();
        harness->grab().save(dir + QStringLiteral("/app_receive_stock_issue.png"));
        navigator->pop();
        QTRY_COMPARE(screens().size(), 2);
        // The receive screen has gone but the list is still open, so the shared controller must
        // have outlived the upper route. It is the second pop that ends both controllers.
        QVERIFY(issues);
        navigator->pop();
        QTRY_VERIFY(issues.isNull() && transfers.isNull());
    }

    // The closing sheet opens over whatever screen is shown.
    void tillClosingSheetOverTheRoot()
    {
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        // The sheet's form is not returned to the caller; it travels in this signal, so the spy
        // has to be listening before the sheet is asked for.
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::closingRequested);
        // The result is polled with isReady and not awaited on the spot: the sheet finishes when
        // its form proceeds, and that call comes later in this same function, so waiting here
        // would never end.
        auto sheet = TillSheets::instance().showClosing([] {});
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("tillClosingSkip")));
        requested.first().first().value<TillClosingForm*>()->proceed();
        QTRY_VERIFY(sheet.isReady());
        QTRY_VERIFY(!harness->findInWindow(QStringLiteral("tillClosingSkip")));
    }

    // The same route pushed twice gives two entries and two separate screens; the navigator does
    // not merge them. One pop removes one of them, and the current route keeps its name.
    void enteringTwiceBuildsTwoScreens()
    {
        navigator->push(QStringLiteral("/orders"));
        navigator->push(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 2);
        QVERIFY(screens().at(0) != screens().at(1));
        QCOMPARE(navigator->history(), QStringList({ "/orders", "/orders" }));
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/orders"));
    }

    // The order page over the one orders controller; its back control
    // clears the selection and returns.
    void orderDetailsShowsThePage()
    {
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/order-details"));
        QTRY_COMPARE(screens().size(), 2);
        harness->settle();
        QQuickItem* page = harness->findInWindow(QStringLiteral("orderDetailsScreen"));
        QVERIFY(page);
        // No order was selected before the page opened, so it shows its empty view. The page still
        // has to open and offer its way back.
        QVERIFY(harness->findInWindow(QStringLiteral("emptyView"))->isVisible());
        // Called on the object behind the page, by name, as its back control would. The count of
        // one screen shows that the route was closed and not just its content cleared.
        QMetaObject::invokeMethod(page->property("page").value<QObject*>(), "goBack");
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/menu"));
    }

    void replaceAndClearFollowTheHistory()
    {
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/order-details"));
        // Traces the history step by step: replace changes the top of "/menu", "/order-details" to
        // "/customers", and popTo then drops what lies above "/menu". Asked for "/orders", which
        // is not in the history, popTo returns false.
        navigator->replace(QStringLiteral("/customers"));
        QCOMPARE(navigator->history(), QStringList({ "/menu", "/customers" }));
        QVERIFY(navigator->popTo(QStringLiteral("/menu")));
        QCOMPARE(navigator->history(), QStringList({ "/menu" }));
        QVERIFY(!navigator->popTo(QStringLiteral("/orders")));
        navigator->replaceAll(QStringLiteral("/banner-settings"));
        QCOMPARE(navigator->history(), QStringList({ "/banner-settings" }));
        QTRY_COMPARE(screens().size(), 1);
        // The banner page alone, over the one registered banner settings.
        QCOMPARE(screens().first()->objectName(), QStringLiteral("bannerSettings"));
        QVERIFY(ServiceRegistry::instance().find<SettingsController>());
        // The page's controller is the registered one, so changes made on the page reach whoever
        // else reads the banner settings.
        QCOMPARE(qvariant_cast<SettingsController*>(screens().first()->property("controller")),
            ServiceRegistry::instance().find<SettingsController>());
        // A name missing from the table is refused: push returns false and the history keeps its
        // single entry.
        QVERIFY(!navigator->push(QStringLiteral("/nowhere")));
        QCOMPARE(navigator->history(), QStringList({ "/banner-settings" }));
    }

    // Opened with a branch's arguments (nothing in the terminal opens it):
    // the page and its two controllers, gone with the route; "Return to
    // Home" replaces it.
    void branchDetailsOpensWithItsArguments()
    {
        // Points the map service at the local machine, so that opening the page sends no map
        // requests out to the network. It is set before the route creates the map's controller.
        DotEnv::loadFromText(QStringLiteral("MAPS_API_HOST=http://127.0.0.1:9\n"));
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->replaceAll(QStringLiteral("/reports"));
        QTRY_COMPARE(screens().size(), 1);
        // The arguments come in mixed types: the id and the distance are numbers, the coordinates
        // are strings. The distance of 2.349 is shown with one decimal, as "2.3 km".
        QVERIFY(navigator->push(QStringLiteral("/branch-details"),
            QVariantMap { { "id", 12 }, { "name", "Quay" }, { "latitude", "50.79" },
                { "longitude", "-1.09" }, { "distance", 2.349 } }));
        QTRY_COMPARE(screens().size(), 2);
        QPointer<BranchDetailsController> details = registry.find<BranchDetailsController>();
        QPointer<BranchMapController> map = registry.find<BranchMapController>();
        QVERIFY(details && map);
        QQuickItem* screen = screens().last();
        QCOMPARE(screen->objectName(), QStringLiteral("branchDetailsScreen"));
        QCOMPARE(qvariant_cast<BranchDetailsController*>(screen->property("controller")),
            details.data());
        QCOMPARE(details->branchName(), QStringLiteral("Quay"));
        QCOMPARE(details->distanceText(), QStringLiteral("2.3 km"));
        // Replaces the branch page and leaves "/reports" below, so the history ends as "/reports",
        // "/home" and both controllers go with the page they served.
        details->returnHome();
        QCOMPARE(navigator->history(), QStringList({ "/reports", "/home" }));
        QTRY_VERIFY(details.isNull() && map.isNull());
    }

    void closingARouteDeletesWhatItRegistered()
    {
        // Signs in without permissions. What the test needs is the session controller this leaves
        // in the registry, as an example of something that no route owns.
        login({});
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->push(QStringLiteral("/profile"));
        // Not waited for: the route registers its controller during the push, before the screen is
        // built from it.
        QVERIFY(registry.isRegistered<UserProfileController>());
        QPointer<UserProfileController> profile = registry.find<UserProfileController>();
        // Registered outside any route: stays.
        QVERIFY(registry.isRegistered<AuthController>());
        navigator->replace(QStringLiteral("/menu"));
        // Waits for the object first. Once it is deleted the registry must have dropped it too, as
        // an entry left behind would hand out a dangling pointer.
        QTRY_VERIFY(profile.isNull());
        QVERIFY(!registry.isRegistered<UserProfileController>());
        QVERIFY(registry.isRegistered<AuthController>());
    }
};

// Brings its own main, so these tests run as a separate program and share no registry, settings or
// snackbar with those of another test file.
QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
