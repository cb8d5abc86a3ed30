#include "ApiService.h"
#include "AppNavigator.h"
#include "AppSnackbar.h"
#include "Clock.h"
#include "CompositionRoot.h"
#include "DatabaseService.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "LocalOrderService.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrderStore.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "SplashController.h"
#include "StoreInfoManager.h"
#include "SyncService.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// The terminal as the composition root wires it, against a back office that
// takes every connection and never answers, on the manual clock: nothing
// may wait for it longer than the standard request limit.
class TestSilentBackOffice : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<FakeBackOffice> fake;

    void answerNothing()
    {
        fake->setFallback(
            [](const RecordedRequest&) { return FakeResponse { .neverAnswer = true }; });
    }
    // The back office is back, but has nothing for the paths not served.
    void answerAgain()
    {
        fake->setFallback([](const RecordedRequest&) {
            return FakeResponse::failure(404, QStringLiteral("Not found"));
        });
    }

    SyncService* startTerminal()
    {
        CoreWiringOptions options;
        const quint16 port = fake->port();
        options.makeConnectivity = [port] { return probesTo(port); };
        QCoro::waitFor(CompositionRoot::setupDependencies(options));
        auto& registry = ServiceRegistry::instance();
        if (!QTest::qWaitFor(
                [&] { return registry.find<NetworkConnectivityService>()->isConnected(); }))
            return nullptr;
        auto* sync = registry.find<SyncService>();
        SyncService::Timing timing = sync->timing();
        timing.orderSpacingMs = 0; // the pass ends with its last order
        sync->setTiming(timing);
        return sync;
    }

    // Moves the clock a second at a time until done, for at most the given time.
    bool advanceUntil(const std::function<bool()>& done, qint64 limitMs)
    {
        for (qint64 passed = 0; passed < limitMs && !done(); passed += 1000) {
            clock->advance(1000);
            QCoreApplication::processEvents();
        }
        return done();
    }

private slots:
    void init()
    {
        clock = std::make_unique<ManualClock>();
        Clock::setInstance(clock.get());
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        answerNothing();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        StoreInfoManager::saveStoreInfo({ { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "type", "pos" } } } });
        AppSnackbar::instance().reset();
    }
    void cleanup()
    {
        AppSnackbar::instance().reset();
        ServiceRegistry::instance().reset();
        DatabaseService().closeDatabase();
        fake.reset();
        terminal.reset();
        Clock::setInstance(nullptr);
    }

    // A fresh install has no menu, so the splash waits for the prefetch: its
    // three attempts each give up at the limit and the login opens, as
    // offline.
    void freshInstallSplashMovesOnToTheLogin()
    {
        QVERIFY(startTerminal());
        SplashServices services = SplashController::defaultServices();
        services.categoriesFetchWired = [] { return true; };
        services.productsFetchWired = [] { return true; };
        services.prefetchMenu
            = [](int attempts,
                  std::function<void(const QString&)> progress) -> QCoro::Task<MenuPrefetchResult> {
            auto task = ServiceRegistry::instance().find<SyncService>()->prefetchMenuDataWithRetry(
                attempts, std::move(progress));
            const PrefetchResult r = co_await std::move(task);
            co_return MenuPrefetchResult { r.success, r.categories, r.products, r.offers,
                r.error.value_or(QString()) };
        };
        AppNavigator navigator;
        auto* splash = new SplashController(std::move(services), &navigator, &navigator);
        QSignalSpy finished(splash, &SplashController::prefetchFinished);
        QStringList statuses;
        connect(splash, &SplashController::statusChanged, this,
            [&statuses, splash] { statuses << splash->status(); });
        splash->screenShown();
        QTRY_COMPARE(fake->requestsTo("/frontend/setting").size(), 1);

        // 8 s of settings, then 3 × 30 s of categories with 2 s and 4 s between.
        QVERIFY(advanceUntil([&] { return navigator.currentRoute() == QLatin1String("/login"); },
            8000 + 3 * ApiService::kStandardTimeoutMs + 6000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(statuses.contains(QStringLiteral("Retrying menu load (3/3)...")));
        clock->advance(SplashController::offlineNoticeDelayMs);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Offline Mode"));
    }

    // The pass whose post never comes back ends at the limit with the order
    // "failed", so the next pass posts it again.
    void hungOrderPostDoesNotStopTheNextPass()
    {
        SyncService* sync = startTerminal();
        QVERIFY(sync);
        auto& registry = ServiceRegistry::instance();
        const auto saved = registry.find<LocalOrderService>()->saveOfflineOrder(
            QStringLiteral(R"({"order_type":10,"note":"silent"})"), QStringLiteral("takeaway"), 12);
        QVERIFY(saved.ok());
        const QString number = saved->localOrderNumber;
        OfflineOrderStore store(registry.find<DatabaseService>());

        auto first = sync->syncOfflineOrders();
        QTRY_COMPARE(fake->requestsTo("/admin/pos").size(), 1);
        clock->advance(ApiService::kStandardTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(sync->orderSyncRunning());
        clock->advance(1);
        QTRY_VERIFY(!sync->orderSyncRunning());
        QTRY_VERIFY(first.isReady());
        const auto failed = *store.getOfflineOrderByLocalNumber(number);
        QCOMPARE(failed->syncStatus, QStringLiteral("failed"));
        const QString error = failed->syncError.value_or(QString());
        QVERIFY2(error.contains(QLatin1String("TimeoutException")), qPrintable(error));

        answerAgain();
        fake->on("POST", "/admin/pos",
            FakeResponse::json(
                { { "success", true },
                    { "data", QJsonObject { { "id", 77 }, { "order_serial_no", "S-77" } } } },
                201));
        auto next = sync->syncOfflineOrders();
        QTRY_VERIFY(next.isReady());
        QCOMPARE(fake->requestsTo("/admin/pos").size(), 2);
        QCOMPARE(
            (*store.getOfflineOrderByLocalNumber(number))->syncStatus, QStringLiteral("synced"));
    }

    // A full pull whose categories never come back fails at the limit and
    // frees the engine for the next one.
    void hungFullPullDoesNotStopTheNext()
    {
        SyncService* sync = startTerminal();
        QVERIFY(sync);
        auto first = sync->syncAll();
        QTRY_COMPARE(fake->requestsTo("/admin/pos-category").size(), 1);
        QVERIFY(sync->isSyncing());
        clock->advance(ApiService::kStandardTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(sync->isSyncing());
        clock->advance(1);
        QTRY_VERIFY(first.isReady());
        QVERIFY(!QCoro::waitFor(first));
        QVERIFY(!sync->isSyncing());
        QVERIFY2(sync->syncError().startsWith(QLatin1String("Sync failed: TimeoutException")),
            qPrintable(sync->syncError()));

        answerAgain();
        fake->on("GET", "/admin/pos-category", FakeResponse::envelope(QJsonArray {}));
        fake->on("GET", "/frontend/item",
            FakeResponse::json(
                { { "data", QJsonArray {} }, { "meta", QJsonObject { { "last_page", 1 } } } }));
        auto next = sync->syncAll();
        QTRY_VERIFY(next.isReady());
        QVERIFY(QCoro::waitFor(next));
        QVERIFY(sync->syncError().isEmpty());
        QVERIFY(sync->lastSyncTime().isValid());
    }
};

QTEST_MAIN(TestSilentBackOffice)
#include "tst_silent_back_office.moc"
