#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the start-up sequence needs of subsystems built elsewhere. The
// wiring (StartupWiring.cpp) registers one StartupHooks in the service
// registry and fills the hooks of the subsystems that exist; a step whose
// hook is empty prints a console line and goes on.
struct PrinterReconnectResult {
    bool success = false;
    QString message;
};

struct StartupHooks {
    // "Loading your settings...": the application state controller (not permanent).
    std::function<void()> registerAppStateController;
    // "Preparing receipts...": fetch and cache the receipt logo ahead.
    std::function<QCoro::Task<void>()> prewarmReceiptLogo;
    // "Loading configuration...": register a new connectivity service.
    std::function<void()> registerConnectivityService;
    // The connectivity service's internet flag; nullopt while none is registered.
    std::function<std::optional<bool>()> hasInternet;
    // Calls fn whenever the internet flag changes to true, while context lives.
    std::function<void(QObject* context, std::function<void()> fn)> onInternetRestored;

    // "Connecting to printer...": create, register and initialise the printer
    // provider; the name of its first connected printer (empty: none); the
    // background reconnect of that printer; the cash-drawer manager.
    std::function<QCoro::Task<void>()> initPrinterProvider;
    std::function<QString()> firstConnectedPrinterName;
    std::function<QCoro::Task<PrinterReconnectResult>()> reconnectFirstPrinter;
    std::function<void()> registerCashDrawerManager;

    // "Preparing your workspace...": the composition root.
    std::function<QCoro::Task<void>()> setupDependencies;

    // "Almost there...": the start-up service check, the navigation and
    // connectivity controllers (already registered by the composition root),
    // and the updater start (online only, not waited for).
    std::function<void()> testOfflineServices;
    std::function<void()> registerNavigationAndConnectivityControllers;
    std::function<QCoro::Task<void>()> initializeUpdater;

    // After the next frame: make sure an inventory controller is registered
    // and, when online, load its items.
    std::function<void(bool online)> loadInventoryItems;

    // The intercepted close button (the application root's close handler);
    // empty: the application quits.
    std::function<QCoro::Task<void>()> onWindowClose;
};

// Fills the hooks of the subsystems present in this build.
void installStartupHooks(StartupHooks& hooks);
