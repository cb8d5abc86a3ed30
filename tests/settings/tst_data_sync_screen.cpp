/*
 * Runs the data sync page against a real SyncService that pulls from a FakeBackOffice, presses its
 * button and reads its texts back. init() builds the chain in order of dependency: clock, fake
 * server, API settings that point at it, database, connectivity service, engine and last the
 * DataSyncController given to the page. Tests steer a pull by replacing the fake's answer on the
 * category path, then compare the page, the AppSnackbar and the posSettings of StoreInfoManager.
 * Clock, snackbar, registry and branch database are process-wide, so cleanup() resets or detaches
 * them after each test.
 */
#include "ApiService.h"
#include "AppSnackbar.h"
#include "BranchInfoManager.h"
#include "Clock.h"
#include "DataSyncController.h"
#include "DatabaseService.h"
#include "DemoSeed.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "PullWiring.h"
#include "QmlScreenHarness.h"
#include "ScreenGrabs.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
const QUrl kDataSyncScreen("qrc:/Brelvo/Settings/qml/DataSyncScreen.qml");
const QString kSyncCategoriesPath = QStringLiteral("/admin/pos-category");

// A failed QVERIFY returns only from this helper: the test is marked failed, but the caller runs
// on.
void saveSyncPng(QmlScreenHarness& harness, const QString& name)
{
    QVERIFY(saveScreenGrab(harness, QStringLiteral("settings"), name));
}

// Null counts as not shown, so a negated check also holds for an item the page has not created.
bool syncShown(QQuickItem* item)
{
    if (!item)
        return false;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return true;
}

// The marker text makes a wrong object name readable in a failed QCOMPARE, where a null item would
// crash.
QString syncText(QmlScreenHarness& harness, const QString& name)
{
    QQuickItem* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}
}

// The data sync page over the real sync engine, its pull going to a fake
// back office that serves the demo outlet; time is the test's clock.
class TestDataSyncScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // Clock keeps only a raw pointer to this, so cleanup() clears that pointer before freeing it.
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<FakeBackOffice> fake;
    std::unique_ptr<DatabaseService> db;
    std::unique_ptr<NetworkConnectivityService> net;
    // Built on raw pointers to net and db, so it must be destroyed before both.
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<DataSyncController> controller;
    // Runs of the reload callback given to the controller. One fixture object serves all the
    // tests, so init() sets it back to zero.
    int menuReloads = 0;

    // The page refers to the fixture's controller, so a harness must be gone before cleanup(); as
    // a local of the test it is.
    QQuickItem* open(QmlScreenHarness& harness)
    {
        return harness.load(kDataSyncScreen,
            { { "controller", QVariant::fromValue(controller.get()) } }, { 1000, 700 });
    }
    // What the page's button does, awaited.
    bool pressSyncNow(QmlScreenHarness& harness)
    {
        QQuickItem* button = harness.find(QStringLiteral("syncButton"));
        // A missing or disabled button gives false without a click; aRunningPullThenSuccess()
        // relies on this.
        if (!button || !button->isEnabled())
            return false;
        // The spy has to exist before the click, or a pull that ends while the click is being
        // handled would be missed.
        QSignalSpy done(controller.get(), &DataSyncController::syncFinished);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // wait() sees only signals that arrive after it starts. If the pull ended during the
        // click, it runs its full 30 s and the size check then gives true.
        return done.wait(30000) || done.size() == 1;
    }
    QJsonObject storedBranchSettings()
    {
        // There are two levels to unwrap, and both must hold something before the second
        // dereference. If either is empty the result is an empty object.
        const auto stored = BranchInfoManager::storedSettings(1);
        return stored && *stored ? **stored : QJsonObject();
    }

private slots:
    void init()
    {
        // A notice left over from the previous test could otherwise satisfy this one's checks.
        AppSnackbar::instance().reset();
        terminal = std::make_unique<SignedOutTerminal>();
        // The "5/3 09:07" expected in lastSyncOfThisProcess() is this moment: the clock stands
        // still unless a test moves it.
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        Clock::setInstance(clock.get());
        fake = std::make_unique<FakeBackOffice>();
        // The server must be listening before its address goes into API_BASE_URL and its port to
        // the probes.
        QVERIFY(fake->listen());
        DemoSeed::seed(*fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        // The marker tells where posSettings() comes from: "configuration" is this record, as long
        // as no stored branch settings replace it.
        StoreInfoManager::saveStoreInfo({ { "tenantId", 1 }, { "branchId", 1 },
            { "device", QJsonObject { { "id", 9 }, { "type", "pos" } } },
            { "posSettings", QJsonObject { { "marker", "configuration" } } } });
        ServiceRegistry::instance().put<ApiService>(new ApiService);
        db = std::make_unique<DatabaseService>();
        QVERIFY(db->initialize());
        BranchInfoManager::setDatabase(db.get());
        StoreInfoManager::refreshBranchSettingsFromStore(); // none stored yet
        // Never started: it keeps reporting the internet as reachable.
        net.reset(probesTo(fake->port()));
        sync = std::make_unique<SyncService>(net.get(), db.get());
        PullWiring::installPullCallbacks(*sync);
        menuReloads = 0;
        // The reload only counts and finishes at once, so menuReloads says how often the
        // controller asked for it.
        controller = std::make_unique<DataSyncController>(sync.get(), [this]() -> QCoro::Task<> {
            ++menuReloads;
            co_return;
        });
    }
    void cleanup()
    {
        // Users go before what they point to: the controller before the engine, the engine before
        // the connectivity service and the database.
        controller.reset();
        sync.reset();
        net.reset();
        // Detached while db still exists, because the manager was given only its raw pointer.
        BranchInfoManager::setDatabase(nullptr);
        ServiceRegistry::instance().reset();
        db->closeDatabase();
        db.reset();
        fake.reset();
        Clock::setInstance(nullptr);
        clock.reset();
        terminal.reset();
        AppSnackbar::instance().reset();
    }

    void withoutTheSyncEngineOnlyTheNotice()
    {
        // No engine and an empty reload callback, which is not reached since nothing is pressed.
        // Declared before the harness, so it outlives the page.
        DataSyncController alone(nullptr, {});
        QmlScreenHarness harness;
        QVERIFY(harness.load(
            kDataSyncScreen, { { "controller", QVariant::fromValue(&alone) } }, { 1000, 700 }));
        harness.settle();
        QVERIFY(syncShown(harness.find("syncUnavailable")));
        QCOMPARE(
            syncText(harness, "syncUnavailable"), QStringLiteral("Sync service not available"));
        QVERIFY(!syncShown(harness.find("syncCard")));
        QVERIFY(!syncShown(harness.find("syncButton")));
    }

    // The rows sit on both sides of each step: 59 s and 60 s, 3599 s and 3600 s, just under 24 h
    // and 24 h. Units round down, so 3599 s is 59 full minutes and reads "59m ago".
    void elapsedTimeTexts_data()
    {
        QTest::addColumn<qint64>("elapsedSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("1 min") << qint64(60) << "1m ago";
        QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << "59m ago";
        QTest::newRow("60 min") << qint64(3600) << "1h ago";
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23h ago";
        // From 24 h on, the moment of the sync replaces the elapsed time, day before month and
        // without leading zeros: 5 March is "5/3".
        QTest::newRow("24 h") << qint64(24 * 3600) << "5/3 09:07";
        QTest::newRow("days") << qint64(40 * 24 * 3600) << "5/3 09:07";
    }
    void elapsedTimeTexts()
    {
        QFETCH(qint64, elapsedSeconds);
        QFETCH(QString, text);
        // The 30 seconds show that the date form drops them: 09:07:30 reads "09:07".
        const QDateTime synced(QDate(2026, 3, 5), QTime(9, 7, 30));
        QCOMPARE(DataSyncController::formatTime(synced, synced.addSecs(elapsedSeconds)), text);
    }

    // An earlier run's pull (stored in the sync metadata) does not count;
    // the page's text moves with the clock only when the page is built again.
    void lastSyncOfThisProcess()
    {
        QVERIFY(db->setSyncMetadata(
            QStringLiteral("last_full_sync"), QStringLiteral("2026-03-04T08:00:00")));
        {
            // Scoped, so this page is gone before the loop below builds its own.
            QmlScreenHarness harness;
            QVERIFY(open(harness));
            harness.settle();
            QCOMPARE(syncText(harness, "lastSyncText"),
                QStringLiteral("Not synced yet in this session"));
            QVERIFY(pressSyncNow(harness));
            QCOMPARE(syncText(harness, "lastSyncText"), QStringLiteral("Last synced: just now"));
            clock->setNow(clock->now().addSecs(59 * 60 + 59));
            harness.settle();
            QCOMPARE(syncText(harness, "lastSyncText"), QStringLiteral("Last synced: just now"));
        }
        const QList<std::pair<qint64, QString>> steps { { 59 * 60 + 59, "59m ago" },
            { 3600, "1h ago" }, { 23 * 3600 + 59 * 60, "23h ago" }, { 24 * 3600, "5/3 09:07" } };
        // The steps count from the recorded sync, not from the clock, which has already moved on
        // by 3599 s; this way they do not add up.
        const QDateTime synced = sync->lastSyncTime();
        for (const auto& [elapsed, text] : steps) {
            clock->setNow(synced.addSecs(elapsed));
            QmlScreenHarness harness;
            QVERIFY(open(harness));
            harness.settle();
            QCOMPARE(syncText(harness, "lastSyncText"), QStringLiteral("Last synced: ") + text);
        }
    }

    // A held answer keeps the pull running: progress, a disabled button and
    // no error row, also when the last pull failed; it ends in success.
    void aRunningPullThenSuccess()
    {
        // The last pull failed, its error under the button.
        fake->on(
            "GET", kSyncCategoriesPath, FakeResponse::failure(500, QStringLiteral("Server Error")));
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        harness.settle();
        // True means only that syncFinished came, whether the pull worked or not; the error row
        // checked next shows that it failed.
        QVERIFY(pressSyncNow(harness));
        QVERIFY(syncShown(harness.find("syncError")));

        // Seeding again replaces the 500 with the normal answers; after that the category path
        // alone gets the held one.
        DemoSeed::seed(*fake);
        FakeResponse held = FakeResponse::envelope(QJsonArray {});
        held.held = true;
        fake->on("GET", kSyncCategoriesPath, held);
        // The failed pull has already asked this path, so only a rise above this count proves that
        // the new pull has got there.
        const qsizetype asked = fake->requestsTo(kSyncCategoriesPath).size();
        // A periodic pull: the page follows it all the same.
        std::optional<bool> periodic;
        // Engine and result slot are parameters because those are copied into the coroutine's
        // frame, while captures would stay in the lambda object. The slot is empty until syncAll()
        // ends.
        auto pull = [](SyncService* engine, std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await engine->syncAll();
        };
        // The task can be dropped: QCoro starts it at once and the event loop resumes it.
        pull(sync.get(), &periodic);
        QTRY_VERIFY_WITH_TIMEOUT(fake->requestsTo(kSyncCategoriesPath).size() > asked, 30000);
        harness.settle();
        QVERIFY(syncShown(harness.find("syncProgress")));
        QCOMPARE(
            syncText(harness, "syncProgressText"), QStringLiteral("Syncing data, please wait..."));
        QVERIFY(!harness.find("syncButton")->isEnabled());
        QCOMPARE(syncText(harness, "syncButtonText"), QStringLiteral("Syncing..."));
        // The earlier error disappears as soon as a new pull runs, before that pull has a result.
        QVERIFY(!syncShown(harness.find("syncError")));
        QCOMPARE(
            syncText(harness, "lastSyncText"), QStringLiteral("Not synced yet in this session"));
        saveSyncPng(harness, "data_sync_running");

        // The button is dead while it runs; a second pull answers false at once.
        QVERIFY(!pressSyncNow(harness));
        // Called directly, as the button cannot start it. The refused pull raises a notice with a
        // general text, unlike aFailedPull(), where the notice quotes syncError().
        QVERIFY(!QCoro::waitFor(controller->triggerSync()));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Sync Failed"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Failed to sync data. Please try again."));
        QCOMPARE(AppSnackbar::instance().durationMs(), qint64(4000));

        DemoSeed::seed(*fake); // the products' own look at the categories answers at once
        // Released only after the reseed: a later request for the categories would otherwise meet
        // the held answer again.
        fake->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(periodic.has_value(), 30000);
        QVERIFY(*periodic);
        harness.settle();
        QVERIFY(!syncShown(harness.find("syncProgress")));
        QVERIFY(harness.find("syncButton")->isEnabled());
        QCOMPARE(syncText(harness, "syncButtonText"), QStringLiteral("Sync Now"));
        QVERIFY(!syncShown(harness.find("syncError")));
        QCOMPARE(syncText(harness, "lastSyncText"), QStringLiteral("Last synced: just now"));

        // Pressed now: the pull, then the branch settings and the menu reload.
        const int reloadsBefore = menuReloads;
        QVERIFY(pressSyncNow(harness));
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("success"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Sync Complete"));
        QCOMPARE(
            AppSnackbar::instance().message(), QStringLiteral("Menu data updated successfully"));
        QCOMPARE(AppSnackbar::instance().durationMs(), qint64(3000));
        // Compared as a difference, because the failed press at the start reloaded the menu too.
        QCOMPARE(menuReloads, reloadsBefore + 1);
        // Checked first, since the comparison below would also pass with both sides empty.
        QVERIFY(!storedBranchSettings().isEmpty());
        QCOMPARE(StoreInfoManager::posSettings(), storedBranchSettings());
    }

    // A 500 fails the pull: its text under the button and in the notice;
    // the branch settings and the menu reload all the same.
    void aFailedPull()
    {
        // Written after init() refreshed the accessor, so posSettings() still shows the
        // configuration until the controller refreshes it again.
        QVERIFY(db->saveBranchSettings(1, { { "marker", "stored" } }));
        QCOMPARE(StoreInfoManager::posSettings().value("marker").toString(),
            QStringLiteral("configuration"));
        fake->on(
            "GET", kSyncCategoriesPath, FakeResponse::failure(500, QStringLiteral("Server Error")));
        QmlScreenHarness harness;
        QVERIFY(open(harness));
        harness.settle();
        QVERIFY(!syncShown(harness.find("syncError")));
        QVERIFY(pressSyncNow(harness));
        harness.settle();
        // The engine's text is the reference that the row and the notice must both repeat; only
        // its prefix is fixed here.
        const QString error = sync->syncError();
        QVERIFY(error.startsWith(QStringLiteral("Sync failed: ")));
        QVERIFY(syncShown(harness.find("syncError")));
        QCOMPARE(syncText(harness, "syncErrorText"), error);
        QCOMPARE(AppSnackbar::instance().kind(), QStringLiteral("error"));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Sync Failed"));
        QCOMPARE(AppSnackbar::instance().message(), error);
        QCOMPARE(AppSnackbar::instance().durationMs(), qint64(4000));
        QCOMPARE(
            syncText(harness, "lastSyncText"), QStringLiteral("Not synced yet in this session"));
        QCOMPARE(menuReloads, 1);
        QCOMPARE(
            StoreInfoManager::posSettings().value("marker").toString(), QStringLiteral("stored"));
        saveSyncPng(harness, "data_sync_failed");
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated moc source has to be included
// after it.
QTEST_MAIN(TestDataSyncScreen)
#include "tst_data_sync_screen.moc"
