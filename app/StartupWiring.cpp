#include "StartupHooks.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AppStateController.h"
#include "AuthController.h"
#include "CallerIdWiring.h"
#include "CashDrawerManager.h"
#include "CompositionRoot.h"
#include "InventoryWiring.h"
#include "ConnectivityService.h"
#include "MqttService.h"
#include "Preferences.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "PrinterService.h"
#include "ReceiptLogoResolver.h"
#include "PlatformUpdater.h"
#include "ServiceRegistry.h"
#include "SyncService.h"

namespace {

// The application state reaches the back office through the client
// registered at the time of each call.
AppStateServices appStateServices()
{
    AppStateServices services;
    services.hasBackOffice = [] { return registry().isRegistered<ApiService>(); };
    services.fetchFeatureFlags = []() -> QCoro::Task<AppStateServices::Flags> {
        QPointer<ApiService> api = registry().find<ApiService>();
        AppStateServices::Flags flags;
        flags.values = co_await api->fetchFeatureFlags();
        if (api)
            flags.failed = api->featureFlagsFromDefaults;
        co_return flags;
    };
    services.getProductionPlans = [](qint64 branchId) {
        return registry().find<ApiService>()->getProductionPlans(branchId);
    };
    services.loginBranchId
        = [] { return Preferences::instance().getInt(QStringLiteral("branch_id"), 0); };
    services.orderMqttRegistered
        = [] { return registry().isRegistered<MqttService>(MqttService::registryTag()); };
    services.callerIdRegistered = &CallerIdWiring::registered;
    services.stopCallerId = &CallerIdWiring::stop;
    services.startCallerId = &CallerIdWiring::start;
    // Appointments join with their subsystem.
    return services;
}

// One print manager per process, made at its first use; its print tracking
// finds the core services registered at the time of each print, and a
// damaged printers box is told to the cashier.
void registerPrinterManager()
{
    PrinterStorage::setNoticeHandler(
        [](const QString& text) { AppSnackbar::instance().error(text); });
    ServiceRegistry::Options options;
    options.permanent = true;
    registry().lazyPut<PrinterManager>(
        [] {
            auto* manager = new PrinterManager;
            manager->setTrackingServices([] { return registry().find<PrintTrackingService>(); },
                [] { return registry().find<SyncService>(); });
            return manager;
        },
        options);
}

// The printer provider, registered once and started; the start-up awaits it.
QCoro::Task<void> initPrinterProvider()
{
    ServiceRegistry::Options options;
    options.permanent = true;
    options.qmlName = QStringLiteral("printerProvider");
    auto* provider
        = registry().put<PrinterProvider>(new PrinterProvider(registry().find<PrinterManager>()), options);
    // Bills and KOTs record the staff member logged in at the time of the print.
    provider->printerService()->setUserSource([]() -> std::optional<PrintingUser> {
        auto* auth = registry().find<AuthController>();
        if (!auth)
            return std::nullopt;
        return PrintingUser { auth->isLoggedIn() ? auth->userName() : QString(), std::nullopt };
    });
    co_await provider->init();
}

// The composition root, then the receipt logo fetched again after each login.
QCoro::Task<void> setupDependencies()
{
    co_await CompositionRoot::setupDependencies();
    if (auto* auth = registry().find<AuthController>())
        QObject::connect(auth, &AuthController::loginCompleted, auth, [] { ReceiptLogoResolver::prewarm(); });
}

QCoro::Task<PrinterReconnectResult> reconnectFirstPrinter()
{
    auto* provider = registry().find<PrinterProvider>();
    if (!provider || provider->connectedPrinters().isEmpty())
        co_return PrinterReconnectResult { false, QStringLiteral("No saved printer") };
    const PrintResult result = co_await provider->connectPrinter(provider->connectedPrinters().first());
    co_return PrinterReconnectResult { result.success, result.message };
}
}

// The place where subsystems join the start-up sequence (see StartupHooks.h);
// a hook left empty makes its step print a console line and go on.
void installStartupHooks(StartupHooks& hooks)
{
    registerPrinterManager();
    hooks.registerAppStateController = [] {
        auto* state = new AppStateController;
        state->setServices(appStateServices());
        registry().put<AppStateController>(state);
    };
    hooks.registerConnectivityService
        = [] { registry().put<ConnectivityService>(new ConnectivityService); };
    hooks.hasInternet = []() -> std::optional<bool> {
        if (auto* connectivity = registry().find<ConnectivityService>())
            return connectivity->hasInternet();
        return std::nullopt;
    };
    hooks.onInternetRestored = [](QObject* context, std::function<void()> fn) {
        auto* connectivity = registry().find<ConnectivityService>();
        if (!connectivity)
            return;
        QObject::connect(connectivity, &ConnectivityService::hasInternetChanged, context,
            [fn = std::move(fn)](bool online) {
                if (online)
                    fn();
            });
    };
    hooks.initPrinterProvider = [] { return initPrinterProvider(); };
    hooks.firstConnectedPrinterName = [] {
        auto* provider = registry().find<PrinterProvider>();
        return provider && !provider->connectedPrinters().isEmpty()
            ? provider->connectedPrinters().first().deviceName
            : QString();
    };
    hooks.reconnectFirstPrinter = [] { return reconnectFirstPrinter(); };
    hooks.registerCashDrawerManager = [] {
        ServiceRegistry::Options options;
        options.permanent = true;
        options.qmlName = QStringLiteral("cashDrawerManager");
        registry().put<CashDrawerManager>(new CashDrawerManager, options);
    };
    hooks.prewarmReceiptLogo = [] { return ReceiptLogoResolver::prewarm(); };
    hooks.setupDependencies = [] { return setupDependencies(); };
    hooks.testOfflineServices = [] { CompositionRoot::testOfflineServices(); };
    hooks.loadInventoryItems = &InventoryWiring::loadAfterFirstFrame;
    hooks.initializeUpdater = [] { return PlatformUpdater::instance().initialize(); };
}
