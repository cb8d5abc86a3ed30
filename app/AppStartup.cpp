/*
 * Takes the terminal from an empty process to the running application. run() awaits steps(), which
 * goes through its stages in order, showing a boot screen until the application root takes over
 * the window. The stages share the start-up hooks, the QML engine, the window and a stopwatch, and
 * most hooks left empty are logged and passed over. An exception that leaves a stage ends in
 * run(), which logs it, attempts a log upload and exits with code 1. The object also filters the
 * window's close event, so that closing runs the root's shutdown before the program quits.
 */
#include "AppStartup.h"

#include "AllocatorTuning.h"
#include "ApiBaseUrlCheck.h"
#include "ApiHttpOverrides.h"
#include "AppLogger.h"
#include "AppPaths.h"
#include "AppRootController.h"
#include "AppRootWiring.h"
#include "AppNavigator.h"
#include "BootScreenController.h"
#include "Clock.h"
#include "CompletionWaiter.h"
#include "EnvironmentConfig.h"
#include "LogUploaderService.h"
#include "LowEndTuning.h"
#include "PictureProvider.h"
#include "Preferences.h"
#include "PreferencesRecovery.h"
#include "ServiceRegistry.h"
#include "SingleInstanceLock.h"
#include "StoreInfoManager.h"
#include "TC.h"
#include "ThemeController.h"
#include "Wakelock.h"
#include "WindowSetupStep.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <stdexcept>
#include <utility>

namespace {
// Logged as information, not as a warning: an empty hook is an accepted state and start-up goes
// on.
void skipped(const char* what)
{
    qInfo().noquote() << "[Startup]" << what << "not available - skipping";
}

// An address as it may be printed: no user name or password in it.
QString printableUrl(const QString& address)
{
    QUrl url(address);
    if (!url.isValid())
        return address;
    url.setUserInfo({});
    return url.toString();
}

// Throws the stored exception again to get at its type. The pointer must not be null; run()
// returns earlier when there was no failure.
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// All parameters are taken by value, so the function object and the shared results live in this
// coroutine's frame even after the waiting side has given up. The QPointer tells whether the
// waiter still exists.
QCoro::Task<void> runReconnect(std::function<QCoro::Task<PrinterReconnectResult>()> reconnect,
    std::shared_ptr<PrinterReconnectResult> result, std::shared_ptr<QString> error,
    QPointer<CompletionWaiter> waiter)
{
    try {
        const PrinterReconnectResult r = co_await reconnect();
        // A result that comes after the wait has ended is dropped, so it cannot change an outcome
        // already reported.
        if (waiter && !waiter->isDone())
            *result = r;
    } catch (const std::exception& e) {
        *error = QString::fromLocal8Bit(e.what());
    }
    // Reached after success and after a caught error alike; without it the other side would wait
    // out its full time.
    if (waiter)
        waiter->complete();
}
}

AppStartup::AppStartup(QObject* parent)
    : QObject(parent)
    , m_gate([this]() -> std::optional<bool> {
        // Reads the hooks at each question, because m_hooks is set only in steps(), long after the
        // gate is built. nullopt tells the gate that the state is unknown.
        if (m_hooks && m_hooks->hasInternet)
            return m_hooks->hasInternet();
        return std::nullopt;
    })
{
}

AppStartup::~AppStartup()
{
    // The engine takes the window down, and the window's last events would
    // reach this filter with this object half gone: the filter goes first,
    // then the engine, while the window pointer is still a member.
    if (m_window)
        m_window->removeEventFilter(this);
    m_engine.reset();
}

// Neighbouring string literals are joined by the compiler, so both macros have to be quoted
// strings. The result is the version, a plus sign and the build number. If either macro is
// undefined, the fallback is used.
QString AppStartup::versionText()
{
#if defined(BRELVO_VERSION) && defined(BRELVO_BUILD_NUMBER)
    return QStringLiteral(BRELVO_VERSION "+" BRELVO_BUILD_NUMBER);
#else
    return QStringLiteral("unknown+0");
#endif
}

QCoro::Task<void> AppStartup::run()
{
    std::exception_ptr failure;
    try {
        co_await steps();
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the upload
        // below has to be awaited.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const QString error = describe(failure);
    AppLogger::logError(error, {}, QStringLiteral("_appMain startup"));
    qWarning().noquote() << QStringLiteral("Error in _appMain: ") + error
            + QLatin1Char('\n'); // already in the file log
    // Awaited after the error was logged and before exit(), so the upload can take the error along
    // and finish while the event loop still runs.
    co_await LogUploaderService::upload();
    Wakelock::disable();
    QCoreApplication::exit(1);
}

void AppStartup::failPoint(const char* step)
{
    // Test hook: BRELVO_TEST_FAIL_STEP=<step> makes that step throw.
    if (qEnvironmentVariable("BRELVO_TEST_FAIL_STEP") == QLatin1String(step))
        throw std::runtime_error(std::string("Test failure at start-up step ") + step);
}

// The line is logged even when there is no boot screen to show it.
void AppStartup::setStatus(const QString& status)
{
    qInfo().noquote() << "[Startup] Boot status:" << status;
    if (m_bootScreen)
        m_bootScreen->setStatus(status);
}

QCoro::Task<void> AppStartup::steps()
{
    // Becomes null if this object is deleted while the coroutine is suspended. It is checked after
    // the waits below, before a member is touched again; a new co_await here needs the same check.
    QPointer<AppStartup> self(this);
    // 1. Stopwatch, image cache, HTTP client.
    m_boot.start();
    LowEndTuning::limitImageCache();
    ApiHttpOverrides::install();

    // 2. File logger with the version.
    AppLogger::initialize(versionText());
    AppLogger::captureCriticalMessages();

    // 3. One terminal per PC.
    if (!takeSingleInstanceLock()) {
        // Leaves without an exception, so run() sees no failure and the exit code stays 0.
        QCoreApplication::exit(0);
        co_return;
    }
    m_hooks
        = ServiceRegistry::instance().put<StartupHooks>(new StartupHooks, { .permanent = true });
    // Comes before the stages that read the hooks: they use m_hooks without a null check and pass
    // over an entry that is still empty when they reach it.
    installStartupHooks(*m_hooks);

    // 4. QML errors go to the log, then an upload attempt.
    m_engine = std::make_unique<QQmlApplicationEngine>();
    PictureProvider::install(*m_engine);
    // Connected before Main.qml is loaded, so errors from that first load are reported too.
    connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& w : warnings)
            reportUncaughtError(w.toString(), QStringLiteral("QML engine error report"));
    });

    // 5. Before anything opens the preferences store.
    PreferencesRecovery::recoverCorruptedPreferencesFile(
        QDir(AppPaths::supportDir()).filePath(Preferences::preferencesFileName()));

    // 6. Boot screen.
    failPoint("boot");
    showBootScreen();
    m_boot.mark(QStringLiteral("boot screen shown"));

    // 7. Window.
    co_await prepareWindow();
    if (!self)
        co_return;
    m_boot.mark(QStringLiteral("window ready"));
    grabForTests(QStringLiteral("boot_screen.png"));

    // 8.
    setStatus(QStringLiteral("Loading your settings..."));
    failPoint("settings");
    loadSettings();
    m_boot.mark(QStringLiteral("settings + store info loaded"));

    // 9.
    setStatus(QStringLiteral("Preparing receipts..."));
    failPoint("receipts");
    co_await prepareReceipts();
    if (!self)
        co_return;
    m_boot.mark(QStringLiteral("receipt logo prepared"));

    // 10.
    setStatus(QStringLiteral("Loading configuration..."));
    failPoint("configuration");
    loadConfiguration();

    // 11.
    setStatus(QStringLiteral("Connecting to printer..."));
    failPoint("printer");
    co_await connectPrinter();
    if (!self)
        co_return;

    // 12.
    setStatus(QStringLiteral("Preparing your workspace..."));
    failPoint("workspace");
    co_await prepareWorkspace();
    if (!self)
        co_return;
    m_boot.mark(QStringLiteral("dependencies set up"));

    // 13.
    setStatus(QStringLiteral("Almost there..."));
    failPoint("almost");
    almostThere();

    // 14. After the next frame: the inventory.
    afterNextFrame([this] {
        // Runs once a frame has been shown, so online() gives the state at that time and not the
        // one when this was queued.
        if (m_hooks->loadInventoryItems)
            m_hooks->loadInventoryItems(online());
        else
            skipped("InventoryController");
    });

    // 15. Log upload schedule.
    scheduleLogUploads();

    // 16. The application root replaces the boot screen.
    failPoint("app");
    startAppRoot();
    m_boot.mark(QStringLiteral("app started"));
    grabForTests(QStringLiteral("app_started.png"));

    // Test hook: BRELVO_TEST_THROW_IN_EVENT_LOOP=1 lets an error escape to
    // the event loop once the application runs.
    if (qEnvironmentVariableIsSet("BRELVO_TEST_THROW_IN_EVENT_LOOP"))
        QTimer::singleShot(
            0, this, [] { throw std::runtime_error("Test error escaping to the event loop"); });
}

void AppStartup::grabForTests(const QString& fileName)
{
    // Test hook: BRELVO_TEST_GRAB_DIR=<folder> saves a picture of the window
    // as it is now.
    const QString dir = qEnvironmentVariable("BRELVO_TEST_GRAB_DIR");
    if (dir.isEmpty() || !m_window)
        return;
    QSaveFile file(QDir(dir).filePath(fileName)); // whole or not at all, for a reader waiting on it
    if (file.open(QIODevice::WriteOnly) && m_window->grabWindow().save(&file, "PNG"))
        file.commit();
}

bool AppStartup::takeSingleInstanceLock()
{
    // Test hook: BRELVO_TEST_LOCK_ERROR=<QLockFile::LockError> makes the try fail with it.
    bool forced = false;
    // forced becomes true only when the variable holds a whole number; unset or other text leaves
    // the real lock call in place. The replacement has to be set before acquire().
    const int lockError = qEnvironmentVariableIntValue("BRELVO_TEST_LOCK_ERROR", &forced);
    if (forced)
        SingleInstanceLock::setLockCall(
            [lockError](QLockFile&) { return QLockFile::LockError(lockError); });
    auto result = SingleInstanceLock::acquire(SingleInstanceLock::defaultPath());
    switch (result.outcome) {
    case SingleInstanceLock::Outcome::Acquired:
        // Kept in a member so the lock is held beyond this function, for as long as this object
        // keeps it.
        m_instanceLock = std::move(result.held);
        return true;
    case SingleInstanceLock::Outcome::HeldByOther:
        AppLogger::log(QStringLiteral("Another Brelvo POS instance is already running - exiting"),
            QStringLiteral("WARN"));
        return false;
    case SingleInstanceLock::Outcome::Failed:
        break;
    }
    // Not another terminal: a real fault that must not pass for a clean exit.
    throw std::runtime_error(("Single-instance lock failed: " + result.error).toStdString());
}

// The import path, the "bootScreen" property and the registry's engine are set before load(),
// because loading already evaluates the QML that may use them. Everything after this stage may
// count on m_window, since both ways of not getting one throw.
void AppStartup::showBootScreen()
{
    m_bootScreen = new BootScreenController(6000, this);
    qInfo().noquote() << "[Startup] Boot status:" << m_bootScreen->status();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->rootContext()->setContextProperty(QStringLiteral("bootScreen"), m_bootScreen);
    ServiceRegistry::instance().attachEngine(m_engine.get());
    m_engine->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/Main.qml")));
    // load() does not throw on a QML error; an empty list of root objects is how the failure
    // shows.
    if (m_engine->rootObjects().isEmpty())
        throw std::runtime_error("the main window could not be created");
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    if (!m_window)
        throw std::runtime_error("the main view is not a window");
    m_window->installEventFilter(this);
}

// Runs fn once, on this object's thread, after a frame has been swapped. The connection is queued
// because frameSwapped can be emitted on the render thread. Without a window fn runs on the next
// turn of the event loop instead.
void AppStartup::afterNextFrame(std::function<void()> fn)
{
    if (!m_window) {
        QTimer::singleShot(0, this, std::move(fn));
        return;
    }
    // Shared because the slot has to disconnect itself, while connect() returns the handle only
    // after the slot has been made.
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Frames swapped before the first queued call ran have queued calls of
    // their own: only the first one runs fn.
    auto ran = std::make_shared<bool>(false);
    *connection = connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [connection, ran, fn = std::move(fn)] {
            QObject::disconnect(*connection);
            if (std::exchange(*ran, true))
                return;
            fn();
        },
        Qt::QueuedConnection);
    // Asks for a frame: an idle window draws none, and fn would wait until something else caused a
    // repaint.
    m_window->update();
}

QCoro::Task<void> AppStartup::prepareWindow()
{
    co_await WindowSetupStep::run(
        [this](std::function<void()> done) {
            // The set-up waits for a first frame, and done() tells the waiting step that it may
            // finish. setUpWindow() catches standard exceptions itself, so done() is still called
            // after such a failure.
            afterNextFrame([this, done = std::move(done)] {
                setUpWindow();
                done();
            });
        },
        this);
}

void AppStartup::setUpWindow()
{
    try {
        if (!m_window)
            throw std::runtime_error("no window");
        m_window->setFlag(Qt::FramelessWindowHint, true);
        m_window->showNormal();
        // The screen's own size: without a window manager full screen is
        // never granted, and a larger window runs off a smaller display.
        const QScreen* screen = m_window->screen();
        // 1920 by 1080 is used only when the window has no screen.
        m_window->resize(screen ? screen->geometry().size() : QSize(1920, 1080));
        m_window->setColor(Qt::transparent);
        m_window->show();
        m_window->showFullScreen();
        m_window->requestActivate();
    } catch (const std::exception& e) {
        // A failure is printed and start-up continues with the window as it then stands.
        qWarning().noquote() << "Window manager error:" << e.what();
    }
}

bool AppStartup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        event->ignore(); // closing goes through the application root's handler
        // Further close events while the shutdown runs are swallowed, so onWindowClose is started
        // once.
        if (m_closing)
            return true;
        m_closing = true;
        if (m_hooks && m_hooks->onWindowClose) {
            // The hooks are passed as an argument, not captured: a coroutine keeps its parameters
            // in its frame, but the lambda object itself is gone once the first suspension returns
            // here.
            [](StartupHooks* hooks) -> QCoro::Task<void> {
                try {
                    co_await hooks->onWindowClose();
                } catch (const std::exception& e) {
                    qWarning().noquote() << "Window close error:" << e.what();
                }
                // Also reached when the handler failed with a standard exception, so a failed
                // shutdown step does not keep the program open.
                QCoreApplication::quit();
            }(m_hooks);
        } else {
            // Taken while the root has not yet set its close handler, for example during the boot
            // screen: there is nothing to shut down in order.
            QCoreApplication::quit();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppStartup::loadSettings()
{
    // Read before the controller is made, so it starts in the saved mode and needs no switch
    // afterwards.
    const auto mode = ThemeController::loadSavedThemeMode();
    ServiceRegistry::instance().put<ThemeController>(new ThemeController(mode),
        { .permanent = true, .qmlName = QStringLiteral("themeController") });
    if (m_hooks->registerAppStateController)
        m_hooks->registerAppStateController();
    else
        skipped("AppStateController");
    // Landscape and immersive mode: a desktop window has nothing to rotate.
    Wakelock::enable();
    EnvironmentConfig::setCurrentEnvironment(Environment::production);
    qInfo().noquote() << "Flavor:" << EnvironmentConfig::resolvedFlavor() << "| Environment:"
                      << environmentText(EnvironmentConfig::currentEnvironment());
    Preferences::keyValueStore();
    StoreInfoManager::initialize();
}

// A failed logo is printed and start-up goes on, whereas an exception from loadConfiguration()
// ends it.
QCoro::Task<void> AppStartup::prepareReceipts()
{
    if (!m_hooks->prewarmReceiptLogo) {
        skipped("ReceiptLogoResolver");
        co_return;
    }
    try {
        co_await m_hooks->prewarmReceiptLogo();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error caching restaurant logo:" << e.what();
    }
}

void AppStartup::loadConfiguration()
{
    loadEnvironmentFile();
    // A failed load makes the first read throw, which ends start-up. No
    // secret (API key, MQTT login, map key) is printed here.
    // Checked before anything (the log upload included) sends the secrets.
    if (const QString refusal = ApiBaseUrlCheck::refusal(EnvironmentConfig::apiBaseUrl());
        !refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
    qInfo().noquote() << "Environment:" << EnvironmentConfig::environmentName();
    qInfo().noquote() << "API Base URL:" << printableUrl(EnvironmentConfig::apiBaseUrl());
    qInfo().noquote() << "Support Phone:" << EnvironmentConfig::supportPhone();
    qInfo().noquote() << "Support Email:" << EnvironmentConfig::supportEmail();
    qInfo().noquote() << "Debug Mode:" << (EnvironmentConfig::isDebugMode() ? "true" : "false");
    qInfo().noquote() << "Device Type:" << EnvironmentConfig::deviceType();
    qInfo().noquote() << "Branch ID:" << EnvironmentConfig::branchId();
    // Registered only after the API address has been accepted above.
    if (m_hooks->registerConnectivityService)
        m_hooks->registerConnectivityService();
    else
        skipped("ConnectivityService");
}

QCoro::Task<void> AppStartup::connectPrinter()
{
    // This coroutine needs its own guard: the check in steps() comes after this one has finished,
    // too late for the members used below.
    QPointer<AppStartup> self(this);
    if (!m_hooks->initPrinterProvider) {
        skipped("PrinterProvider");
        m_boot.mark(QStringLiteral("printer provider initialised"));
    } else {
        co_await m_hooks->initPrinterProvider();
        if (!self)
            co_return;
        m_boot.mark(QStringLiteral("printer provider initialised"));
        const QString name
            = m_hooks->firstConnectedPrinterName ? m_hooks->firstConnectedPrinterName() : QString();
        // Reconnecting needs both a saved name and the reconnect hook. An absent
        // firstConnectedPrinterName hook gives an empty name and so counts as no saved printer.
        if (name.isEmpty() || !m_hooks->reconnectFirstPrinter)
            qInfo().noquote() << "No saved printer found - skipping auto-reconnect";
        else
            reconnectPrinterInBackground(name); // not waited for
    }
    if (m_hooks->registerCashDrawerManager)
        m_hooks->registerCashDrawerManager();
    else
        skipped("CashDrawerManager");
}

// Takes the name by value because connectPrinter() goes on and ends while this is still suspended.
QCoro::Task<void> AppStartup::reconnectPrinterInBackground(QString name)
{
    qInfo().noquote() << "Auto-reconnecting to saved printer in the background:" << name;
    // Starts out as the timeout outcome. If runReconnect() stores nothing within the 15000 ms
    // wait, this is what gets reported.
    auto result = std::make_shared<PrinterReconnectResult>(
        PrinterReconnectResult { false, QStringLiteral("Printer connection timed out") });
    auto error = std::make_shared<QString>();
    QPointer<AppStartup> self(this);
    auto* waiter = new CompletionWaiter(15000, this);
    // Started but not awaited; it reports back through the waiter. A copy of the hook goes with
    // it.
    runReconnect(m_hooks->reconnectFirstPrinter, result, error, waiter);
    co_await waiter->wait();
    if (!self)
        co_return;
    // Deleted later, not at once, because this coroutine may have been resumed from inside the
    // waiter's own code.
    waiter->deleteLater();
    if (!error->isEmpty())
        qWarning().noquote() << "Auto-reconnect error:" << *error;
    else if (result->success)
        qInfo().noquote() << "Auto-reconnect successful:" << name;
    else
        qWarning().noquote() << "Auto-reconnect failed:" << result->message;
    // After an exception, result still holds its starting value and error is set, so the mark
    // reads success=false, as it does after a timeout.
    m_boot.mark(QStringLiteral("printer auto-reconnect finished (background, success=%1)")
                    .arg(result->success && error->isEmpty() ? QStringLiteral("true")
                                                             : QStringLiteral("false")));
}

// Exceptions are not caught here, so a failed set-up ends start-up through run().
QCoro::Task<void> AppStartup::prepareWorkspace()
{
    if (m_hooks->setupDependencies)
        co_await m_hooks->setupDependencies();
    else
        skipped("Composition root");
}

// An unknown state counts as offline, as does an absent hook. The gate is handed the unknown state
// as it is.
bool AppStartup::online() const
{
    return m_hooks && m_hooks->hasInternet && m_hooks->hasInternet().value_or(false);
}

void AppStartup::almostThere()
{
    if (m_hooks->testOfflineServices)
        m_hooks->testOfflineServices();
    else
        skipped("Start-up service check");
    if (m_hooks->registerNavigationAndConnectivityControllers)
        m_hooks->registerNavigationAndConnectivityControllers();
    // Asked once: a terminal that is offline at this moment does not initialise the updater here
    // later on.
    if (online() && m_hooks->initializeUpdater) {
        // Not awaited, so a slow updater does not hold up the application root. The function is
        // passed by value to stay alive in the coroutine's frame, and errors are caught here
        // because nobody awaits the task.
        [](std::function<QCoro::Task<void>()> init) -> QCoro::Task<void> {
            try {
                co_await init();
            } catch (const std::exception& e) {
                qWarning().noquote() << "Updater init error:" << e.what();
            }
        }(m_hooks->initializeUpdater);
    }
}

void AppStartup::scheduleLogUploads()
{
    m_gate.schedule(this);
    // With this hook a returning connection triggers an attempt at once, in addition to the gate's
    // schedule.
    if (m_hooks->onInternetRestored)
        m_hooks->onInternetRestored(this, [this] { uploadLogsIfOnline(); });
}

// install() comes first because it registers the navigator looked up below. The page signals are
// connected before the splash opens, so they cover every page from the first one on.
void AppStartup::startAppRoot()
{
    TC::instance().setAppRootActive(true);
    AppRootController* root = AppRootWiring::install(m_window, *m_hooks);
    m_window->setProperty("appStarted", true);
    auto* navigator = ServiceRegistry::instance().find<AppNavigator>();
    // A screen left gives its memory back: its JavaScript objects, its
    // compiled types (made again from the compiled cache when it reopens)
    // and the heap pages it freed. Once for pages that close together.
    connect(navigator, &AppNavigator::pageGone, this, [this] {
        if (m_releaseQueued)
            return;
        m_releaseQueued = true;
        // Waits for the next turn of the event loop, so pages closing in the same turn share one
        // run. If three pages close together, the first queues the work and the other two find the
        // flag set.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the work, so a page that closes from now on queues a run of its own.
            m_releaseQueued = false;
            // The order matters: collecting garbage first drops references to components, trimming
            // can then discard the unused ones, and the freed pages are given back last.
            m_engine->collectGarbage();
            m_engine->trimComponentCache();
            AllocatorTuning::giveBackFreedMemory();
        });
    });
    // Test hook: with BRELVO_TEST_GRAB_DIR each route is saved as
    // "route<name>.png" once its transition has settled.
    if (qEnvironmentVariableIsSet("BRELVO_TEST_GRAB_DIR"))
        connect(navigator, &AppNavigator::historyChanged, this, [this, navigator] {
            // Taken at the change, because another route may be current 1500 ms later.
            const QString name = navigator->currentRoute();
            QTimer::singleShot(1500, this, [this, name] {
                // A slash would act as a folder separator, so "/order-details" is saved as
                // "route_order-details.png".
                grabForTests(QStringLiteral("route%1.png").arg(QString(name).replace('/', '_')));
            });
        });
    AppRootWiring::showSplash(navigator);
    // Queued after the splash was shown, so the root's later work follows a frame. The QPointer
    // covers a root deleted before then.
    afterNextFrame([root = QPointer<AppRootController>(root)] {
        if (root)
            root->afterFirstFrame();
    });
}

void AppStartup::uploadLogsIfOnline()
{
    m_gate.run();
}

// Logs first, so that an upload started by the next call can include this error. The gate decides
// whether one takes place.
void AppStartup::reportUncaughtError(const QString& error, const QString& context)
{
    AppLogger::logError(error, {}, context);
    uploadLogsIfOnline();
}
