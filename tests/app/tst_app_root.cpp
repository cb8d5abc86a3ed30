/*
 * Drives AppRootController through update checks, the restart notice, lifecycle states and
 * closing, without a real window or network. services() replaces the controller's hooks with
 * lambdas that read the fixture's fields or append a word to calls, so a test checks both what ran
 * and in which order. Time moves only through the manual clock, which makes a day's wait immediate
 * and exact. init() restores the fields, the clock and the shared snackbar before each test.
 */
#include "AppRootController.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "LogCapture.h"
#include "Preferences.h"
#include "SignedOutTerminal.h"

#include <QtTest>

#include <optional>

// The application root's behaviour on fake window, lifecycle, network and
// update sources, on a manual clock.
class TestAppRoot : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    QStringList calls;
    bool online = true;
    bool wakelock = false;
    QString route = QStringLiteral("/menu");
    int updateChecks = 0;

    // Starts from the default services and overrides the hooks the tests steer or record. The
    // lambdas hold this and read the fields when called, so a test can change online or route
    // after the root is built.
    AppRootServices services()
    {
        AppRootServices s = AppRootController::defaultServices();
        s.hasInternet = [this] { return std::optional<bool>(online); };
        s.refreshInternetStatus = [this]() -> QCoro::Task<> {
            calls << "refreshInternetStatus";
            co_return;
        };
        s.checkForUpdate = [this]() -> QCoro::Task<> {
            ++updateChecks;
            co_return;
        };
        s.currentRoute = [this] { return route; };
        s.wakelockEnabled = [this] { return wakelock; };
        s.enableWakelock = [this] { calls << "wakelock on"; };
        s.disableWakelock = [this] { calls << "wakelock off"; };
        s.setOrientations = [this](bool landscape) {
            calls << (landscape ? "landscape only" : "four orientations");
        };
        s.isDemoBuild = [] { return false; };
        s.clearDemoData = [this]() -> QCoro::Task<> {
            calls << "demo clear";
            co_return;
        };
        s.killScaleHelpers = [this] { calls << "scale helpers killed"; };
        // The one hook that takes time: it is recorded after 300 ms of manual clock, so closing
        // stays suspended until a test advances the clock.
        s.lifecycleClosingPush = [this]() -> QCoro::Task<> {
            co_await Clock::instance().sleep(300);
            calls << "closing push";
        };
        s.closeDatabase = [this] { calls << "closeDatabase"; };
        s.destroyWindow = [this] { calls << "window destroyed"; };
        s.version = [] { return QStringLiteral("1.4.0"); };
        return s;
    }

private slots:
    void init()
    {
        clock = std::make_unique<ManualClock>();
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        calls.clear();
        online = true;
        wakelock = false;
        route = QStringLiteral("/menu");
        updateChecks = 0;
        AppSnackbar::instance().reset();
    }
    // The manual clock must be uninstalled last, after the snackbar and the terminal that were
    // used with it.
    void cleanup()
    {
        AppSnackbar::instance().reset();
        terminal.reset();
        Clock::setInstance(nullptr);
    }

    // Stepping to 14999 ms and then one more pins the first check to exactly 15 seconds.
    void onlineAtFirstFrameChecksAfterFifteenSecondsThenDaily()
    {
        AppRootController root(services());
        root.afterFirstFrame();
        clock->advance(14999);
        QCOMPARE(updateChecks, 0);
        clock->advance(1);
        QCOMPARE(updateChecks, 1);
        // The daily interval counts from the first frame, not from the first check. 15000 ms have
        // passed, so advancing by the interval less 15000 lands exactly on its first tick and
        // brings the count to 2.
        clock->advance(AppRootController::dailyUpdateCheckMs - 15000);
        QCOMPARE(updateChecks, 2);
        online = false; // the daily tick checks only while online
        clock->advance(AppRootController::dailyUpdateCheckMs);
        QCOMPARE(updateChecks, 2);
        online = true;
        clock->advance(AppRootController::dailyUpdateCheckMs);
        QCOMPARE(updateChecks, 3);
    }

    void firstCheckSkippedOnStartRoutes_data()
    {
        QTest::addColumn<QString>("at");
        QTest::newRow("splash") << "/splash";
        QTest::newRow("login") << "/login";
        QTest::newRow("home") << "/";
    }
    void firstCheckSkippedOnStartRoutes()
    {
        QFETCH(QString, at);
        route = at;
        // Held in an optional so that the capture can be ended early; the lines are copied out
        // before reset() destroys it.
        std::optional<LogCapture> log(std::in_place);
        AppRootController root(services());
        root.afterFirstFrame();
        clock->advance(15000);
        const QStringList lines = log->texts();
        log.reset();
        QCOMPARE(updateChecks, 0);
        QVERIFY(lines.contains(QStringLiteral("Still on %1, skipping update check").arg(at)));
        QVERIFY(root.dailyCheckScheduled());
        clock->advance(AppRootController::dailyUpdateCheckMs);
        QCOMPARE(updateChecks, 1); // the daily one runs whatever the route
    }

    // Being offline at the first frame also leaves the daily check unscheduled, so two full
    // intervals bring no check.
    void offlineAtFirstFrameNeverChecks()
    {
        online = false;
        AppRootController root(services());
        root.afterFirstFrame();
        online = true; // the internet returning later changes nothing
        clock->advance(2 * AppRootController::dailyUpdateCheckMs);
        QCOMPARE(updateChecks, 0);
        QVERIFY(!root.dailyCheckScheduled());
    }

    // The stored flag makes start() show the notice and is set to false at once. The second root
    // reads the same preferences, finds false and stays silent.
    void pendingRestartShowsTheNoticeOnce()
    {
        Preferences::keyValueStore().setBool(QStringLiteral("pending_restart"), true);
        {
            AppRootController root(services());
            root.start();
            QVERIFY(AppSnackbar::instance().showing());
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Update Completed"));
            QCOMPARE(AppSnackbar::instance().message(),
                QStringLiteral("Brelvo POS has been updated to version 1.4.0"));
            QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("success"));
            QCOMPARE(AppSnackbar::instance().durationMs(), AppRootController::updateNoticeMs);
            QCOMPARE(Preferences::keyValueStore().value(QStringLiteral("pending_restart")),
                QJsonValue(false));
            clock->advance(3000);
            QVERIFY(!AppSnackbar::instance().showing());
        }
        AppRootController again(services());
        again.start();
        QVERIFY(!AppSnackbar::instance().showing());
    }

    // Clears calls before each state, so every comparison shows the effect of that state alone.
    // "inactive" must change nothing: the wakelock taken on "resumed" stays on.
    void lifecycleKeepsTheScreenAwakeOnlyWhenShown()
    {
        AppRootController root(services());
        root.start();
        QCOMPARE(calls, QStringList({ "landscape only" }));
        calls.clear();
        QCoro::waitFor(root.handleLifecycle("resumed"));
        QCOMPARE(calls, QStringList({ "wakelock on", "landscape only", "refreshInternetStatus" }));
        QVERIFY(root.wakelockFlag());
        calls.clear();
        QCoro::waitFor(root.handleLifecycle("inactive"));
        QVERIFY(calls.isEmpty());
        QVERIFY(root.wakelockFlag());
        for (const char* state : { "hidden", "paused" }) {
            calls.clear();
            QCoro::waitFor(root.handleLifecycle(QString::fromLatin1(state)));
            QCOMPARE(calls, QStringList({ "wakelock off" }));
            QVERIFY(!root.wakelockFlag());
        }
        calls.clear();
        QCoro::waitFor(root.handleLifecycle("detached"));
        QCOMPARE(calls, QStringList({ "wakelock off", "four orientations" }));
    }

    void closingRunsEachStepInOrder_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("normal build") << false
                                      << QStringList { "scale helpers killed", "closing push",
                                             "closeDatabase", "window destroyed" };
        QTest::newRow("demo build") << true
                                    << QStringList { "demo clear", "scale helpers killed",
                                           "closing push", "closeDatabase", "window destroyed" };
    }
    // Starts closing without waiting for it, so that the steps before and after the delayed push
    // can be checked separately.
    void closingRunsEachStepInOrder()
    {
        QFETCH(bool, demo);
        QFETCH(QStringList, expected);
        AppRootServices s = services();
        s.isDemoBuild = [demo] { return demo; };
        AppRootController root(s);
        bool done = false;
        // The root and the flag are passed as parameters, not captured: the lambda is a temporary
        // that is gone after this statement, while the coroutine is still suspended. Captures
        // would dangle, but references to these two locals stay valid until the test ends.
        auto task = [](AppRootController& r, bool& flag) -> QCoro::Task<> {
            auto task = r.closeWindow();
            co_await std::move(task);
            flag = true;
        }(root, done);
        // The push has not recorded itself yet, so the list holds one step in a normal build and
        // two in a demo build.
        QCOMPARE(calls, expected.mid(0, demo ? 2 : 1)); // waiting for the closing push
        clock->advance(300);
        QVERIFY(done);
        QCOMPARE(calls, expected);
    }

    // Each step before the last one throws, and the window must still be destroyed.
    void aFailingStepIsSkipped()
    {
        AppRootServices s = services();
        s.isDemoBuild = [] { return true; };
        // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
        // error is then kept in the task and appears when it is awaited. The plain lambdas throw
        // directly from the call, so both ways of failing are covered.
        s.clearDemoData = []() -> QCoro::Task<> { throw std::runtime_error("boxes locked"); co_return; };
        s.killScaleHelpers = [] { throw std::runtime_error("no such process"); };
        s.lifecycleClosingPush = []() -> QCoro::Task<> { throw std::runtime_error("offline"); co_return; };
        s.closeDatabase = [] { throw std::runtime_error("busy"); };
        AppRootController root(s);
        QCoro::waitFor(root.closeWindow());
        QCOMPARE(calls, QStringList({ "window destroyed" }));
    }
};

QTEST_GUILESS_MAIN(TestAppRoot)
#include "tst_app_root.moc"
