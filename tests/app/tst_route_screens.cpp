/*
 * Pushes routes through the application root's navigator and checks what lands on the stack: the
 * screen that loads, the controller it is bound to and what remains in the service registry once
 * the route has closed. A typical test prepares the registry or a fake back office, pushes a
 * route, waits for the screen count, compares the screen's controller with the registered one,
 * then pops or replaces and waits for the deletion. Navigator, harness and stack are inherited
 * from RoutesRig, and ServiceRegistry is shared state. History is compared straight after a call,
 * while screens and deletions are waited for, because they finish later in the event loop.
 */
#include "ApiService.h"
#include "AppNavigator.h"
#include "LabelPrintingController.h"
#include "AppRootWiring.h"
#include "AppRoutes.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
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

// The screens the items, dashboard, settings, customer and information
// routes open over the application root's stack, and the dashboard guard.
class TestRouteScreens : public RoutesRig {
    Q_OBJECT

private slots:
    // The items screens come with a controller the route registers and
    // deletes when it closes.
    void itemsRoutesOpenTheirScreens()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new AuthController);
        navigator->push(QStringLiteral("/orders"));
        QVERIFY(navigator->push(QStringLiteral("/items-list")));
        QTRY_COMPARE(screens().size(), 2);
        // A QPointer turns null when its object is deleted, so the wait further down proves the
        // deletion itself and not just that the registry let go of the entry.
        QPointer<ItemsController> items = registry.find<ItemsController>();
        QVERIFY(items);
        // Comparing pointers shows that the screen works on the registered instance and not on a
        // second one of the same type.
        QCOMPARE(qvariant_cast<ItemsController*>(screens().last()->property("controller")),
            items.data());
        // No local store registered here: the screen says so.
        QCOMPARE(items->errorMessage(), QStringLiteral("Database not available."));
        // The replacement changes the top entry and leaves "/orders" below it, so the screen count
        // is 2 before and after. The wait for the deletion comes first because the count alone
        // would already pass with the old screen still on top.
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
        QVERIFY(serve(fake));
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        login({ permission("dashboard") });
        QVERIFY(navigator->push(QStringLiteral("/dashboard")));
        QTRY_COMPARE(screens().size(), 1);
        // Held as QPointers because both controllers are watched past the point where their routes
        // close; a raw pointer could not be asked whether its object still lives.
        QPointer<DashboardController> dashboard = registry.find<DashboardController>();
        QVERIFY(dashboard);
        QCOMPARE(qvariant_cast<DashboardController*>(screens().last()->property("controller")),
            dashboard.data());
        QPointer<PopularItemsController> popular = registry.find<PopularItemsController>();
        QCOMPARE(
            qvariant_cast<PopularItemsController*>(screens().last()->property("popularController")),
            popular.data());
        // The outlet's figures, the platforms and the popular items load separately, each with its
        // own flag. The sizes below are stable once the three flags are down; read earlier, they
        // could still be those of an empty start.
        QTRY_VERIFY(
            !dashboard->isLoading() && !dashboard->isLoadingAggregators() && !popular->isLoading());
        QCOMPARE(dashboard->orderData().size(), 24); // today, hour by hour
        QCOMPARE(dashboard->salesData().size(), 24);
        QVERIFY(dashboard->totalOrders() > 0);
        QCOMPARE(dashboard->aggregatorOrders().aggregators.size(), 2);
        QCOMPARE(popular->popularItems().size(), 5);
        QCOMPARE(popular->featuredItems().size(), 5);
        harness->settle();
        // An unset variable falls back to the temporary directory. With BRELVO_BINARY_DIR at
        // /build the picture lands in /build/screens/till/app_dashboard.png. The folder is made
        // first because saving an image does not create it, and the result of the save is no
        // condition of the test.
        const QString dir = qEnvironmentVariable("BRELVO_BINARY_DIR", QDir::tempPath())
            + QStringLiteral("/screens/till");
        QDir().mkpath(dir);
        harness->grab().save(dir + QStringLiteral("/app_dashboard.png"));
        // Both calls are coroutines, run to their end one after the other. Fetching after the
        // toggle makes the check below cover what the outlet answers, not just a flag changed
        // locally.
        QCoro::waitFor(dashboard->toggleStoreOnline());
        QCoro::waitFor(dashboard->fetchAggregatorOrders());
        QVERIFY(!dashboard->isStoreOnline()); // the outlet remembers

        // At this point two routes use the popular items controller. The items screen has to get
        // the instance the dashboard already registered, otherwise the panel and the screen would
        // show separate lists.
        QVERIFY(navigator->push(QStringLiteral("/items")));
        QTRY_COMPARE(screens().size(), 2);
        QCOMPARE(qvariant_cast<PopularItemsController*>(screens().last()->property("controller")),
            popular.data());
        // Closes the dashboard and the items route together, so the shared controller loses both
        // of its users and may go too.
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
    // A who of 0 matches no branch, so the push meets a registry in which this test put no session
    // controller, and the guard answers with "/login". Once a controller is there, a missing user
    // and a missing permission both end on "/menu". The route is compared without waiting: the
    // guard decides during the push.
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
        // The check admits "/login" alone, so the push of "/menu" is refused. The history then
        // holds just "/login", which shows that a refused route leaves no entry behind to go back
        // to.
        navigator->setAccessCheck([](const QString& route) { return route == "/login"; });
        navigator->push(QStringLiteral("/menu"));
        QCOMPARE(navigator->history(), QStringList({ "/login" }));
    }

    void followsTheSessionsNavigation()
    {
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        // From here on the navigator carries out the navigation requests of the session
        // controller. Requests made before this call would have no one to act on them.
        navigator->follow(auth);
        navigator->push(QStringLiteral("/menu"));
        navigator->push(QStringLiteral("/order-details"));
        // Without the third argument a request replaces the top entry: "/menu", "/order-details"
        // becomes "/menu", "/customers". With true it clears the whole history, so "/reports" is
        // left alone. The empty braces in that later call stand for no route arguments.
        auth->requestNavigation(QStringLiteral("/customers"));
        QCOMPARE(navigator->history(), QStringList({ "/menu", "/customers" }));
        auth->requestNavigation(QStringLiteral("/reports"), {}, true);
        QCOMPARE(navigator->history(), QStringList({ "/reports" }));
    }

    // "/settings" shows the settings shell on "Appearance"; a tap opens an
    // entry's page beside the sidebar with its controller, scoped to the route.
    QQuickItem* settingsPage()
    {
        // The shell shows its pages through a loader, whose item is the page on display. The
        // result is null while the loader is not in the window or holds nothing, so callers poll
        // it through isScreen. It must be asked for again after each page change. Qt Test does not
        // run this slot as a test because it returns a value.
        auto* loader = harness->findInWindow(QStringLiteral("settingsPage"));
        return loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
    }
    // Types defined in QML carry a generated suffix in their class name, as in
    // SupportScreen_QMLTYPE_12, so the name is compared by its beginning. A null item gives false
    // and not a crash, which lets the waiting macros call this while a page is still loading.
    static bool isScreen(QQuickItem* item, const char* type)
    {
        return item
            && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(type));
    }
    // Taps the sidebar row with the given title. The checks in here return from this helper and
    // not from the test that called it, so after a failure the caller carries on to its next
    // check. The parameter keeps Qt Test from running the helper as a test of its own.
    void openSettingsEntry(const QString& title)
    {
        // The stack takes no taps while a route's transition runs, and on a
        // slow build (sanitizers) it can still run once the page is shown.
        QTRY_VERIFY_WITH_TIMEOUT(!stack()->property("busy").toBool(), 30000);
        // Rows are named by their title, so "Data Sync" is looked up as "settingsEntry:Data Sync";
        // the title has to match the sidebar's text exactly.
        QQuickItem* row = harness->findInWindow(QStringLiteral("settingsEntry:") + title);
        QVERIFY2(row, qPrintable(title));
        // The click wants window coordinates while the row knows its own, so its centre is mapped
        // to the scene. A row of 200 by 40 at scene position (0, 120) is clicked at (100, 140).
        QTest::mouseClick(harness->window(), Qt::LeftButton, {},
            row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    }
    void settingsOpensItsEntries_data()
    {
        // An empty controllerType marks a page that is checked for its screen alone; the test then
        // skips the look at its controller property.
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
        // Gives the stack a route below the settings. The history at the end, "/home" and "/menu",
        // can then tell a replaced settings entry from a popped one, which would leave "/home"
        // alone.
        navigator->push(QStringLiteral("/home"));
        QVERIFY(navigator->push(QStringLiteral("/settings")));
        QTRY_COMPARE(screens().size(), 2);
        // A page's first load can take seconds on a slow build (sanitizers).
        QTRY_VERIFY_WITH_TIMEOUT(isScreen(settingsPage(), "AppearanceSettingsScreen"), 30000);
        harness->settle();
        openSettingsEntry(entry);
        QTRY_VERIFY_WITH_TIMEOUT(isScreen(settingsPage(), screen.toLatin1().constData()), 30000);
        if (!controllerType.isEmpty()) {
            // The rows have different controller types, so the property is read as a plain QObject
            // and told apart by its class name. Unlike the QML screens, C++ classes report their
            // exact name, so here the whole string is compared.
            auto* controller = qvariant_cast<QObject*>(settingsPage()->property("controller"));
            QVERIFY(controller);
            QCOMPARE(QString::fromLatin1(controller->metaObject()->className()), controllerType);
        }
        harness->settle();
        // The title becomes part of the picture's name: "POS Settings" gives
        // settings_entry_pos_settings. QString::replace edits in place, so it works on a copy;
        // entry itself is compared again just below.
        QVERIFY(saveScreenGrab(*harness, QStringLiteral("settings"),
            QStringLiteral("settings_entry_") + QString(entry).replace(' ', '_').toLower()));
        if (entry == QLatin1String("POS Settings")) {
            // Its Category Layout button opens the layout page beside the
            // sidebar; its Back or Save brings the POS settings back.
            QQuickItem* pos = settingsPage();
            // The page is a QML type without a C++ header, so its signal is emitted by name. The
            // call returns false when the page has no such member, so a renamed signal fails here
            // and not in the wait that follows.
            QVERIFY(QMetaObject::invokeMethod(pos, "categoryLayoutRequested"));
            QTRY_VERIFY(isScreen(settingsPage(), "CategoryLayoutScreen"));
            // Asks for the page anew because the loader now holds the layout page. The pointer
            // taken for the POS settings may already be dangling and must not be used from here
            // on.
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
        // The shell's controller is there in each row, so its leaving is a real change. The data
        // sync controller belongs to one row's page; for the others this second wait holds at
        // once.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<SettingsShellController>());
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<DataSyncController>());
    }

    // A new user reaches Settings from the drawer on any screen, or with the
    // Settings PIN after a double tap on "/home"; either way the shell opens
    // on "Appearance" and its back button leads to "/menu".
    void settingsIsReachedFromTheDrawerAndThePin_data()
    {
        // The flag chooses both the starting route and the way in: the drawer is tried from
        // "/orders", the PIN from "/home".
        QTest::addColumn<bool>("drawer");
        QTest::newRow("drawer on the orders") << true;
        QTest::newRow("pin on the home screen") << false;
    }
    void settingsIsReachedFromTheDrawerAndThePin()
    {
        QFETCH(bool, drawer);
        ServiceRegistry::instance().put(new ThemeController(ThemeController::Light));
        auto* pin = ServiceRegistry::instance().put(new PinEntryController(QStringLiteral("1234")));
        // The PIN controller does not open routes itself; it asks for navigation and the navigator
        // follows it. Without this line the right PIN would leave the history as it was.
        navigator->follow(pin);
        // The drawer's controller is used without its panel: it gets the navigator directly and
        // its entries are activated by index.
        DrawerController menu;
        menu.setNavigator(navigator);
        const QString from = drawer ? QStringLiteral("/orders") : QStringLiteral("/home");
        navigator->push(from);
        QTRY_COMPARE(screens().size(), 1);
        if (drawer) {
            const QVariantList entries = menu.entries();
            // The entry is found by its label, so the test does not depend on its place in the
            // menu. The index stays -1 when no label matches, and the check after the loop stops
            // the test before that value could reach activate.
            int settings = -1;
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).toMap().value("label").toString() == QLatin1String("Settings"))
                    settings = i;
            QVERIFY(settings >= 0);
            menu.activate(settings);
        } else {
            // Fills the four places in turn: index 0 gets "1", index 3 gets "4", together the PIN
            // 1234 given to the controller above. The check is asked for after the last digit,
            // since a shorter entry could not match.
            for (int i = 0; i < 4; ++i)
                pin->onPinDigitChanged(i, QString::number(i + 1));
            pin->checkPin();
        }
        QCOMPARE(navigator->history(), QStringList({ from, "/settings" }));
        QTRY_VERIFY(isScreen(settingsPage(), "AppearanceSettingsScreen"));
        // Calls the shell controller's goBack by name, without the button. The settings entry is
        // replaced by "/menu", so the route the user came from stays below it.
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
        // Reads the value shown beside a label. It gives an empty string while the page has not
        // built that item, so it can be polled without a null check at each use.
        const auto shownValue = [this](const QString& label) {
            QQuickItem* item = harness->findInWindow(QStringLiteral("infoValue:") + label);
            return item ? item->property("text").toString() : QString();
        };
        // Writes device and branch together, so each call changes what both pages would load. A
        // page still showing the old value has therefore kept its first load.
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
        // A plain comparison after settling, on purpose: a waiting one would pass at the first
        // sight of "12" and miss a reload that turns it into "13" a moment later.
        QCOMPARE(shownValue(QStringLiteral("Device ID")), QStringLiteral("12"));

        QVERIFY(QMetaObject::invokeMethod(registry.find<SettingsShellController>(), "goBack"));
        QCOMPARE(navigator->history(), QStringList({ "/orders", "/menu" }));
        // Both controllers have to be out before the settings open again. The new visit could
        // otherwise find the old ones, which still hold device 12 and "Harbour St".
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
        // The order matters: the state is registered, given its services and has loaded its flags
        // before the settings open, so the page finds the add-on's value when it is built.
        auto* state = ServiceRegistry::instance().put(new AppStateController);
        AppStateServices services;
        // Stands in for the request to the back office. It answers with a single flag,
        // "caller_id", taken from the row, and being a coroutine it can be awaited by
        // loadFeatureFlags like a real fetch.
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
        // The cloud kitchen's card is expected in both rows, so waiting for it shows that the page
        // is built. The caller ID card can then be judged: with the add-on off it exists but is
        // hidden, which is why visibility is checked and not absence.
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("cloudKitchenCard")));
        if (!addOn) {
            QVERIFY(!harness->findInWindow(QStringLiteral("callerIdCard"))->isVisible());
            return;
        }
        // The lookup is tested for null before visibility is read, as the condition is evaluated
        // again and again while the page may still be loading.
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
        // Both routes get the same arguments. The id also becomes part of the name the detail
        // controller is registered under: 311 gives "customer:311", used in the check after the
        // pop.
        QVERIFY(navigator->push(route, QVariantMap { { "customerId", 311 } }));
        QTRY_COMPARE(screens().size(), 2);
        auto* controller = qvariant_cast<QObject*>(screens().last()->property("controller"));
        QVERIFY(controller);
        QCOMPARE(QString::fromLatin1(controller->metaObject()->className()), controllerType);
        harness->settle();
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        // Both types are checked in both rows; the one whose page was not opened passes at once.
        // The detail controller is registered under a tag, so it must be asked for with that tag:
        // a lookup without it would pass whether the controller had gone or not.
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
        // Checked while the page is open, so that the absence after the pop is a real change and
        // could not come from a controller that was never registered.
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
        // Two screens on the stack say nothing about which one is on top, so the screen is also
        // looked up by its object name.
        QTRY_VERIFY(harness->findInWindow(QStringLiteral("labelPrintingScreen")));
        QVERIFY(ServiceRegistry::instance().isRegistered<labelprint::LabelPrintingController>());
        navigator->pop();
        QTRY_COMPARE(screens().size(), 1);
        QTRY_VERIFY(
            !ServiceRegistry::instance().isRegistered<labelprint::LabelPrintingController>());
    }

    // Each row names a label on its page and the value expected beside it, both fed from the same
    // store info: the device page shows the id 12, the branch page the name.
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
        // Saved before the route is pushed, because the page reads the store info when it opens
        // and the test does not ask it to reload.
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
        // Two levels up from the screen is the route's page, which also holds the app bar's
        // "routeChrome". That item exists even when no bar is shown, so its active property is
        // checked and not its absence.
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
        // The table's entry is a url plus a function that turns route arguments into the screen's
        // properties. An invalid QVariant stands for a route opened without arguments.
        const RouteScreen standIn = AppRoutes::placeholder(QStringLiteral("PrinterSettingsScreen"));
        // A harness of its own loads the screen directly, so neither the navigator nor the root's
        // stack takes part.
        QmlScreenHarness own;
        QVERIFY2(own.load(QUrl(standIn.url), standIn.properties(QVariant())),
            qPrintable(own.warningReport()));
        own.settle();
        auto* title = own.find(QStringLiteral("placeholderTitle"));
        QVERIFY(title);
        // The title is made from the screen's type name: "PrinterSettingsScreen" loses its ending
        // and is split at the capital, which gives "Printer Settings".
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
        // The button shows that the page's content is there, so the missing app bar in the next
        // check cannot be put down to an empty page.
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

// Supplies main for this test program. The moc file is included after the class because the class
// is defined in a .cpp file, and the generated code needs its full definition.
QTEST_MAIN(TestRouteScreens)
#include "tst_route_screens.moc"
