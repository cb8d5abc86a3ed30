/*
 * Builds the terminal's services and controllers at start-up and puts them in the shared registry.
 * The set-up coroutine goes from configuration and preferences through the core services and the
 * API client to a table of registrations, run row by row, and ends with the app bar and login
 * hooks. The order matters, because some rows find earlier services while they are being built.
 * Callbacks that need a service from a later row look it up when they run. Each return of the
 * internet starts the write-behind flushes side by side, while the connectivity controller gets
 * its own set of restore hooks.
 */
#include "CompositionRoot.h"

#include "ApiService.h"
#include "AppBarSeats.h"
#include "AppConfig.h"
#include "AppLogger.h"
#include "AppPaths.h"
#include "AppStateController.h"
#include "HomeController.h"
#include "InventoryWiring.h"
#include "AuthController.h"
#include "BarcodeWiring.h"
#include "CartController.h"
#include "CartPeers.h"
#include "CheckoutWiring.h"
#include "CustomersWiring.h"
#include "ConnectivityController.h"
#include "ConnectivityService.h"
#include "DatabaseService.h"
#include "DeviceController.h"
#include "DiningSectionsController.h"
#include "EnvironmentConfig.h"
#include "LocalOrderService.h"
#include "LogUploaderService.h"
#include "LoginController.h"
#include "MarketingConsentService.h"
#include "MenuWiring.h"
#include "MqttService.h"
#include "PosSettingsWiring.h"
#include "BannerSettingsWiring.h"
#include "NetworkConnectivityService.h"
#include "OffersController.h"
#include "OffersForCart.h"
#include "OrderApprovalController.h"
#include "OrdersController.h"
#include "PendingAddressQueue.h"
#include "PendingCustomerUpdateQueue.h"
#include "PendingItemStatusQueue.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PaymentController.h"
#include "PreOrderController.h"
#include "PinEntryController.h"
#include "Preferences.h"
#include "ScaleController.h"
#include "SecureAppStorage.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "FlushedAddressIds.h"
#include "SpecialGroupsService.h"
#include "StoreInfoManager.h"
#include "SyncService.h"
#include "TableInfoService.h"
#include "TableService.h"
#include "TillController.h"
#include "AppLifecycleService.h"

#include <QPointer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Makes the registration step for a class that needs no constructor arguments and no registry
// options. The object is created when the step runs, not when the table is built.
template <class T> std::function<void(Preferences&)> plain()
{
    return [](Preferences&) { registry().put<T>(new T); };
}

// Runs a flush on its own; its failure is printed and the others go on.
QCoro::Task<> runDetached(QString what, std::function<QCoro::Task<>()> flush)
{
    // Both parameters are taken by value, so the frame keeps the function alive after the caller's
    // list is gone. The caller drops the returned task; a QCoro task starts at once and carries on
    // without it, so an exception not caught here would reach nobody.
    try {
        co_await flush();
    } catch (const std::exception& e) {
        AppLogger::logError(QString::fromUtf8(e.what()), {}, what);
    }
}

// The reload waits for the flush, so the fetched list can already reflect the changes just sent.
// If the flush throws, the reload is skipped and runDetached() logs the failure. flushPreOrders
// must be set; runReconnectionFlushes() picks this coroutine only when it is.
QCoro::Task<> flushPreOrdersThenReload()
{
    const WriteBehindQueues& queues = WriteBehindQueues::shared();
    co_await queues.flushPreOrders();
    if (queues.fetchPreOrders)
        co_await queues.fetchPreOrders();
}

// What the connectivity controller reaches on each return of the internet,
// looked up then.
ConnectivityRestoreHooks connectivityRestoreHooks()
{
    // A hook stays empty when its service is not registered at this moment. Those that are set
    // look the service up again when run, because it may have gone in between.
    ConnectivityRestoreHooks hooks;
    if (registry().isRegistered<NetworkConnectivityService>()) {
        hooks.recheckNow = [] {
            auto* network = registry().find<NetworkConnectivityService>();
            if (!network)
                return false;
            network->recheckNow(); // not waited for
            // True means that a recheck was started, not that the terminal is online.
            return true;
        };
    }
    if (registry().isRegistered<SyncService>()) {
        hooks.onInternetRestored = []() -> QCoro::Task<void> {
            if (auto* sync = registry().find<SyncService>()) {
                auto task = sync->onInternetRestored();
                co_await std::move(task);
            }
        };
        hooks.syncAll = []() -> QCoro::Task<bool> {
            auto* sync = registry().find<SyncService>();
            // A sync engine that has gone since the hooks were built counts as a failed sync.
            if (!sync)
                co_return false;
            auto task = sync->syncAll();
            const bool ok = co_await std::move(task);
            co_return ok;
        };
    }
    // The navigator sits above this library: reached by its registered name.
    hooks.currentRoute = [] {
        QObject* navigator = registry().lookup(QStringLiteral("appNavigator"));
        // Without a navigator the route is an empty string. The property is read by name, so
        // renaming it in the navigator would break this without a compile error.
        return navigator ? navigator->property("currentRoute").toString() : QString();
    };
    if (registry().isRegistered<OrdersController>()) {
        hooks.fetchOrders = []() -> QCoro::Task<void> {
            if (auto* orders = registry().find<OrdersController>())
                co_await orders->fetchOrders();
        };
    }
    hooks.reloadInventory = &InventoryWiring::reloadInventory;
    return hooks;
}

// Can be called again: a controller that is already registered is kept.
void registerConnectivityController()
{
    if (registry().isRegistered<ConnectivityController>())
        return;
    auto* controller = new ConnectivityController;
    // Hands over the function, not its result. This runs before the registration table, when the
    // orders controller does not exist yet, so hooks built here would lack the order reload.
    controller->setHooksProvider(&connectivityRestoreHooks);
    registry().put<ConnectivityController>(controller);
}

// Must run after the registration table, which creates the AuthController. A missing service only
// drops the part that depends on it: the sync connection needs the sync engine, and the login
// services need the API client.
void wireLogin()
{
    auto* auth = registry().find<AuthController>();
    auto* sync = registry().find<SyncService>();
    // The sync engine is the receiver, so Qt drops the connection when it is destroyed.
    if (auth && sync)
        QObject::connect(auth, &AuthController::loginCompleted, sync, &SyncService::onLoggedIn);
    if (auth) {
        // What the drawer, the app bar and the stock alerts show is the
        // logged-in outlet's: asked again after every login, since a start
        // asks before anyone (on a demo start, before any outlet) is known.
        QObject::connect(auth, &AuthController::loginCompleted, auth, [] {
            if (auto* state = registry().find<AppStateController>())
                state->refreshForLogin();
            InventoryWiring::loadAfterLogin();
        });
    }
    if (!auth || !registry().isRegistered<ApiService>())
        return;
    LoginServices services;
    services.startOrderMqtt = [] { return MqttService::ensureShared(QStringLiteral("[LOGIN]")); };
    services.killScaleHelpers = [] {
        if (auto* scale = registry().find<ScaleController>())
            scale->killPendingHelperProcesses();
    };
    services.refreshEnabledOrderTypes = [] {
        if (auto* selection = registry().find<ServiceSelectionController>())
            selection->refreshEnabledOrderTypes();
    };
    // A missing sync engine comes back as a failed result with a text, in the same form as a
    // failed prefetch, so the login has one kind of failure to handle. An absent error becomes an
    // empty string.
    services.prefetchMenuData = [](int attempts) -> QCoro::Task<MenuPrefetchResult> {
        auto* sync = registry().find<SyncService>();
        if (!sync)
            co_return MenuPrefetchResult { false, 0, 0, 0, QStringLiteral("SyncService not registered") };
        auto task = sync->prefetchMenuDataWithRetry(attempts);
        const PrefetchResult r = co_await std::move(task);
        co_return MenuPrefetchResult { r.success, r.categories, r.products, r.offers,
            r.error.value_or(QString()) };
    };
    // The number returned is how many offers the local database holds after the sync, not how many
    // the sync brought. A missing service or a failed read gives 0.
    services.syncOffers = []() -> QCoro::Task<int> {
        auto* sync = registry().find<SyncService>();
        QPointer<DatabaseService> database = registry().find<DatabaseService>();
        if (!sync || !database)
            co_return 0;
        auto task = sync->syncOffers();
        co_await std::move(task);
        // The database may have been destroyed while the sync was running, so the guarded pointer
        // is tested again before use.
        if (!database)
            co_return 0;
        const auto offers = database->getOffers();
        co_return offers ? int(offers->size()) : 0;
    };
    // The login route makes and deletes its controller; the hooks are kept
    // for every controller it makes, and given to the one alive now.
    LoginController::setDefaultServices(services);
    // The defaults above were given the services without moving them, so this last use can move
    // them out.
    if (registry().isPrepared<LoginController>())
        registry().find<LoginController>()->setServices(std::move(services));
}

// The one pre-order controller; a return of the internet reloads its list
// after the queue's flush.
void registerPreOrders()
{
    // The payment controller's row comes after this one in the registration table, so it does not
    // exist yet. Both print hooks therefore look it up when called, and give no value when it is
    // absent.
    PreOrderServices services;
    services.localOrderDataForPrint = [](QString serial) -> QCoro::Task<std::optional<QJsonObject>> {
        auto* payment = registry().find<PaymentController>();
        if (!payment)
            co_return std::nullopt;
        auto reading = payment->localOrderDataForPrint(std::move(serial), std::nullopt);
        co_return co_await std::move(reading);
    };
    services.cartReceiptSnapshot = []() -> std::optional<QJsonObject> {
        auto* payment = registry().find<PaymentController>();
        return payment ? payment->captureReceiptDataFromCart() : std::nullopt;
    };
    auto* preOrders = registry().put<PreOrderController>(new PreOrderController(std::move(services)),
        { .qmlName = QStringLiteral("preOrderController") });
    // The cart's pre-order key lives as long as the cart.
    if (QPointer<CartController> cart = registry().find<CartController>()) {
        // The pre-order controller is the connection's context, so the slot cannot run after its
        // destruction and the bare pointer captured here stays valid for as long as it is used.
        // The cart is found because its row comes earlier in the table.
        QObject::connect(cart, &CartController::itemsChanged, preOrders, [cart, preOrders] {
            if (cart && cart->items().isEmpty())
                preOrders->forgetCartKey();
        });
    }
    // Supplies the reload that flushPreOrdersThenReload() runs after sending the queue. Until this
    // is set, that coroutine only flushes.
    WriteBehindQueues::shared().fetchPreOrders = []() -> QCoro::Task<> {
        if (auto* preOrders = registry().find<PreOrderController>())
            co_await preOrders->fetchPreOrders();
    };
}

// The app bar's "POS" rules read the order type and the cart's table
// binding, each looked up at the call: the table service registers later.
class SelectionSeats : public AppBarSeats {
public:
    bool hasTableService() const override { return registry().isRegistered<CartTableBinding>(); }
    QString tableDisplay() const override
    {
        auto* table = registry().find<CartTableBinding>();
        return table ? table->tableValue() : QString();
    }
    bool hasServiceSelection() const override
    {
        return registry().isRegistered<ServiceSelectionController>();
    }
    // Uses checkout's spelling, so DINE_IN becomes DINEIN. Unlike the checkout context, it gives
    // an empty string when there is no selection controller, not TAKEAWAY.
    QString selectedService() const override
    {
        auto* selection = registry().find<ServiceSelectionController>();
        const QString type = selection ? selection->orderType() : QString();
        return type == QLatin1String("DINE_IN") ? QStringLiteral("DINEIN") : type;
    }
    void selectService(const QString& service) override
    {
        if (auto* selection = registry().find<ServiceSelectionController>())
            selection->selectService(service);
    }
    void clearTableBinding() override
    {
        if (auto* table = registry().find<CartTableBinding>())
            table->resetAll();
    }
};

// A write-behind queue sent by its own flush over the client registered then.
template <class Queue> QCoro::Task<> flushOverTheClient()
{
    // Without a client nothing is sent and the queue is not touched.
    ApiService* api = registry().find<ApiService>();
    if (!api)
        co_return;
    // A new queue object is made for each run, so its pending entries have to come from outside
    // the object. As a local of the coroutine it stays alive until the flush has finished.
    Queue queue;
    auto flushing = queue.flush(*api);
    co_await std::move(flushing);
}

// Fills the shared set of follow-ups that runReconnectionFlushes() reads. The functions look up
// the client, selection or consent service when they run, so they keep working if one of these is
// registered later. fetchPreOrders is not set here but by registerPreOrders().
void fillQueueFollowUps()
{
    WriteBehindQueues& queues = WriteBehindQueues::shared();
    queues.backfillBranchContactDetails = [] {
        return LoginController::backfillBranchContactDetailsIfNeeded(registry().find<ApiService>());
    };
    queues.refreshReceiptTemplateConfig = [] {
        return LoginController::refreshReceiptTemplateConfig(registry().find<ApiService>());
    };
    queues.flushAddresses = []() -> QCoro::Task<> {
        ApiService* api = registry().find<ApiService>();
        if (!api)
            co_return;
        PendingAddressQueue queue;
        auto flushing = queue.flush(*api);
        // The flush returns pairs of address ids for what it sent. The selection is looked up only
        // after this wait, so one that was replaced or removed meanwhile is not touched.
        const QMap<qint64, qint64> sent = co_await std::move(flushing);
        // An order waiting for payment may carry a queued address's id.
        if (auto* selection = registry().find<ServiceSelectionController>())
            adoptFlushedAddressIds(*selection, sent);
    };
    // Customer edits and consent records the back office did not take.
    queues.flushCustomerUpdates = &flushOverTheClient<PendingCustomerUpdateQueue>;
    queues.flushConsents = []() -> QCoro::Task<> {
        if (auto* consent = registry().find<MarketingConsentService>())
            co_await consent->flush();
    };
    // Item switches and pre-order changes made offline.
    queues.flushItemStatus = &flushOverTheClient<PendingItemStatusQueue>;
    queues.flushPreOrders = &flushOverTheClient<PendingPreOrderUpdateQueue>;
    queues.resolveLocalPreOrders = [](const QString& localOrderNumber, qint64 serverId) {
        return PendingPreOrderUpdateQueue().resolveLocal(localOrderNumber, serverId);
    };
    // Asked through the registry because the API client is created before the AuthController. No
    // value means that there is no such controller; with one, its current token is passed on as it
    // is, even if empty.
    ApiService::setStaffTokenLookup([]() -> std::optional<QString> {
        auto* auth = registry().find<AuthController>();
        return auth ? std::optional<QString>(auth->authToken()) : std::nullopt;
    });
}
}

// The order of the rows is the order of registration. A row may depend on earlier ones: the cart
// must come before the pre-order and payment rows, which connect to it or wrap it while they run.
// Move a row only after checking what its step finds directly and what it looks up later.
const QList<CompositionRoot::Registration>& CompositionRoot::registrationTable()
{
    // Built once, on the first call, and shared from then on. A row with an empty step registers
    // nothing here; setupDependencies() passes over it.
    static const QList<Registration> table {
        { "AppStateController",
            [](Preferences&) {
                // Start-up registered one already; that one stays.
                registry().put<AppStateController>(new AppStateController, { .permanent = true });
            } },
        { "PrinterProvider", {} },
        { "InventoryController", [](Preferences&) { InventoryWiring::registerInventory(); } },
        { "ContactController", [](Preferences&) { CustomersWiring::registerContact(); } },
        { "HomeController",
            [](Preferences&) {
                // The dining sections controller is made by its first user.
                auto* home = registry().put(new HomeController({}, [] {
                    DiningSectionsController::ensureRegistered().fetchDiningSections(); // runs on
                    // True is returned as soon as the fetch has been started; it says nothing
                    // about its result.
                    return true;
                }),
                    { .permanent = true });
                // Started only after it is in the registry, so code reached from start() can
                // already find it there.
                home->start();
            } },
        { "CartController", plain<CartController>() },
        { "ServiceSelectionController", plain<ServiceSelectionController>() },
        { "MenuViewModel", &MenuWiring::registerMenu, true },
        { "SpecialGroupsService",
            [](Preferences&) {
                // Registered under the interface type, so users must ask for MenuSpecialGroups and
                // not for the concrete class. Only a factory is handed over here; no service is
                // created by this row.
                registry().lazyPut<MenuSpecialGroups>(
                    []() -> MenuSpecialGroups* { return new SpecialGroupsService; });
            },
            true },
        { "AuthController", plain<AuthController>() },
        { "BarcodeController", [](Preferences&) { BarcodeWiring::registerScanner(); } },
        { "NavigationController", {} },
        { "OrdersController", plain<OrdersController>() },
        { "PreOrderController", [](Preferences&) { registerPreOrders(); } },
        { "CustomersController", [](Preferences&) { CustomersWiring::registerCustomers(); } },
        { "OrderApprovalController",
            [](Preferences&) { registry().put<OrderApprovalController>(new OrderApprovalController); } },
        { "OffersController",
            [](Preferences&) {
                // Takes the API client in its constructor, which is why setupDependencies()
                // registers the client before it runs the table.
                registry().put(new OffersController(registry().find<ApiService>()),
                    { .permanent = true, .qmlName = QStringLiteral("offersController") });
                // The cast makes the interface the registered type. Checkout clears the applied
                // offers through this entry, not through the OffersController above.
                registry().put<CartOffers>(static_cast<CartOffers*>(new OffersForCart),
                    { .permanent = true });
            } },
        { "TableInfoService",
            [](Preferences& preferences) { registry().put(new TableInfoService(preferences)); } },
        { "TableService", [](Preferences&) { TableService::registerShared(); } },
        { "PaymentController",
            [](Preferences& preferences) { CheckoutWiring::registerPaymentController(preferences); } },
        { "SettingsController",
            [](Preferences& preferences) { BannerSettingsWiring::registerController(preferences); } },
        { "PosSettingsController",
            [](Preferences& preferences) { PosSettingsWiring::registerController(preferences); } },
        { "DeviceController",
            [](Preferences& preferences) {
                registry().put<DeviceController>(new DeviceController(preferences));
            } },
        { "PinEntryController",
            [](Preferences&) {
                registry().put<PinEntryController>(
                    new PinEntryController(PinEntryController::configuredSettingsPin()));
            } },
        { "PaymentService", {} },
        { "ScaleController", plain<ScaleController>() },
        // The last controller; it keeps the till session across logins.
        { "TillController",
            [](Preferences&) {
                registry().put<TillController>(new TillController,
                    { .permanent = true, .qmlName = QStringLiteral("tillController") });
            } },
    };
    return table;
}

void CompositionRoot::installLogUploadTarget()
{
    // Asked at every upload, so it always gives the current store configuration.
    LogUploaderService::setTargetProvider([] {
        LogUploadTarget target;
        target.baseUrl = EnvironmentConfig::apiBaseUrl();
        target.tenantId = StoreInfoManager::tenantId();
        target.branchId = StoreInfoManager::branchId();
        const int device = StoreInfoManager::deviceId();
        // Only a positive device id is sent as text: 7 becomes "7", while 0 or a negative number
        // becomes an empty string.
        target.deviceId = device > 0 ? QString::number(device) : QString();
        // Held in a named variable because the loop walks over what items() returns. Called on a
        // temporary, the headers could be destroyed before the first pass.
        const RequestHeaders headers = AppConfig::API_HEADERS();
        for (const auto& [name, value] : headers.items())
            target.headers.append({ name.toUtf8(), value.toUtf8() });
        return target;
    });
}

// Returns usable preferences even when the stored file cannot be read. In that case the file is
// set aside and the store starts empty, which costs the staff their login but lets the terminal
// start.
Preferences& CompositionRoot::initPreferencesSafe()
{
    const QString path = QDir(AppPaths::supportDir()).filePath(Preferences::preferencesFileName());
    // A separate object tests the file first, so a failed load leaves no half-read state in the
    // shared instance.
    Preferences probe(path);
    QString error;
    if (probe.load(&error))
        return Preferences::instance();
    AppLogger::logError(error, {}, QStringLiteral("_initPreferencesSafe open"));
    QFile file(path);
    // The load can also fail with no file present; then there is nothing to copy or delete.
    if (file.exists()) {
        // The broken file is the only record of what was stored: keep a copy.
        const QString quarantine = path + QStringLiteral(".corrupted");
        // QFile::copy() does not overwrite, so an earlier copy has to go first. Only the latest
        // broken file is kept.
        QFile::remove(quarantine);
        if (!file.copy(quarantine))
            AppLogger::logError(
                file.errorString(), {}, QStringLiteral("_initPreferencesSafe recovery"));
        if (!QFile::remove(path))
            AppLogger::logError(QStringLiteral("could not delete ") + path, {},
                QStringLiteral("_initPreferencesSafe recovery"));
        else
            AppLogger::log(
                QStringLiteral("Deleted corrupt %1 (%2)").arg(QFileInfo(path).fileName(), path));
    }
    // On this path the shared instance is asked for only now, so its load comes after the attempt
    // to remove the broken file.
    Preferences& preferences = Preferences::instance();
    preferences.load();
    AppLogger::log(QStringLiteral("Preferences store restored empty - staff must log in again"));
    return preferences;
}

// Returns the id unchanged, so the caller can store and return it in one step. A storage failure
// is only a warning, because the id is still good for this run.
QString CompositionRoot::rememberDeviceId(const QString& id)
{
    try {
        QJsonObject settings = SecureAppStorage::instance().getAppSettings();
        // Writes only on a difference. The comparison is by JSON type as well as content: a stored
        // number 7 differs from the text "7" and is replaced by it. The whole settings object was
        // read first, so its other keys survive the save.
        if (settings.value(QStringLiteral("device_id")) != QJsonValue(id)) {
            settings.insert(QStringLiteral("device_id"), id);
            SecureAppStorage::instance().saveAppSettings(settings);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Could not persist device ID: ")
                + QString::fromUtf8(e.what());
    }
    return id;
}

// Tries the store configuration first, then the id saved on an earlier run, and ends with TEMP.
// Exceptions derived from std::exception are caught here, so a failed lookup does not stop the
// start-up.
QString CompositionRoot::getDeviceId()
{
    try {
        // The inner block keeps a failed read of the store configuration from skipping the stored
        // id, which the outer block alone would do.
        try {
            if (const int device = StoreInfoManager::deviceId(); device > 0) {
                qInfo().noquote() << QStringLiteral("Using device ID from cached store info: ")
                        + QString::number(device);
                return rememberDeviceId(QString::number(device));
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "Could not read the store configuration:" << e.what();
        }
        const QJsonValue stored
            = SecureAppStorage::instance().getAppSettings().value(QStringLiteral("device_id"));
        // Only non-empty text counts, so a value stored as a JSON number is passed over. A stored
        // TEMP is treated as no id, which keeps the placeholder from being reported as a real one.
        if (stored.isString() && !stored.toString().isEmpty()
            && stored.toString() != QLatin1String("TEMP")) {
            qInfo().noquote() << QStringLiteral("Using stored device ID: ") + stored.toString();
            return stored.toString();
        }
        qInfo().noquote() << "No device ID available yet - local order numbers use TEMP";
    } catch (const std::exception& e) {
        qWarning().noquote() << "Device ID lookup failed:" << e.what();
    }
    return QStringLiteral("TEMP");
}

void CompositionRoot::runReconnectionFlushes()
{
    // Read at each return of the internet, so follow-ups set after the watch began are included.
    const WriteBehindQueues& queues = WriteBehindQueues::shared();
    // Started in this order, none waiting for another.
    const std::pair<const char*, std::function<QCoro::Task<>()>> flushes[] = {
        { "PendingAddressQueue.flush", queues.flushAddresses },
        { "PendingCustomerUpdateQueue.flush", queues.flushCustomerUpdates },
        { "MarketingConsentService.flush", queues.flushConsents },
        { "PendingItemStatusQueue.flush", queues.flushItemStatus },
        { "PendingPreOrderUpdateQueue.flush",
            queues.flushPreOrders ? std::function<QCoro::Task<>()>(&flushPreOrdersThenReload)
                                  : std::function<QCoro::Task<>()>() },
        { "backfillBranchContactDetailsIfNeeded", queues.backfillBranchContactDetails },
        { "refreshReceiptTemplateConfig", queues.refreshReceiptTemplateConfig },
    };
    // Each flush runs until it first has to wait, then the next one starts. This function may
    // return while they are still running, which is why runDetached() gets its own copy of the
    // function and not a reference into this local array.
    for (const auto& [what, flush] : flushes) {
        // Follow-ups that were not set are skipped. The pre-order row stays empty when its flush
        // is unset, because wrapping it regardless would lead to a call through an empty function.
        if (flush)
            runDetached(QString::fromLatin1(what), flush);
    }
}

void CompositionRoot::watchReconnection(ConnectivityService* connectivity)
{
    // Lives as long as the connectivity service: every return of the internet.
    QObject::connect(
        connectivity, &ConnectivityService::hasInternetChanged, connectivity, [](bool online) {
            // Losing the connection needs no action. Only the change signal starts the flushes; a
            // connection already present when the watch begins does not.
            if (online)
                runReconnectionFlushes();
        });
}

// Run once at start-up and awaited to its end before controllers are used. The options are taken
// by value, so they stay valid while the coroutine is suspended.
QCoro::Task<void> CompositionRoot::setupDependencies(CoreWiringOptions core)
{
    installLogUploadTarget();
    AppConfig::loadSettings();
    // Comes before the core and the table because several rows get this reference; the payment
    // controller keeps its address.
    Preferences& preferences = initPreferencesSafe();
    // The device id is worked out before the core starts, since it is passed in. The wait matters:
    // the steps below look up services, and a service not yet registered would be treated as
    // absent and its wiring left out.
    co_await CoreWiring::initBrelvoCore(getDeviceId(), std::move(core));
    StoreInfoManager::refreshBranchSettingsFromStore();
    // Must come before the table: the offers controller takes the client in its constructor, and
    // the payment registration finds it while building its services.
    registry().put<ApiService>(new ApiService);
    CustomersWiring::registerMarketingConsent();
    // Filled before the connection watch begins, so that a return of the internet during the rest
    // of the set-up already finds the flushes.
    fillQueueFollowUps();
    if (auto* connectivity = registry().find<ConnectivityService>())
        watchReconnection(connectivity);
    // The restore sequence on each return of the internet, with the sync
    // engine's restore step.
    registerConnectivityController();
    // The printer provider and printer service join here with their subsystems.
    for (const Registration& row : registrationTable()) {
        // Steps run one after another in table order, so each row can find what the rows above it
        // registered.
        if (row.registerIt)
            row.registerIt(preferences);
    }
    registry().put<AppBarSeats>(new SelectionSeats, { .permanent = true });
    // Last, because it connects to the AuthController that the table has just created.
    wireLogin();
}

// A diagnostic that reports to the debug output and returns nothing. A missing service is printed
// as a line and does not stop the checks after it.
void CompositionRoot::testOfflineServices()
{
    ServiceRegistry& r = registry();
    const auto line = [](const QString& text) { qDebug().noquote() << text; };
    // Passes the flag back so that a caller can print details only for a service that is there.
    // Without that condition the network lines below would call through a null pointer.
    const auto report = [&line](const char* type, bool registered) {
        line(registered ? QStringLiteral("✅ %1 is registered").arg(QLatin1String(type))
                        : QStringLiteral("❌ %1 NOT registered").arg(QLatin1String(type)));
        return registered;
    };
    line(QStringLiteral("========== TESTING OFFLINE SERVICES =========="));
    if (report("DatabaseService", r.isRegistered<DatabaseService>()))
        line(QStringLiteral("   Database instance: DatabaseService(0x%1)")
                 .arg(quintptr(r.find<DatabaseService>()), 0, 16));
    if (report("NetworkConnectivityService", r.isRegistered<NetworkConnectivityService>())) {
        auto* network = r.find<NetworkConnectivityService>();
        line(QStringLiteral("   Is connected: ")
            + (network->isConnected() ? QStringLiteral("true") : QStringLiteral("false")));
        line(QStringLiteral("   Connection type: ") + network->getConnectionTypeString());
    }
    report("SyncService", r.isRegistered<SyncService>());
    report("OfflineOffersService", r.isRegistered<OfflineOffersService>());
    report("CompleteOfflineOffersService", r.isRegistered<CompleteOfflineOffersService>());
    report("LocalOrderService", r.isRegistered<LocalOrderService>());
    report("MigrationService", r.isRegistered<MigrationService>());
    report("AppLifecycleService", r.isRegistered<AppLifecycleService>());
    line(QStringLiteral("=============================================="));
}
