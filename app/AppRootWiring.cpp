/*
 * Joins the application root to the services held in the registry. install() fills in the splash
 * prefetch, registers the navigator, builds the root controller as the navigator's child and
 * passes application state, window visibility, close and quit events on to it. showSplash() opens
 * the first page from the same splash services, so it comes after install(). Most callbacks look
 * their service up when they are called instead of keeping a pointer, which lets a service be
 * absent or be registered later. The live feeds start through the staff session, which is handed
 * startFeedsAfterLogin() as one of its services.
 */
#include "AppRootWiring.h"
#include "AppointmentsController.h"

#include "DiningSectionsController.h"
#include "AlertSound.h"
#include "AppNavigator.h"
#include "DatabaseService.h"
#include "FeedSettings.h"
#include "PosSettingsWiring.h"
#include "OrdersController.h"
#include "Preferences.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "AppRootController.h"
#include "AuthController.h"
#include "AutoUpdateService.h"
#include "CheckoutWiring.h"
#include "LowStockAttention.h"
#include "MqttService.h" // OrderMqttHandler's inline reader needs it whole
#include "OrderFeedStartup.h"
#include "OutletRelayWiring.h"
#include "PinEntryController.h"
#include "PlatformUpdater.h"
#include "ServiceRegistry.h"
#include "SplashController.h"
#include "StartupHooks.h"
#include "SyncService.h"
#include "TablesRoutes.h"
#include "TillClockOut.h"
#include "UpdaterHost.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The pre-order dialogs over the application root.
Q_IMPORT_QML_PLUGIN(Brelvo_PreOrdersPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_UpdaterPlugin)

namespace {

// Packs what the feeds need into callbacks. When a service is not registered, an entry answers
// with an empty value or an error result, throws, or does nothing, so a change to one has to keep
// the form its caller expects.
OrderFeedServices feedServices()
{
    OrderFeedServices services;
    // Tells three cases apart: nullopt without an AuthController, a FeedUser left at its defaults
    // when nobody is signed in, and a filled one otherwise. A user without a branch gets branch 0.
    services.currentUser = []() -> std::optional<FeedUser> {
        auto* auth = registry().find<AuthController>();
        if (!auth)
            return std::nullopt;
        FeedUser user;
        if (const auto& u = auth->user()) {
            user.exists = true;
            user.name = u->name;
            user.branchId = u->branchId.value_or(0);
        }
        return user;
    };
    services.orderHooks.fetchOrders = [] {
        if (auto* orders = registry().find<OrdersController>())
            orders->fetchOrders(); // runs on
    };
    // The lambda captures nothing and takes the order by value, so the coroutine's own frame holds
    // the order while it is suspended.
    services.orderHooks.printKot = [](QVariantMap order) -> QCoro::Task<PrintJobResult> {
        auto* printers = registry().find<PrinterManager>();
        if (!printers)
            co_return PrintJobResult::error(PrintJobType::kot, QStringLiteral("No printer configured"));
        auto task = printers->printKOT(std::move(order));
        co_return co_await std::move(task);
    };
    services.orderHooks.database = [] { return registry().find<DatabaseService>(); };
    // Without a printer manager the list holds one error entry; an empty list would show no
    // failure to a caller going through the results.
    services.orderHooks.printKotsByKitchen = [](QVariantMap order) -> QCoro::Task<QList<PrintJobResult>> {
        auto* printers = registry().find<PrinterManager>();
        if (!printers)
            co_return QList<PrintJobResult> { PrintJobResult::error(
                PrintJobType::kot, QStringLiteral("No printer configured")) };
        auto task = printers->printKOTsByKitchen(std::move(order));
        co_return co_await std::move(task);
    };
    // The task carries no result, so the absence of a provider can be reported only by an
    // exception, which reaches whoever awaits the task.
    services.orderHooks.printBill = [](QVariantMap order) -> QCoro::Task<> {
        auto* provider = registry().find<PrinterProvider>();
        if (!provider)
            throw std::runtime_error("No printer configured");
        auto task = provider->printOrderReceipt(std::move(order), false);
        co_await std::move(task);
    };
    services.orderHooks.staff = [] {
        FeedStaff staff;
        if (auto* auth = registry().find<AuthController>()) {
            staff.authToken = auth->authToken();
            staff.userName = auth->userName();
            if (const auto& user = auth->user())
                staff.userId = user->id;
        }
        return staff;
    };
    services.orderHooks.reloadBookings = [] {
        if (auto* bookings = registry().find<AppointmentsController>())
            bookings->reload();
    };
    services.orderHooks.syncItemStocks = [] {
        if (auto* sync = registry().find<SyncService>())
            sync->syncItemStocks(); // runs on
    };
    // The route check keeps a second bookings page from being pushed when one is already showing.
    services.orderHooks.openBookings = [] {
        auto* navigator = registry().find<AppNavigator>();
        if (navigator && navigator->currentRoute() != QLatin1String("/appointments"))
            navigator->push(QStringLiteral("/appointments"));
    };
    services.settings = PosSettingsWiring::feedSettings();
    services.sound = std::make_shared<QtAlertSound>();
    // Copies the two members at this point, so both must be set above. Capturing services itself
    // would refer to a local that ends with this function.
    services.startOutletRelay = [sound = services.sound, settings = services.settings] {
        startOutletRelay(sound, settings);
    };
    services.refreshTables = [] {
        if (auto* sections = registry().find<DiningSectionsController>())
            sections->fetchAllSectionTables(); // runs on
    };
    return services;
}

// The splash screen's menu prefetch through the registered sync engine.
void wireSplashPrefetch(SplashServices& services)
{
    // True needs both a registered sync engine and a fetch function set in it; both are looked at
    // on each call.
    services.categoriesFetchWired = [] {
        auto* sync = registry().find<SyncService>();
        return sync && bool(sync->fetchCategoriesFromApi);
    };
    services.productsFetchWired = [] {
        auto* sync = registry().find<SyncService>();
        return sync && bool(sync->fetchProductsFromApi);
    };
    // Without a sync engine at this moment prefetchMenu is left as it was, and registering one
    // later does not add it. The two checks above are set either way.
    if (!registry().isRegistered<SyncService>())
        return;
    services.prefetchMenu = [](int attempts, std::function<void(const QString&)> progress)
        -> QCoro::Task<MenuPrefetchResult> {
        // The engine was registered when the wiring ran, but the splash calls this later, so it is
        // looked up again.
        auto* sync = registry().find<SyncService>();
        if (!sync)
            throw std::runtime_error("SyncService is gone");
        auto task = sync->prefetchMenuDataWithRetry(attempts, std::move(progress));
        const PrefetchResult r = co_await std::move(task);
        co_return MenuPrefetchResult { r.success, r.categories, r.products, r.offers,
            r.error.value_or(QString()) };
    };
}

// Translates Qt's states into the names handleLifecycle() takes. The fifth name, "detached", has
// no Qt state here and is sent on aboutToQuit. The last return covers a value outside the four
// cases.
QString lifecycleName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("paused");
    }
    return QStringLiteral("inactive");
}
}

// Builds a new set of feed services at each call, so the settings and the sound are made anew too.
void AppRootWiring::startFeedsAfterLogin()
{
    initializeOrderMqttHandler(feedServices());
}

AppNavigator* AppRootWiring::registerNavigator()
{
    auto* navigator = registry().put(
        new AppNavigator, { .permanent = true, .qmlName = QStringLiteral("appNavigator") });
    // Looks the session up at each check. With no AuthController registered every route may open.
    navigator->setAccessCheck([](const QString& route) {
        auto* auth = registry().find<AuthController>();
        return !auth || auth->mayOpenRoute(route);
    });
    // The AuthController has to be registered by now; otherwise the navigator does not follow the
    // session and the session never gets these services, the feeds' start among them.
    if (auto* auth = registry().find<AuthController>()) {
        navigator->follow(auth);
        AuthSessionServices services;
        services.initializeOrderMqttHandler = &startFeedsAfterLogin;
        services.fetchDiningSections = [] {
            DiningSectionsController::ensureRegistered().fetchDiningSections(); // runs on
        };
        // Both helpers work on the bundle before it is moved into the session; after the move,
        // additions would no longer reach it.
        CheckoutWiring::wireCartSession(services);
        TillClockOut::fill(services);
        auth->setServices(std::move(services));
    }
    if (auto* pin = registry().find<PinEntryController>())
        navigator->follow(pin);
    TablesRoutes::registerCartNavigator();
    // An expired session seen by the floor's loads goes to the login.
    QObject::connect(&DiningSectionsController::ensureRegistered(),
        &DiningSectionsController::navigationRequested, navigator,
        [navigator](const QString& route) { navigator->replaceAll(route); });
    return navigator;
}

// The navigator comes before the root controller, because it is the controller's parent and the
// currentRoute callback holds a plain pointer to it.
AppRootController* AppRootWiring::install(QQuickWindow* window, StartupHooks& hooks)
{
    // routeServices() gives a reference to a shared object. Changing it here reaches the splash
    // controllers built from it afterwards.
    wireSplashPrefetch(SplashController::routeServices());
    LowStockAttention::registerOnce();
    AppNavigator* navigator = registerNavigator();
    AppRootServices services = AppRootController::defaultServices();
    services.checkForUpdate = [] { return PlatformUpdater::instance().checkAndShowUpdateDialog(); };
    UpdaterHost::instance().setService(&AutoUpdateService::instance());
    services.currentRoute = [navigator] { return navigator->currentRoute(); };
    services.firstConnectedPrinterName = hooks.firstConnectedPrinterName;
    auto* root = new AppRootController(std::move(services), navigator);
    root->start();
    hooks.onWindowClose = [root] { return root->closeWindow(); };
    // The returned task is not waited for. With root as the context object, the connection ends
    // when root is deleted.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, root,
        [root](Qt::ApplicationState state) { root->handleLifecycle(lifecycleName(state)); });
    // Without a window only the visibility reports are left out; the application state and quit
    // connections are made all the same.
    if (window) {
        // A minimised window is hidden for the lifecycle.
        QObject::connect(window, &QWindow::visibilityChanged, root,
            [root, last = QWindow::Visibility(window->visibility())](
                QWindow::Visibility v) mutable {
                const bool hiddenNow = v == QWindow::Minimized || v == QWindow::Hidden;
                const bool hiddenBefore = last == QWindow::Minimized || last == QWindow::Hidden;
                // Updated on each change, also when nothing is sent, so the next comparison starts
                // from the real previous state.
                last = v;
                // Only crossing between hidden and shown is reported. Windowed to Minimized sends
                // "hidden", Minimized to Hidden sends nothing, Hidden to FullScreen sends
                // "resumed", and Windowed to Maximized sends nothing.
                if (hiddenNow != hiddenBefore)
                    root->handleLifecycle(
                        hiddenNow ? QStringLiteral("hidden") : QStringLiteral("resumed"));
            });
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, root,
        [root] { root->handleLifecycle(QStringLiteral("detached")); });
    return root;
}

// Sets the page directly as home instead of opening the "/splash" row of the route table, with a
// controller of its own owned under the navigator's session.
void AppRootWiring::showSplash(AppNavigator* navigator)
{
    auto* splash = new SplashController(SplashController::routeServices(), navigator, navigator);
    navigator->showHome(QStringLiteral("qrc:/Brelvo/App/qml/SplashScreen.qml"),
        { { QStringLiteral("controller"), QVariant::fromValue(splash) } });
}
