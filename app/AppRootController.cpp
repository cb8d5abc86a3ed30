/*
 * Handles the program-wide work around the main window: wakelock and orientation, update checks,
 * lifecycle changes, the notice after an update, and an orderly shutdown. Outside systems are
 * reached through the callbacks in AppRootServices, and defaultServices supplies a desktop set of
 * them. start is meant to come first, then afterFirstFrame once the window is drawn, and
 * closeWindow at the end. Failures in the printer, update, restart and cleanup steps are logged so
 * that the rest can go on.
 */
#include "AppRootController.h"

#include "AppLifecycleService.h"
#include "AppSnackbar.h"
#include "ErrorText.h"
#include "Clock.h"
#include "ConnectivityService.h"
#include "DatabaseService.h"
#include "DemoModeService.h"
#include "DemoSelectorController.h"
#include "Preferences.h"
#include "ScaleController.h"
#include "ServiceRegistry.h"
#include "Wakelock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace {

void print(const QString& line)
{
    qInfo().noquote() << line;
}

}

AppRootController::AppRootController(AppRootServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

AppRootController::~AppRootController()
{
    // The end of the root: orientations free again, the screen may sleep.
    if (m_services.setOrientations)
        m_services.setOrientations(false);
    if (m_services.disableWakelock)
        m_services.disableWakelock();
}

// Services are looked up in the registry at each call instead of being captured, so one registered
// later is still found. checkForUpdate, currentRoute and firstConnectedPrinterName stay unset
// here, and their callers test for that.
AppRootServices AppRootController::defaultServices()
{
    AppRootServices s;
    // nullopt means there is no connectivity service, which differs from a known false.
    // afterFirstFrame treats both as offline, while handleLifecycle skips the refresh only for
    // nullopt.
    s.hasInternet = []() -> std::optional<bool> {
        if (auto* c = registry().find<ConnectivityService>())
            return c->hasInternet();
        return std::nullopt;
    };
    s.refreshInternetStatus = []() -> QCoro::Task<> {
        if (auto* c = registry().find<ConnectivityService>()) {
            auto task = c->refreshInternetStatus();
            co_await std::move(task);
        }
    };
    s.wakelockEnabled = [] { return Wakelock::isEnabled(); };
    s.enableWakelock = [] { Wakelock::enable(); };
    s.disableWakelock = [] { Wakelock::disable(); };
    s.setOrientations = [](bool) { }; // a desktop window has nothing to rotate
    s.isDemoBuild = [] { return DemoModeService::isDemoBuild(); };
    s.clearDemoData = []() -> QCoro::Task<> {
        if (auto* db = registry().find<DatabaseService>()) {
            // A failed clear becomes an exception, which closeWindow logs when it awaits the task;
            // forgetLogin is then not reached. With no database registered, only the login is
            // forgotten.
            if (const BoxStatus status = db->clearAllDataForDemo(); !status)
                throw std::runtime_error(status.error.toStdString());
        }
        DemoSelectorController::forgetLogin();
        co_return;
    };
    s.killScaleHelpers = [] {
        if (auto* scale = registry().find<ScaleController>())
            scale->killPendingHelperProcesses();
    };
    s.lifecycleClosingPush = []() -> QCoro::Task<> {
        if (auto* lifecycle = registry().find<AppLifecycleService>()) {
            auto task2 = lifecycle->handleStateChange(AppLifecycleService::State::Detached);
            co_await std::move(task2);
        }
    };
    s.closeDatabase = [] {
        if (auto* db = registry().find<DatabaseService>())
            db->closeDatabase();
    };
    s.destroyWindow = [] { QCoreApplication::quit(); };
    s.pendingRestart = []() -> std::optional<bool> {
        const QJsonValue value = Preferences::keyValueStore().value(QStringLiteral("pending_restart"));
        // A missing or non-boolean value counts as false.
        return value.isBool() && value.toBool();
    };
    s.clearPendingRestart
        = [] { Preferences::keyValueStore().setBool(QStringLiteral("pending_restart"), false); };
    s.version = [] { return QCoreApplication::applicationVersion(); };
    return s;
}

// Only reads the wakelock state and does not switch it on; handleLifecycle does that on "resumed".
void AppRootController::start()
{
    m_wakelock = m_services.wakelockEnabled && m_services.wakelockEnabled();
    print(QStringLiteral("Initial wakelock status: ")
        + (m_wakelock ? QStringLiteral("✅ ENABLED") : QStringLiteral("❌ DISABLED")));
    if (m_services.setOrientations)
        m_services.setOrientations(true);
    checkPendingRestart();
}

void AppRootController::afterFirstFrame()
{
    try {
        const QString printer
            = m_services.firstConnectedPrinterName ? m_services.firstConnectedPrinterName() : QString();
        print(printer.isEmpty() ? QStringLiteral("No printer connected after POS app initialization")
                                : QStringLiteral("Connected printer: ") + printer);
    } catch (...) {
        print(QStringLiteral("Printer status error: ") + describeError(std::current_exception()));
    }
    const auto online = [this] { return m_services.hasInternet && m_services.hasInternet().value_or(false); };
    // Being offline at this moment ends the method, so neither the delayed first check nor the
    // daily timer is set up.
    if (!online())
        return;
    Clock::instance().schedule(firstUpdateCheckMs, this, [this] {
        // The route is read when the delay has passed, not when it was scheduled, so a user who
        // has logged in by then gets the check. Without a currentRoute callback the name is empty
        // and the check goes ahead.
        const QString route = m_services.currentRoute ? m_services.currentRoute() : QString();
        if (route == QLatin1String("/splash") || route == QLatin1String("/login")
            || route == QLatin1String("/")) {
            print(QStringLiteral("Still on ") + route + QStringLiteral(", skipping update check"));
            return;
        }
        runUpdateCheck();
    });
    m_daily = new ClockTimer(this);
    m_daily->setInterval(dailyUpdateCheckMs);
    // Connectivity is tested again at each tick. A tick that finds no connection is skipped, and
    // the next chance is the following tick.
    connect(m_daily, &ClockTimer::timeout, this, [this, online] {
        if (online())
            runUpdateCheck();
    });
    m_daily->start();
}

// False until afterFirstFrame has got past its online test.
bool AppRootController::dailyCheckScheduled() const
{
    return m_daily && m_daily->isActive();
}

// The timer callbacks drop the returned task. It still runs, because QCoro tasks start at once,
// but nobody would see an exception, so errors are caught and logged here. updateCheckRan fires
// even when no update service is set.
QCoro::Task<> AppRootController::runUpdateCheck()
{
    emit updateCheckRan();
    if (!m_services.checkForUpdate) {
        print(QStringLiteral("[Updater] No update service in this build - check skipped"));
        co_return;
    }
    try {
        auto task3 = m_services.checkForUpdate();
        co_await std::move(task3);
    } catch (...) {
        print(QStringLiteral("Update check error: ") + describeError(std::current_exception()));
    }
}

// The state is taken by value because a coroutine can outlive its caller's string. Names other
// than the four handled here are only logged.
QCoro::Task<> AppRootController::handleLifecycle(QString state)
{
    print(QStringLiteral("App lifecycle state: ") + state);
    if (state == QLatin1String("resumed")) {
        if (m_services.enableWakelock)
            m_services.enableWakelock();
        m_wakelock = true;
        if (m_services.setOrientations)
            m_services.setOrientations(true);
        // Tests whether a status exists, not whether it is true: a known offline state is
        // refreshed too, since the connection may have returned while the app was away.
        if (m_services.refreshInternetStatus && m_services.hasInternet
            && m_services.hasInternet().has_value()) {
            auto refresh = m_services.refreshInternetStatus();
            co_await std::move(refresh);
        }
    } else if (state == QLatin1String("hidden") || state == QLatin1String("paused")
        || state == QLatin1String("detached")) {
        if (m_services.disableWakelock)
            m_services.disableWakelock();
        m_wakelock = false;
        // Orientations are released only on "detached"; "hidden" and "paused" can be followed by
        // "resumed", so the lock stays.
        if (state == QLatin1String("detached") && m_services.setOrientations)
            m_services.setOrientations(false);
    }
}

// Each cleanup step has its own try block, so a failure in one is logged and the window still
// closes. The controller may be destroyed while a task is awaited, so self is tested after the
// awaits, before m_services is used again.
QCoro::Task<> AppRootController::closeWindow()
{
    QPointer<AppRootController> self(this);
    // Runs first because clearing the demo data needs the database, which is closed further down.
    if (m_services.isDemoBuild && m_services.isDemoBuild() && m_services.clearDemoData) {
        print(QStringLiteral("Demo build - clearing local data and login before exit"));
        try {
            auto task5 = m_services.clearDemoData();
            co_await std::move(task5);
        } catch (...) {
            print(QStringLiteral("Demo exit cleanup error: ") + describeError(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    try {
        if (m_services.killScaleHelpers)
            m_services.killScaleHelpers();
    } catch (...) {
        print(QStringLiteral("Error killing scale helper processes: ")
            + describeError(std::current_exception()));
    }
    try {
        // Comes before closeDatabase, so the lifecycle service handles the Detached state while
        // the database is still open.
        if (m_services.lifecycleClosingPush) {
            auto task6 = m_services.lifecycleClosingPush();
            co_await std::move(task6);
        }
    } catch (...) {
        print(QStringLiteral("Error pushing pending orders on close: ")
            + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    try {
        if (m_services.closeDatabase)
            m_services.closeDatabase();
    } catch (...) {
        print(QStringLiteral("Error closing database: ") + describeError(std::current_exception()));
    }
    // Must stay last: the default callback quits the application's event loop, and work awaited
    // after that might not finish.
    if (m_services.destroyWindow)
        m_services.destroyWindow();
}

void AppRootController::checkPendingRestart()
{
    try {
        // Both nullopt and false end here; only a definite true counts as a pending restart.
        if (!m_services.pendingRestart || m_services.pendingRestart() != std::optional<bool>(true))
            return;
        print(QStringLiteral("Detected pending restart after update"));
        // Cleared before the version is read, so a failure there does not bring the notice back at
        // every start.
        m_services.clearPendingRestart();
        QString version;
        try {
            version = m_services.version();
        } catch (...) {
            print(QStringLiteral("Error getting version after restart: ")
                + describeError(std::current_exception()));
            // Without a version the success notice is left out, as its text is built around the
            // number.
            return;
        }
        AppSnackbar::instance().showSolid(QStringLiteral("success"), QStringLiteral("Update Completed"),
            QStringLiteral("Brelvo POS has been updated to version ") + version, updateNoticeMs);
    } catch (...) {
        print(QStringLiteral("Error checking pending restart: ") + describeError(std::current_exception()));
    }
}
