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
#include "DemoSeed.h"
#include "TillSheets.h"
#include "UserProfileController.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The route table, the dashboard guard and named navigation over the
// application root's stack.
class TestRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<QmlScreenHarness> harness;
    AppNavigator* navigator = nullptr;

    QQuickItem* stack() { return harness->find(QStringLiteral("routeStack")); }
    // The screens on the stack, bottom first.
    QList<QQuickItem*> screens()
    {
        QList<QQuickItem*> found;
        for (QQuickItem* page : harness->root()->findChildren<QQuickItem*>()) {
            if (page->objectName().startsWith(QLatin1String("route:")))
                if (auto* loader = page->findChild<QQuickItem*>(QStringLiteral("routeScreen")))
                    found << qvariant_cast<QQuickItem*>(loader->property("item"));
        }
        return found;
    }
    void login(const QJsonArray& permissions)
    {
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 },
            { "permission", permissions } };
        const QVariantMap result
            = QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user));
        QVERIFY(result.value("success").toBool());
    }
    static QJsonObject permission(const QString& name)
    {
        return { { "id", 1 }, { "title", name }, { "name", name }, { "access", true } };
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        navigator = AppRootWiringForTests();
        // The selling screen reads the menu the terminal registers at start.
        MenuWiring::registerMenu(Preferences::instance());
        // And the banner settings, kept for the run as the composition root does.
        BannerSettingsWiring::registerController(Preferences::instance());
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
            { { "navigator", QVariant::fromValue(navigator) } }));
    }
    void cleanup()
    {
        const QStringList warnings = harness->warnings();
        harness.reset();
        ServiceRegistry::instance().reset();
        terminal.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    static AppNavigator* AppRootWiringForTests()
    {
        return ServiceRegistry::instance().put(new AppNavigator, { .permanent = true });
    }

    void tableHasItsRoutesInOrder()
    {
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
        QVERIFY(AppRoutes::find(QStringLiteral("/orderSuccess")));
        QVERIFY(!AppRoutes::find(QStringLiteral("/ordersuccess")));
        QVERIFY(!AppRoutes::find(QStringLiteral("/order-success")));
    }

    // The demo build's splash opens the outlet selector while the stack is
    // still pushing the splash itself.
    void demoSplashShowsTheOutletSelector()
    {
        DotEnv::loadFromText(QStringLiteral("DEMO_MODE=true\n"));
        AppRootWiring::showSplash(navigator);
        QTRY_VERIFY(!screens().isEmpty() && screens().constLast()
            && screens().constLast()->findChild<QObject*>(QStringLiteral("demoBadge")));
    }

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
        QVERIFY(page);
        QCOMPARE(AppRoutes::transitionName(*page), kind);
        QCOMPARE(AppRoutes::durationOf(*page), duration);
        QSignalSpy opened(navigator, &AppNavigator::openRequested);
        QVERIFY(navigator->push(route));
        QCOMPARE(opened.last().first().toMap().value("transition").toString(), kind);
        QCOMPARE(opened.last().first().toMap().value("duration").toInt(), duration);
    }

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
        QQuickItem* page = screen->parentItem()->parentItem();
        auto* chrome = page->findChild<QQuickItem*>(QStringLiteral("routeChrome"));
        QCOMPARE(chrome->property("active").toBool(), !clockOut);
        QTest::keyClick(harness->window(), Qt::Key_Back);
        QTRY_COMPARE(navigator->history().size(), clockOut ? 2 : 1);
        navigator->pop();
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
        QVERIFY(screen->property("navigator").value<QObject*>() == navigator);
        QQuickItem* page = screen->parentItem()->parentItem();
        QCOMPARE(page->findChild<QQuickItem*>(QStringLiteral("routeChrome"))
                     ->property("active")
                     .toBool(),
            appBar);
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
        QVERIFY(fake.listen());
        fake.on("GET", "/pos/till/current",
            FakeResponse::envelope(QJsonObject { { "id", 8 }, { "status", "open" } }));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        registry.put(new TillController, { .permanent = true });
        login({});
        QSignalSpy opened(navigator, &AppNavigator::openRequested);
        navigator->replaceAll(QStringLiteral("/till-opening"));
        QCOMPARE(opened.first().first().toMap().value("url").toString(),
            QStringLiteral("qrc:/Brelvo/Till/qml/TillOpeningScreen.qml"));
        QVERIFY(registry.isRegistered<TillOpeningState>());
        QTRY_COMPARE(navigator->history(), QStringList { "/menu" });
        QTRY_VERIFY(!registry.isRegistered<TillOpeningState>());
        QTRY_COMPARE(screens().size(), 1);
    }

    // The delivery desk's controller is made once and outlives the screen;
    // the first opening loads page 1 twice.
    void deliveryOrdersKeepTheirController()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->replaceAll(QStringLiteral("/delivery-orders"));
        QTRY_VERIFY(registry.isRegistered<DeliveryOrdersController>());
        auto* controller = registry.find<DeliveryOrdersController>();
        QTRY_COMPARE(controller->orderCount(), 3); // the demo outlet's hyperlocal orders
        QTRY_COMPARE(fake.requestsTo("/pos/orders/delivery-orders").size(), 2);
        QTRY_VERIFY(controller->bookingRows().size() == 3
            && !controller->bookingRows().value(7003).loading);
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/delivery");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_delivery_orders.png"));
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
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        OutletRelayController* relay = outletRelayController();
        QCOMPARE(
            QCoro::waitFor(relay->pair(QStringLiteral("DEMO-KITCHEN"), QStringLiteral("POS 1"))),
            std::optional<QString>());
        auto* tab = ServiceRegistry::instance().find<OrdersRelayTab>();
        QVERIFY(tab && tab->paired());
        QCOMPARE(tab->pendingCount(), 1);
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        CloudKitchenOrders cards(relay, nullptr);
        cards.open(902);
        cards.open(902);
        QTRY_COMPARE(screens().size(), 3);
        const auto pageOf = [this](int at) {
            auto* page = qvariant_cast<CloudKitchenOrderPage*>(screens().at(at)->property("page"));
            return QPointer<CloudKitchenOrderDetailController>(page ? page->controller() : nullptr);
        };
        const QPointer<CloudKitchenOrderDetailController> below = pageOf(1);
        const QPointer<CloudKitchenOrderDetailController> top = pageOf(2);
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
        QVERIFY(below && below->hasDetail());
        QCOMPARE(below->detail()->orderSerialNo(), QStringLiteral("TT-902"));
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(!below);
        OutletRelayStore::forgetMemoryTokenForTests();
    }

    // "Item Report" opens the items report over the demo outlet: its
    // controller comes with the route, the opening asks twice for the
    // current month, and leaving deletes it.
    void itemReportsOpenTheItemsReport()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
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
        const QList<RecordedRequest> sent = fake.requestsTo(QStringLiteral("/admin/items-report"));
        QCOMPARE(sent.first().query.toString(), sent.last().query.toString());
        QVERIFY(sent.first().query.hasQueryItem(QStringLiteral("from_date")));
        QTRY_VERIFY(controller->hasReport() && !controller->isLoading());
        QCOMPARE(controller->itemsReport()->topItems.size(), 12);
        QVERIFY(!AppSnackbar::instance().showing());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/reports");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_item_report.png"));
        navigator->pop();
        QTRY_VERIFY(controller.isNull());
    }

    // The orders route shows the orders screen over the one orders
    // controller, made when missing and kept after the screen closes.
    void ordersRouteShowsTheOrdersScreen()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        login({ permission(QStringLiteral("cancel-order")) });
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(screens().constFirst()->objectName(), QStringLiteral("ordersListScreen"));
        auto* orders = registry.find<OrdersController>();
        QVERIFY(orders);
        QTRY_VERIFY(!orders->filteredOrders().isEmpty());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/orders");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_orders.png"));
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
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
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
        const RoutePage* page = AppRoutes::find(route);
        QCOMPARE(AppRoutes::transitionName(*page), QStringLiteral("slide"));
        QCOMPARE(AppRoutes::durationOf(*page), 250);
        QPointer<QObject> controller = route.startsWith("/counter")
            ? static_cast<QObject*>(registry.find<CounterSalesReportController>())
            : registry.find<LocationStockReportController>();
        QVERIFY(controller);
        if (route.startsWith("/counter"))
            QTRY_VERIFY(registry.find<CounterSalesReportController>()->hasReport());
        else
            QTRY_COMPARE(registry.find<LocationStockReportController>()->rowCount(), 8);
        QTRY_VERIFY(!controller->property("isLoading").toBool());
        QVERIFY(!AppSnackbar::instance().showing());
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/reports");
        QDir().mkpath(dir);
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
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        navigator->replaceAll(QStringLiteral("/menu"));
        QVERIFY(navigator->push(QStringLiteral("/stock-issues")));
        QTRY_COMPARE(screens().size(), 2);
        QCOMPARE(screens().last()->objectName(), QStringLiteral("stockIssuesScreen"));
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
        QVERIFY(navigator->push(QStringLiteral("/receive-stock-issue"), 501));
        QTRY_COMPARE(screens().size(), 3);
        auto* form = qvariant_cast<ReceiveStockIssueState*>(screens().last()->property("form"));
        QVERIFY(form);
        QCOMPARE(form->controller(), issues.data());
        QTRY_VERIFY(form->loaded());
        QCOMPARE(form->title(), QString::fromUtf8("Receive Stock \u2014 #501"));
        harness->settle();
        harness->grab().save(dir + QStringLiteral("/app_receive_stock_issue.png"));
        navigator->pop();
        QTRY_COMPARE(screens().size(), 2);
        QVERIFY(issues);
        navigator->pop();
        QTRY_VERIFY(issues.isNull() && transfers.isNull());
    }

    // The closing sheet opens over whatever screen is shown.
    void tillClosingSheetOverTheRoot()
    {
        navigator->replaceAll(QStringLiteral("/orders"));
        QTRY_COMPARE(screens().size(), 1);
        QSignalSpy requested(&TillSheets::instance(), &TillSheets::closingRequested);
        auto sheet = TillSheets::instance().showClosing([] {});
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("tillClosingSkip")));
        requested.first().first().value<TillClosingForm*>()->proceed();
        QTRY_VERIFY(sheet.isReady());
        QTRY_VERIFY(!harness->findInWindow(QStringLiteral("tillClosingSkip")));
    }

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
        QVERIFY(harness->findInWindow(QStringLiteral("emptyView"))->isVisible());
        QMetaObject::invokeMethod(page->property("page").value<QObject*>(), "goBack");
        QTRY_COMPARE(screens().size(), 1);
        QCOMPARE(navigator->currentRoute(), QStringLiteral("/menu"));
    }

    void replaceAndClearFollowTheHistory()
    {
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/order-details"));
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
        QCOMPARE(qvariant_cast<SettingsController*>(screens().first()->property("controller")),
            ServiceRegistry::instance().find<SettingsController>());
        QVERIFY(!navigator->push(QStringLiteral("/nowhere")));
        QCOMPARE(navigator->history(), QStringList({ "/banner-settings" }));
    }

    // Opened with a branch's arguments (nothing in the terminal opens it):
    // the page and its two controllers, gone with the route; "Return to
    // Home" replaces it.
    void branchDetailsOpensWithItsArguments()
    {
        DotEnv::loadFromText(QStringLiteral("MAPS_API_HOST=http://127.0.0.1:9\n"));
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->replaceAll(QStringLiteral("/reports"));
        QTRY_COMPARE(screens().size(), 1);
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
        details->returnHome();
        QCOMPARE(navigator->history(), QStringList({ "/reports", "/home" }));
        QTRY_VERIFY(details.isNull() && map.isNull());
    }

    void closingARouteDeletesWhatItRegistered()
    {
        login({});
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->push(QStringLiteral("/profile"));
        QVERIFY(registry.isRegistered<UserProfileController>());
        QPointer<UserProfileController> profile = registry.find<UserProfileController>();
        // Registered outside any route: stays.
        QVERIFY(registry.isRegistered<AuthController>());
        navigator->replace(QStringLiteral("/menu"));
        QTRY_VERIFY(profile.isNull());
        QVERIFY(!registry.isRegistered<UserProfileController>());
        QVERIFY(registry.isRegistered<AuthController>());
    }

    // The items screens come with a controller the route registers and
    // deletes when it closes.
    void itemsRoutesOpenTheirScreens()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new AuthController);
        navigator->push(QStringLiteral("/orders"));
        QVERIFY(navigator->push(QStringLiteral("/items-list")));
        QTRY_COMPARE(screens().size(), 2);
        QPointer<ItemsController> items = registry.find<ItemsController>();
        QVERIFY(items);
        QCOMPARE(qvariant_cast<ItemsController*>(screens().last()->property("controller")),
            items.data());
        // No local store registered here: the screen says so.
        QCOMPARE(items->errorMessage(), QStringLiteral("Database not available."));
        navigator->replace(QStringLiteral("/items"));
        QTRY_VERIFY(items.isNull());
        QTRY_COMPARE(screens().size(), 2);
        auto* popular
            = qvariant_cast<PopularItemsController*>(screens().last()->property("controller"));
        QVERIFY(popular);
        QCOMPARE(registry.find<PopularItemsController>(), popular);
        QTRY_VERIFY(!popular->isLoading());
    }

    // The dashboard over the demo outlet: its controller registered, the
    // popular items panel's shared with "/items", the outlet's figures,
    // platforms and remembered store switch; both controllers go with the
    // last route holding them.
    void dashboardRouteOverTheDemoOutlet()
    {
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        login({ permission("dashboard") });
        QVERIFY(navigator->push(QStringLiteral("/dashboard")));
        QTRY_COMPARE(screens().size(), 1);
        QPointer<DashboardController> dashboard = registry.find<DashboardController>();
        QVERIFY(dashboard);
        QCOMPARE(qvariant_cast<DashboardController*>(screens().last()->property("controller")),
            dashboard.data());
        QPointer<PopularItemsController> popular = registry.find<PopularItemsController>();
        QCOMPARE(
            qvariant_cast<PopularItemsController*>(screens().last()->property("popularController")),
            popular.data());
        QTRY_VERIFY(
            !dashboard->isLoading() && !dashboard->isLoadingAggregators() && !popular->isLoading());
        QCOMPARE(dashboard->orderData().size(), 24); // today, hour by hour
        QCOMPARE(dashboard->salesData().size(), 24);
        QVERIFY(dashboard->totalOrders() > 0);
        QCOMPARE(dashboard->aggregatorOrders().aggregators.size(), 2);
        QCOMPARE(popular->popularItems().size(), 5);
        QCOMPARE(popular->featuredItems().size(), 5);
        harness->settle();
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/till");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_dashboard.png"));
        QCoro::waitFor(dashboard->toggleStoreOnline());
        QCoro::waitFor(dashboard->fetchAggregatorOrders());
        QVERIFY(!dashboard->isStoreOnline()); // the outlet remembers

        QVERIFY(navigator->push(QStringLiteral("/items")));
        QTRY_COMPARE(screens().size(), 2);
        QCOMPARE(qvariant_cast<PopularItemsController*>(screens().last()->property("controller")),
            popular.data());
        navigator->replaceAll(QStringLiteral("/menu"));
        QTRY_VERIFY(dashboard.isNull() && popular.isNull());
    }

    void dashboardGuard_data()
    {
        QTest::addColumn<int>("who"); // 0 no session controller, 1 nobody, 2 without, 3 with
        QTest::addColumn<QString>("landsOn");
        QTest::newRow("no session controller fails closed") << 0 << "/login";
        QTest::newRow("nobody logged in") << 1 << "/menu";
        QTest::newRow("without the permission") << 2 << "/menu";
        QTest::newRow("with the permission") << 3 << "/dashboard";
    }
    void dashboardGuard()
    {
        QFETCH(int, who);
        QFETCH(QString, landsOn);
        if (who == 1)
            ServiceRegistry::instance().put(new AuthController);
        else if (who == 2)
            login({ permission("sales-report") });
        else if (who == 3)
            login({ permission("dashboard") });
        navigator->push(QStringLiteral("/dashboard"));
        QCOMPARE(navigator->currentRoute(), landsOn);
    }

    void aRouteTheSessionRefusesOpensLogin()
    {
        navigator->setAccessCheck([](const QString& route) { return route == "/login"; });
        navigator->push(QStringLiteral("/menu"));
        QCOMPARE(navigator->history(), QStringList({ "/login" }));
    }

    void followsTheSessionsNavigation()
    {
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        navigator->follow(auth);
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/order-details"));
        auth->requestNavigation(QStringLiteral("/customers"));
        QCOMPARE(navigator->history(), QStringList({ "/menu", "/customers" }));
        auth->requestNavigation(QStringLiteral("/reports"), {}, true);
        QCOMPARE(navigator->history(), QStringList({ "/reports" }));
    }

    // "/settings" shows the settings shell on "Appearance"; a tap opens an
    // entry's page beside the sidebar with its controller, scoped to the route.
    QQuickItem* settingsPage()
    {
        auto* loader = harness->findInWindow(QStringLiteral("settingsPage"));
        return loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
    }
    static bool isScreen(QQuickItem* item, const char* type)
    {
        return item
            && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(type));
    }
    void openSettingsEntry(const QString& title)
    {
        // The stack takes no taps while a route's transition runs, and on a
        // slow build (sanitizers) it can still run once the page is shown.
        QTRY_VERIFY_WITH_TIMEOUT(!stack()->property("busy").toBool(), 30000);
        QQuickItem* row = harness->findInWindow(QStringLiteral("settingsEntry:") + title);
        QVERIFY2(row, qPrintable(title));
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
            row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    }
    void settingsOpensItsEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("controllerType");
        QTest::newRow("pos settings") << "POS Settings"
                                      << "PosSettingsScreen"
                                      << "PosSettingsController";
        QTest::newRow("printers") << "Printer Settings"
                                  << "PrinterSettingsScreen"
                                  << "PrinterSettingsController";
        QTest::newRow("data sync") << "Data Sync"
                                   << "DataSyncScreen"
                                   << "DataSyncController";
        QTest::newRow("weight scale") << "Weight Scale Settings"
                                      << "WeightScaleReaderView"
                                      << "";
        QTest::newRow("support") << "Support"
                                 << "SupportScreen"
                                 << "";
        QTest::newRow("about") << "About"
                               << "AboutApplicationScreen"
                               << "AboutApplicationController";
    }
    void settingsOpensItsEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, screen);
        QFETCH(QString, controllerType);
        ServiceRegistry::instance().put(new ThemeController(ThemeController::Light));
        navigator->push(QStringLiteral("/home"));
        QVERIFY(navigator->push(QStringLiteral("/settings")));
        QTRY_COMPARE(screens().size(), 2);
        // A page's first load can take seconds on a slow build (sanitizers).
        QTRY_VERIFY_WITH_TIMEOUT(isScreen(settingsPage(), "AppearanceSettingsScreen"), 30000);
        harness->settle();
        openSettingsEntry(entry);
        QTRY_VERIFY_WITH_TIMEOUT(isScreen(settingsPage(), screen.toLatin1().constData()), 30000);
        if (!controllerType.isEmpty()) {
            auto* controller = qvariant_cast<QObject*>(settingsPage()->property("controller"));
            QVERIFY(controller);
            QCOMPARE(QString::fromLatin1(controller->metaObject()->className()), controllerType);
        }
        harness->settle();
        QVERIFY(saveScreenGrab(*harness, QStringLiteral("settings"),
            QStringLiteral("settings_entry_") + QString(entry).replace(' ', '_').toLower()));
        if (entry == QLatin1String("POS Settings")) {
            // Its Category Layout button opens the layout page beside the
            // sidebar; its Back or Save brings the POS settings back.
            QQuickItem* pos = settingsPage();
            QVERIFY(QMetaObject::invokeMethod(pos, "categoryLayoutRequested"));
            QTRY_VERIFY(isScreen(settingsPage(), "CategoryLayoutScreen"));
            QVERIFY(QMetaObject::invokeMethod(settingsPage(), "closeRequested"));
            QTRY_VERIFY(isScreen(settingsPage(), "PosSettingsScreen"));
        }
        // Back: the selling screen takes the route's place, and what the
        // pages registered leaves with it.
        QQuickItem* back = harness->findInWindow(QStringLiteral("settingsBack"));
        QVERIFY(back);
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
            back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
        QCOMPARE(navigator->history(), QStringList({ "/home", "/menu" }));
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<SettingsShellController>());
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<DataSyncController>());
    }

    // A new user reaches Settings from the drawer on any screen, or with the
    // Settings PIN after a double tap on "/home"; either way the shell opens
    // on "Appearance" and its back button leads to "/menu".
    void settingsIsReachedFromTheDrawerAndThePin_data()
    {
        QTest::addColumn<bool>("drawer");
        QTest::newRow("drawer on the orders") << true;
        QTest::newRow("pin on the home screen") << false;
    }
    void settingsIsReachedFromTheDrawerAndThePin()
    {
        QFETCH(bool, drawer);
        ServiceRegistry::instance().put(new ThemeController(ThemeController::Light));
        auto* pin = ServiceRegistry::instance().put(new PinEntryController(QStringLiteral("1234")));
        navigator->follow(pin);
        DrawerController menu;
        menu.setNavigator(navigator);
        const QString from = drawer ? QStringLiteral("/orders") : QStringLiteral("/home");
        navigator->push(from);
        QTRY_COMPARE(screens().size(), 1);
        if (drawer) {
            const QVariantList entries = menu.entries();
            int settings = -1;
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).toMap().value("label").toString() == QLatin1String("Settings"))
                    settings = i;
            QVERIFY(settings >= 0);
            menu.activate(settings);
        } else {
            for (int i = 0; i < 4; ++i)
                pin->onPinDigitChanged(i, QString::number(i + 1));
            pin->checkPin();
        }
        QCOMPARE(navigator->history(), QStringList({ from, "/settings" }));
        QTRY_VERIFY(isScreen(settingsPage(), "AppearanceSettingsScreen"));
        QVERIFY(QMetaObject::invokeMethod(
            ServiceRegistry::instance().find<SettingsShellController>(), "goBack"));
        QCOMPARE(navigator->history(), QStringList({ from, "/menu" }));
    }

    // In Settings the information pages keep their first load for the
    // visit; their controllers go with the route, and the next opening
    // loads afresh.
    void settingsInformationPagesLoadOncePerVisit()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ThemeController(ThemeController::Light));
        const auto shownValue = [this](const QString& label) {
            QQuickItem* item = harness->findInWindow(QStringLiteral("infoValue:") + label);
            return item ? item->property("text").toString() : QString();
        };
        const auto storeBranch = [](int device, const QString& branch) {
            StoreInfoManager::saveStoreInfo({ { "branchId", 1 }, { "branchName", branch },
                { "device", QJsonObject { { "id", device }, { "type", "pos" } } } });
        };
        storeBranch(12, QStringLiteral("Harbour St"));
        navigator->push(QStringLiteral("/orders"));
        QVERIFY(navigator->push(QStringLiteral("/settings")));
        QTRY_VERIFY(isScreen(settingsPage(), "AppearanceSettingsScreen"));
        harness->settle();
        openSettingsEntry(QStringLiteral("Device Information"));
        QTRY_VERIFY(isScreen(settingsPage(), "DeviceInformationScreen"));
        QTRY_COMPARE(shownValue(QStringLiteral("Device ID")), QStringLiteral("12"));
        openSettingsEntry(QStringLiteral("Branch Information"));
        QTRY_VERIFY(isScreen(settingsPage(), "BranchInformationScreen"));
        QTRY_COMPARE(shownValue(QStringLiteral("Branch Name")), QStringLiteral("Harbour St"));

        // Shown again in the same visit: the values of the first load.
        storeBranch(13, QStringLiteral("Quay Side"));
        openSettingsEntry(QStringLiteral("Device Information"));
        QTRY_VERIFY(isScreen(settingsPage(), "DeviceInformationScreen"));
        harness->settle();
        QCOMPARE(shownValue(QStringLiteral("Device ID")), QStringLiteral("12"));

        QVERIFY(QMetaObject::invokeMethod(registry.find<SettingsShellController>(), "goBack"));
        QCOMPARE(navigator->history(), QStringList({ "/orders", "/menu" }));
        QTRY_VERIFY(!registry.isRegistered<DeviceInfoController>()
            && !registry.isRegistered<BranchInfoController>());

        QVERIFY(navigator->push(QStringLiteral("/settings")));
        QTRY_VERIFY(isScreen(settingsPage(), "AppearanceSettingsScreen"));
        harness->settle();
        openSettingsEntry(QStringLiteral("Device Information"));
        QTRY_COMPARE(shownValue(QStringLiteral("Device ID")), QStringLiteral("13"));
        openSettingsEntry(QStringLiteral("Branch Information"));
        QTRY_COMPARE(shownValue(QStringLiteral("Branch Name")), QStringLiteral("Quay Side"));
    }

    // The caller ID card shows on the POS settings, under the cloud
    // kitchen's, while the outlet has the add-on.
    void settingsListsCallerIdWhileTheAddOnIsOn_data()
    {
        QTest::addColumn<bool>("addOn");
        QTest::newRow("add-on on") << true;
        QTest::newRow("add-on off") << false;
    }
    void settingsListsCallerIdWhileTheAddOnIsOn()
    {
        QFETCH(bool, addOn);
        auto* state = ServiceRegistry::instance().put(new AppStateController);
        AppStateServices services;
        services.fetchFeatureFlags = [addOn]() -> QCoro::Task<AppStateServices::Flags> {
            AppStateServices::Flags flags;
            flags.values.insert(QStringLiteral("caller_id"), addOn);
            co_return flags;
        };
        services.orderMqttRegistered = [] { return false; };
        state->setServices(services);
        QCoro::waitFor(state->loadFeatureFlags());
        navigator->push(QStringLiteral("/home"));
        QVERIFY(navigator->push(QStringLiteral("/settings")));
        QTRY_COMPARE(screens().size(), 2);
        QVERIFY(ServiceRegistry::instance().find<SettingsShellController>());
        harness->settle();
        openSettingsEntry(QStringLiteral("POS Settings"));
        QTRY_VERIFY(isScreen(settingsPage(), "PosSettingsScreen"));
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("cloudKitchenCard")));
        if (!addOn) {
            QVERIFY(!harness->findInWindow(QStringLiteral("callerIdCard"))->isVisible());
            return;
        }
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("callerIdCard"))
            && harness->findInWindow(QStringLiteral("callerIdCard"))->isVisible());
        harness->settle();
        harness->grabAndKeep(QStringLiteral("settings-caller-id"));
    }

    // A customer's detail page and the dues screen each get their own
    // controller, which leaves with the page.
    void customerScreensAreScopedToTheirRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("controllerType");
        QTest::newRow("detail") << "/customer-detail"
                                << "CustomerDetailController";
        QTest::newRow("dues") << "/customer-dues"
                              << "CustomerDuesController";
    }
    void customerScreensAreScopedToTheirRoute()
    {
        QFETCH(QString, route);
        QFETCH(QString, controllerType);
        navigator->push(QStringLiteral("/menu"));
        QVERIFY(navigator->push(route, QVariantMap { { "customerId", 311 } }));
        QTRY_COMPARE(screens().size(), 2);
        auto* controller = qvariant_cast<QObject*>(screens().last()->property("controller"));
        QVERIFY(controller);
        QCOMPARE(QString::fromLatin1(controller->metaObject()->className()), controllerType);
        harness->settle();
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<CustomerDuesController>());
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<CustomerDetailController>(
            QStringLiteral("customer:311")));
    }

    // The plans screen gets its controller, which leaves with the page.
    void productionPlansAreScopedToTheirRoute()
    {
        navigator->push(QStringLiteral("/menu"));
        QVERIFY(navigator->push(QStringLiteral("/production-plans")));
        QTRY_COMPARE(screens().size(), 2);
        auto* controller = qvariant_cast<QObject*>(screens().last()->property("controller"));
        QVERIFY(controller);
        QCOMPARE(QString::fromLatin1(controller->metaObject()->className()),
            QStringLiteral("ProductionPlanController"));
        QVERIFY(ServiceRegistry::instance().isRegistered<ProductionPlanController>());
        harness->settle();
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<ProductionPlanController>());
    }

    // The label printing screen over its own controller, gone with the route.
    void labelPrintingOpensItsScreen()
    {
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/label-printing"));
        QTRY_COMPARE(screens().size(), 2);
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("labelPrintingScreen")));
        QVERIFY(ServiceRegistry::instance().isRegistered<labelprint::LabelPrintingController>());
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(
            !ServiceRegistry::instance().isRegistered<labelprint::LabelPrintingController>());
    }

    void informationPagesOpenAlone_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("device") << "/device-information"
                                << "deviceInformationScreen"
                                << "Device ID"
                                << "12";
        QTest::newRow("branch") << "/branch-information"
                                << "branchInformationScreen"
                                << "Branch Name"
                                << "Harbour St";
    }
    // Each page on its own, without the app bar, over a controller that
    // goes with the route; the next visit loads afresh.
    void informationPagesOpenAlone()
    {
        QFETCH(QString, route);
        QFETCH(QString, screenName);
        QFETCH(QString, label);
        QFETCH(QString, value);
        StoreInfoManager::saveStoreInfo({ { "branchId", 1 }, { "branchName", "Harbour St" },
            { "device", QJsonObject { { "id", 12 }, { "type", "pos" } } } });
        const auto shownValue = [this, &label]() {
            QQuickItem* item = harness->findInWindow(QStringLiteral("infoValue:") + label);
            return item ? item->property("text").toString() : QString();
        };
        navigator->push(QStringLiteral("/menu"));
        navigator->push(route);
        QTRY_COMPARE(screens().size(), 2);
        QQuickItem* screen = screens().last();
        QCOMPARE(screen->objectName(), screenName);
        QQuickItem* page = screen->parentItem()->parentItem();
        QVERIFY(!page->findChild<QQuickItem*>(QStringLiteral("routeChrome"))
                     ->property("active")
                     .toBool());
        QTRY_COMPARE(shownValue(), value);
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        // The route's scope goes once its page has left: wait for both.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<DeviceInfoController>()
            && !ServiceRegistry::instance().isRegistered<BranchInfoController>());

        StoreInfoManager::saveStoreInfo({ { "branchId", 1 }, { "branchName", "Quay Side" },
            { "device", QJsonObject { { "id", 13 }, { "type", "pos" } } } });
        navigator->push(route);
        QTRY_COMPARE(screens().size(), 2);
        QTRY_COMPARE(shownValue(),
            route == QLatin1String("/device-information") ? QStringLiteral("13")
                                                          : QStringLiteral("Quay Side"));
    }

    // The stand-in screen, loaded as the route table would open it, so it
    // stays tested once no route uses it.
    void placeholderNamesItsScreen()
    {
        const RouteScreen standIn = AppRoutes::placeholder(QStringLiteral("PrinterSettingsScreen"));
        QmlScreenHarness own;
        QVERIFY2(own.load(QUrl(standIn.url), standIn.properties(QVariant())),
            qPrintable(own.warningReport()));
        own.settle();
        auto* title = own.find(QStringLiteral("placeholderTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Printer Settings"));
        const QImage shot = own.grab();
        shot.save(QDir::temp().filePath(QStringLiteral("brelvo_placeholder.png")));
    }

    // The banner page stands alone over the registered banner settings:
    // no title bar; going back returns to where it was opened from.
    void bannerSettingsStandsAlone()
    {
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/banner-settings"));
        QTRY_COMPARE(screens().size(), 2);
        harness->settle();
        QQuickItem* page = screens().last();
        QCOMPARE(page->objectName(), QStringLiteral("bannerSettings"));
        QVERIFY(harness->findInWindow(QStringLiteral("applyChanges")));
        QVERIFY(!page->findChild<QObject*>(QStringLiteral("appBar")));
        QCOMPARE(qvariant_cast<SettingsController*>(page->property("controller"))->bannerType(),
            QStringLiteral("slideshow"));
        QVERIFY(saveScreenGrab(
            *harness, QStringLiteral("settings"), QStringLiteral("banner_settings_route")));
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
    }
};

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
