/*
 * Feeds connectivity changes through a fake checker and checks what follows: the notice, the
 * restore steps and the log lines. A report travels from FakeChecker through ConnectivityService
 * to ConnectivityController, whose hooks are replaced by recorders that append to one list. init()
 * builds this chain anew for each test in the service registry and cleanup() resets it, whereas
 * the notice is a singleton and has to be hidden by hand. Two further groups check the network
 * guards against offline probes and the banner as drawn in QML.
 */
#include "Clock.h"
#include "ConnectivityController.h"
#include "ConnectivityNotice.h"
#include "FakeReachability.h"
#include "LogCapture.h"
#include "NetworkCheckMixin.h"
#include "NetworkConnectivityService.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"

#include <QQuickItem>
#include <QtTest>

#include <optional>

// The terminal's reaction to the internet flag, the notices it shows and the
// network guards of the controllers.
class TestConnectivityState : public QObject {
    Q_OBJECT
    ManualClock clock;
    // These three are set again by init() before each test; cleanup() resets the registry without
    // nulling them, so don't use them after that.
    FakeChecker* checker = nullptr;
    ConnectivityService* connectivity = nullptr;
    ConnectivityController* controller = nullptr;
    // The hooks append in the order they are called, so comparing this one list checks both which
    // restore steps ran and in what sequence.
    QStringList calls;
    QString route = QStringLiteral("/menu");
    std::optional<LogCapture> log; // the console, passed on to Qt Test's

    // Builds hooks that note their name and report success at once. The coroutines await nothing,
    // so they finish within the call, and the tests can read the list straight after a report
    // without running the event loop.
    ConnectivityRestoreHooks recordingHooks()
    {
        ConnectivityRestoreHooks hooks;
        hooks.recheckNow = [this] {
            calls << "recheck";
            return true;
        };
        hooks.onInternetRestored = [this]() -> QCoro::Task<void> {
            calls << "restore";
            co_return;
        };
        hooks.syncAll = [this]() -> QCoro::Task<bool> {
            calls << "syncAll";
            co_return true;
        };
        hooks.reloadInventory = [this] {
            calls << "inventory";
            return true;
        };
        // Reads the member when called, not when installed, so a test can change the route after
        // init() has set the hooks.
        hooks.currentRoute = [this] { return route; };
        hooks.fetchOrders = [this]() -> QCoro::Task<void> {
            calls << "orders";
            co_return;
        };
        return hooks;
    }

    // Writes a picture only when the environment names a directory; an ordinary run leaves no
    // files behind.
    static void grabTo(QmlScreenHarness& harness, const QString& name)
    {
        const QString dir = qEnvironmentVariable("BRELVO_GRAB_DIR");
        if (!dir.isEmpty())
            harness.grab().save(dir + QLatin1Char('/') + name);
    }

private slots:
    // The optional lets the capture begin and end with the test run instead of with the lifetime
    // of the test object.
    void initTestCase() { log.emplace(LogCapture::PassOn::yes); }
    void cleanupTestCase() { log.reset(); }
    void init()
    {
        Clock::setInstance(&clock);
        checker = new FakeChecker;
        connectivity
            = ServiceRegistry::instance().put<ConnectivityService>(new ConnectivityService(checker));
        // Waits for the first online result before the controller is made. Tests then start from a
        // known online state, in which report(false) is a real change and report(true) is not.
        QTRY_VERIFY(connectivity->hasInternet());
        auto* made = new ConnectivityController;
        made->setHooks(recordingHooks());
        controller = ServiceRegistry::instance().put<ConnectivityController>(made);
        // Cleared last, so nothing recorded or logged during the set-up counts towards a test.
        calls.clear();
        log->clear();
        route = QStringLiteral("/menu");
    }
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        // The notice outlives the registry; left showing, it would fail the next test's check that
        // nothing is shown yet.
        ConnectivityNotice::instance().hide();
        Clock::setInstance(nullptr);
    }

    void lossThenReturnShowsBothNoticesAndRunsTheRestore()
    {
        ConnectivityNotice& notice = ConnectivityNotice::instance();
        checker->report(true); // the same value again: nothing
        QVERIFY(!notice.showing());
        QVERIFY(calls.isEmpty());

        checker->report(false);
        QVERIFY(notice.showing());
        QCOMPARE(notice.title(), QStringLiteral("Offline Mode"));
        QCOMPARE(notice.message(), QStringLiteral("No internet connection. Working with offline data."));
        QVERIFY(log->texts().contains(
            "🔴 Internet lost - Offline mode active (app continues with cached data)"));
        QVERIFY(controller->wasOffline());

        checker->report(true);
        QCOMPARE(notice.title(), QStringLiteral("Connection Restored"));
        QCOMPARE(notice.message(),
            QStringLiteral("Internet connection has been restored. Syncing data..."));
        QVERIFY(!controller->wasOffline());
        // No "orders" entry, because the route is still "/menu".
        QCOMPARE(calls, QStringList({ "recheck", "restore", "syncAll", "inventory" }));
        QVERIFY(log->texts().contains("✅ Background sync completed successfully"));
        // The time counts from the restored notice: it must be there one millisecond before
        // displayMs has passed and gone when it has.
        clock.advance(ConnectivityNotice::displayMs - 1);
        QVERIFY(notice.showing());
        clock.advance(1);
        QVERIFY(!notice.showing());

        // A return without a loss notice before it shows nothing.
        controller->handleConnectivityChange(true);
        QVERIFY(!notice.showing());
        // The direct call gets past the checker, which ignores a repeated value. The count goes
        // from 1 to 2: the sync runs again although no notice is shown.
        QCOMPARE(calls.count("syncAll"), 2);
    }

    void ordersListReloadsOnlyWhenOpen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("orders") << "/orders" << true;
        QTest::newRow("menu") << "/menu" << false;
    }
    void ordersListReloadsOnlyWhenOpen()
    {
        QFETCH(QString, route);
        QFETCH(bool, reloaded);
        // The fetched local hides the member of the same name; the currentRoute hook reads the
        // member, so it needs the explicit this.
        this->route = route;
        // Both reports are needed: the restore runs on a change to online, and init() leaves the
        // state online already.
        checker->report(false);
        checker->report(true);
        QCOMPARE(calls.contains("orders"), reloaded);
        QCOMPARE(log->texts().contains("🔄 Still on Orders screen - refreshing to show synced status"),
            reloaded);
    }

    // Makes one hook throw and takes two away, then looks for the closing log line to prove that
    // the sequence still reached its end.
    void aFailingRestoreStepDoesNotStopTheRest()
    {
        ConnectivityRestoreHooks hooks = recordingHooks();
        hooks.onInternetRestored = []() -> QCoro::Task<void> {
            // The co_return below is not reached, but it makes the lambda a coroutine. The
            // exception is therefore stored in the task and appears when the task is awaited,
            // instead of leaving the hook call directly.
            throw std::runtime_error("disk full");
            co_return;
        };
        // Empty hooks are a permitted state: without syncAll the sync is skipped with a log line,
        // and the refresh still completes.
        hooks.syncAll = {};
        hooks.reloadInventory = {};
        controller->setHooks(hooks);
        checker->report(false);
        checker->report(true);
        QVERIFY(log->texts().contains("❌ Error during onInternetRestored: disk full"));
        QVERIFY(log->texts().contains("SyncService not registered - skipping background sync"));
        QVERIFY(log->texts().contains("✅ App data refresh completed (session preserved)"));
    }

    void guardsBeforeBackOfficeCalls()
    {
        // Without the core service: online, with a warning.
        QVERIFY(NetworkCheckMixin::isOnline());
        QVERIFY(QCoro::waitFor(NetworkCheckMixin::checkNetworkBeforeApiCall("customers")));
        QVERIFY(log->texts().contains("NetworkConnectivityService not registered - assuming online"));

        auto* network = ServiceRegistry::instance().put<NetworkConnectivityService>(offlineProbes());
        // The probes' result arrives through the event loop, so the offline state is waited for.
        QTRY_VERIFY(!network->isConnected());
        // Drops the earlier "assuming online" warning, so that the empty-log check below speaks
        // for the offline guards alone.
        log->clear();
        QVERIFY(!NetworkCheckMixin::isOnline());
        // This guard refuses without logging, unlike checkNetworkBeforeApiCall(), which names the
        // data it was asked for.
        QVERIFY(!QCoro::waitFor(NetworkCheckMixin::checkNetworkWithCustomMessage()));
        QVERIFY(log->texts().isEmpty());
        QVERIFY(!QCoro::waitFor(NetworkCheckMixin::checkNetworkBeforeApiCall("customers")));
        // The size must be exactly 1: the refusal is logged, and logged once.
        QCOMPARE(log->texts().filter("📴 Offline mode detected - Cannot fetch customers data").size(), 1);
    }

    void bannerShowsEachNotice_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("title");
        QTest::newRow("offline") << true << "Offline Mode";
        QTest::newRow("restored") << false << "Connection Restored";
    }
    // Calls the notice directly, with no connectivity report, so a failure here points to the
    // drawing and not to the chain before it.
    void bannerShowsEachNotice()
    {
        QFETCH(bool, offline);
        QFETCH(QString, title);
        QmlScreenHarness harness;
        QQuickItem* root = harness.loadInline(R"(
            import QtQuick
            import Brelvo.Shell
            Rectangle { width: 800; height: 300; color: "white"
                        NoticeHost { messenger: true } })",
            {}, { 800, 300 });
        QVERIFY2(root, qPrintable(harness.warningReport()));
        // The notice is raised after the host has loaded, so the banner has to react to a change
        // and not just read a starting value.
        if (offline)
            ConnectivityNotice::instance().showOffline();
        else
            ConnectivityNotice::instance().showRestored();
        harness.settle();
        QQuickItem* bar = harness.find(QStringLiteral("connectivityNotice"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(harness.find(QStringLiteral("connectivityTitle"))->property("text").toString(), title);
        // An empty point is the bar's own top left corner; mapped to the scene it must lie in the
        // first 50 of the window's 300 pixels.
        QVERIFY(bar->mapToScene({}).y() < 50); // at the top
        grabTo(harness, offline ? QStringLiteral("connectivity_offline.png")
                                : QStringLiteral("connectivity_restored.png"));
        QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warningReport()));
    }
};

QTEST_MAIN(TestConnectivityState)
#include "tst_connectivity_state.moc"
