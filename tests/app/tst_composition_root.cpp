/*
 * Builds the program's services as its start does and checks what comes out: which types are
 * registered, in which order, which of them stay, and what the callbacks send to the back office.
 * Each test starts from a signed-out terminal with a temporary store and a fake back office whose
 * address is put in the environment. Most of the state is shared by the process (the service
 * registry, the write-behind queues, the tenant provider), so cleanup() has to empty it between
 * tests. Outcomes are read from the requests the fake recorded, from the stores and from the
 * captured log lines.
 */
#include "ApiService.h"
#include "AppSnackbar.h"
#include "MoneyLedger.h"
#include "AppLifecycleService.h"
#include "AppLogger.h"
#include "AppStateController.h"
#include "AuthController.h"
#include "BarcodeController.h"
#include "CartController.h"
#include "AppPaths.h"
#include "FreshAppLogger.h"
#include "PaymentController.h"
#include "Preferences.h"
#include "Clock.h"
#include "CompositionRoot.h"
#include "ContactController.h"
#include "CustomersController.h"
#include "HomeController.h"
#include "InventoryController.h"
#include "InventoryWiring.h"
#include "ConnectivityController.h"
#include "ConnectivityService.h"
#include "CoreWiring.h"
#include "DatabaseService.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FakeReachability.h"
#include "LogCapture.h"
#include "MarketingConsentService.h"
#include "PendingCustomerUpdateQueue.h"
#include "PendingItemStatusQueue.h"
#include "PendingPreOrderUpdateQueue.h"
#include "KotService.h"
#include "BranchInfoManager.h"
#include "LogUploaderService.h"
#include "LocalOrderService.h"
#include "OffersController.h"
#include "OrderApprovalController.h"
#include "OrdersController.h"
#include "PreOrderController.h"
#include "LoginController.h"
#include "MenuSpecialGroups.h"
#include "MenuViewModel.h"
#include "OfflineOrderStore.h"
#include "NetworkConnectivityService.h"
#include "PinEntryController.h"
#include "PrintTrackingService.h"
#include "ScaleController.h"
#include "SecureAppStorage.h"
#include "ServiceSelectionController.h"
#include "ServiceRegistry.h"
#include "TableInfoService.h"
#include "TableService.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TillController.h"
#include "SyncService.h"

#include "PosSettingsController.h"
#include "SettingsController.h"

#include <QCborArray>
#include <QCborMap>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// Runs the event loop until the task has ended and hands back its value, so a test can call a
// coroutine like a plain function. The overload below takes the tasks that yield nothing.
template <class T> T compositionRootRun(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
void compositionRootRun(QCoro::Task<>&& task)
{
    QCoro::waitFor(std::move(task));
}

// waitFor never returns from a task that throws, so the catch is inside.
QCoro::Task<QString> messageOf(std::function<QCoro::Task<QVariantMap>()> call)
{
    // The call itself is inside the try as well, so an error thrown before the first suspension is
    // caught too. Only SyncCallError is turned into text; another exception would still leave the
    // task.
    try {
        auto task = call();
        co_await std::move(task);
    } catch (const SyncCallError& e) {
        co_return e.message();
    }
    co_return QString();
}
// An empty string means that nothing was thrown, so a callback that wrongly succeeds shows up as a
// mismatch with the expected message.
QString thrownBy(std::function<QCoro::Task<QVariantMap>()> call)
{
    return compositionRootRun(messageOf(std::move(call)));
}

// Stand-ins for the lazily registered types, counting their creations.
int g_lazyCreated = 0;
struct LazyStandIn : QObject {
    LazyStandIn() { ++g_lazyCreated; }
};
struct MenuStandIn : LazyStandIn { };
struct SpecialGroupsStandIn : LazyStandIn { };

// The instance registered for a table type when it is created, else null.
template <class T> QObject* prepared()
{
    // Asks isPrepared() first because find() creates a lazily registered type, which would turn
    // the question into the answer.
    auto& r = ServiceRegistry::instance();
    return r.isPrepared<T>() ? r.find<T>() : nullptr;
}

// A factory row's type: registered and not yet created.
template <class T> bool lazilyRegistered()
{
    auto& r = ServiceRegistry::instance();
    return r.isRegistered<T>() && !r.isPrepared<T>();
}
}

// The composition root and the core wiring over a fake back office and the
// box store in a temporary folder.
class TestCompositionRoot : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // Declared after the terminal and released before it; cleanup() keeps the same order
    // explicitly.
    std::unique_ptr<FakeBackOffice> fake;

    std::optional<LogCapture> log; // the console lines of each test, passed on to Qt Test's

    // For the tests that run a server callback directly. The tests that go through the whole setup
    // do not call it, and one test leaves it out on purpose to see the callbacks without the
    // service.
    void registerApi() { ServiceRegistry::instance().put<ApiService>(new ApiService); }
    // The order the replay looks up before it sends a queued payment.
    void serveOrder(qint64 id, int status = 4, int paymentStatus = 10)
    {
        // The defaults, status 4 and payment status 10, describe an order that is still owed. With
        // id 11 the route is /admin/pos-order/show/11 and the number is A-11, which the cashier's
        // notices quote.
        fake->on("GET", QStringLiteral("/admin/pos-order/show/%1").arg(id),
            FakeResponse::json({ { "data",
                QJsonObject { { "id", id }, { "display_order_number", QStringLiteral("A-%1").arg(id) },
                    { "status", status }, { "payment_status", paymentStatus } } } }));
    }

private slots:
    // The capture is installed here and taken off in cleanupTestCase(), so it spans all tests;
    // init() clears its lines so that each test counts only its own.
    void initTestCase() { log.emplace(LogCapture::PassOn::yes); }
    void cleanupTestCase() { log.reset(); }
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        fake = std::make_unique<FakeBackOffice>();
        QVERIFY(fake->listen());
        // Comes after listen(), because the base address has to name the fake that is already
        // answering.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake->apiBase()));
        log->clear();
    }
    // The services go first, while the fake and the terminal's folder still exist. The queue slots
    // must be emptied because some tests put lambdas in them that refer to their own local
    // variables, which are gone by now.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        WriteBehindQueues::shared() = {};
        DatabaseService::setTenantProvider({});
        fake.reset();
        terminal.reset();
    }

    // A configured id of 0 stands for no configured device. With 7 configured and "12" stored the
    // answer is 7 and 7 is stored; with nothing known the answer is TEMP, but the stored id stays
    // empty, so the fallback is never written down as if it were a real id.
    void deviceId_data()
    {
        QTest::addColumn<int>("configuredDevice");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("store configuration wins and is remembered") << 7 << "12"
                                                                    << "7"
                                                                    << "7";
        QTest::newRow("remembered id") << 0 << "12"
                                       << "12"
                                       << "12";
        QTest::newRow("TEMP stored: TEMP, nothing written") << 0 << "TEMP"
                                                            << "TEMP"
                                                            << "TEMP";
        QTest::newRow("nothing known") << 0 << ""
                                       << "TEMP"
                                       << "";
    }
    void deviceId()
    {
        QFETCH(int, configuredDevice);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, storedAfter);
        if (configuredDevice > 0)
            StoreInfoManager::saveStoreInfo(
                { { "device", QJsonObject { { "id", configuredDevice } } } });
        if (!stored.isEmpty())
            SecureAppStorage::instance().saveAppSettings({ { "device_id", stored } });
        // Taken after the test's own writes and before the call, so that any difference from the
        // later copy comes from getDeviceId().
        const QJsonObject before = SecureAppStorage::instance().getAppSettings();

        QCOMPARE(CompositionRoot::getDeviceId(), expected);
        const QJsonObject after = SecureAppStorage::instance().getAppSettings();
        QCOMPARE(after.value("device_id").toString(), storedAfter);
        // Compares the whole settings object, not just the id. This covers three of the four rows;
        // in the first one the expected "7" differs from the stored "12", so there a write is due.
        if (expected == stored || expected == QLatin1String("TEMP"))
            QCOMPARE(after, before); // nothing written
    }

    // The support folder may not exist yet in a new terminal, so it is made before the file is
    // written.
    void corruptPreferencesAreSetAsideAndStartEmpty()
    {
        const QString path = QDir(AppPaths::supportDir()).filePath("preferences.json");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // JSON cut off in the middle, before the value: it cannot be parsed, yet its bytes are
        // easy to recognise in the copy.
        file.write("{\"auth_token\": ");
        file.close();
        // Drops the shared instance after the broken file is in place, so that the next access has
        // to read that file. The logger is set up before the call because the call's own log line
        // is checked.
        Preferences::resetShared();
        ManualClock clock;
        FreshAppLogger logger(clock);
        AppLogger::initialize(QStringLiteral("test"));

        Preferences& preferences = CompositionRoot::initPreferencesSafe();
        QVERIFY(preferences.keys().isEmpty());
        // The bad file must be gone from its place, or the next start would meet it again. Its
        // bytes live on beside it under the added suffix .corrupted.
        QVERIFY(!QFile::exists(path));
        QFile copy(path + ".corrupted");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("{\"auth_token\": "));
        QVERIFY(FreshAppLogger::text().contains(
            QStringLiteral("Deleted corrupt preferences.json (%1)").arg(path)));
    }

    void appStateControllerRow_data()
    {
        QTest::addColumn<bool>("startUpRegistered");
        QTest::addColumn<bool>("permanent");
        QTest::newRow("start-up one stays, not permanent") << true << false;
        QTest::newRow("none before: the table's, permanent") << false << true;
    }
    // Runs only the one row of the table, once with a controller already registered and once
    // without. The row must keep an instance it finds, since others may already hold a pointer to
    // it.
    void appStateControllerRow()
    {
        QFETCH(bool, startUpRegistered);
        QFETCH(bool, permanent);
        auto& r = ServiceRegistry::instance();
        AppStateController* startUp = nullptr;
        if (startUpRegistered)
            startUp = r.put<AppStateController>(new AppStateController);
        const auto& table = CompositionRoot::registrationTable();
        // Rows carry their type as C text, so it is wrapped in a QByteArray to compare the
        // characters and not the pointers.
        const auto row = std::find_if(table.begin(), table.end(),
            [](const auto& row) { return QByteArray(row.type) == "AppStateController"; });
        QVERIFY(row != table.end() && row->registerIt);
        row->registerIt(Preferences::instance());
        auto* registered = r.find<AppStateController>();
        QVERIFY(registered);
        if (startUp)
            QCOMPARE(registered, startUp);
        // Permanence is seen through remove(), which refuses a permanent entry and returns false.
        // Thus the start-up instance can be removed and the table's own cannot.
        QCOMPARE(r.remove<AppStateController>(), !permanent);
    }

    // Runs the table row by row and checks around each row that its instance was absent before and
    // is present after. A row that created a later row's controller early would fail at the later
    // row. Whoever adds a row to the table must add its type to one of the two maps below, and to
    // the expected order if it is not lazy.
    void presentTypesStartInTableOrder()
    {
        // Maps a row's type text to a lookup that never creates anything, as the table itself
        // offers only the text and the registering function.
        const QHash<QByteArray, std::function<QObject*()>> instanceOf {
            { "AppStateController", prepared<AppStateController> },
            { "InventoryController", prepared<InventoryController> },
            { "ContactController", prepared<ContactController> },
            { "HomeController", prepared<HomeController> },
            { "CartController", prepared<CartController> },
            { "ServiceSelectionController", prepared<ServiceSelectionController> },
            { "AuthController", prepared<AuthController> },
            { "BarcodeController", prepared<BarcodeController> },
            { "OrdersController", prepared<OrdersController> },
            { "PreOrderController", prepared<PreOrderController> },
            { "CustomersController", prepared<CustomersController> },
            { "OrderApprovalController", prepared<OrderApprovalController> },
            { "OffersController", prepared<OffersController> },
            { "TableInfoService", prepared<TableInfoService> },
            // The one binding, registered as the cart's table binding.
            { "TableService",
                []() -> QObject* {
                    // The registry knows this instance as the cart's binding, not as TableService,
                    // so it is found under the first type and cast to the second. The cast gives
                    // null when the binding is of another class, and the row then fails.
                    auto& r = ServiceRegistry::instance();
                    return r.isPrepared<CartTableBinding>()
                        ? dynamic_cast<TableService*>(r.find<CartTableBinding>())
                        : nullptr;
                } },
            { "PaymentController", prepared<PaymentController> },
            { "SettingsController", prepared<SettingsController> },
            { "DeviceController", prepared<DeviceController> },
            { "PinEntryController", prepared<PinEntryController> },
            { "PosSettingsController", prepared<PosSettingsController> },
            { "ScaleController", prepared<ScaleController> },
            { "TillController", prepared<TillController> },
        };
        // Each factory row's type: registered, not yet made.
        const QHash<QByteArray, std::function<bool()>> registeredUnmade {
            { "MenuViewModel", lazilyRegistered<MenuViewModel> },
            { "SpecialGroupsService", lazilyRegistered<MenuSpecialGroups> },
        };
        QStringList started;
        for (const auto& row : CompositionRoot::registrationTable()) {
            // A row may have no registering function; such a row starts nothing and is passed
            // over.
            if (!row.registerIt)
                continue;
            // Lazy rows do not enter the list of started types, because running the row creates no
            // object whose class could be compared.
            if (row.lazy) {
                // A factory row registers the type without creating it.
                row.registerIt(Preferences::instance());
                const QByteArray type(row.type);
                QVERIFY2(registeredUnmade.contains(type), row.type);
                QVERIFY2(registeredUnmade[type](), row.type);
                continue;
            }
            const QByteArray type(row.type);
            // The type text is the failure message, so a row that has no entry in the map is named
            // in the test's output.
            QVERIFY2(instanceOf.contains(type), row.type);
            QVERIFY2(!instanceOf[type](), row.type); // not before its row
            row.registerIt(Preferences::instance());
            QObject* object = instanceOf[type]();
            QVERIFY2(object, row.type);
            // Compares the object's real class with the row's text, so the text cannot drift away
            // from what the row creates.
            QCOMPARE(QByteArray(object->metaObject()->className()), type);
            started.append(QString::fromLatin1(type));
        }
        QCOMPARE(started,
            QStringList({ "AppStateController", "InventoryController", "ContactController", "HomeController", "CartController",
                "ServiceSelectionController", "AuthController", "BarcodeController", "OrdersController",
                "PreOrderController", "CustomersController", "OrderApprovalController", "OffersController", "TableInfoService", "TableService",
                "PaymentController", "SettingsController", "PosSettingsController", "DeviceController", "PinEntryController", "ScaleController", "TillController" }));
        // The till's controller keeps its session across logins, the
        // inventory its alerts: they stay.
        QVERIFY(!ServiceRegistry::instance().remove<TillController>());
        // Both return false because the table registers them as permanent; the contrast is the
        // controller made by the first frame alone, which a later test can remove.
        QVERIFY(!ServiceRegistry::instance().remove<InventoryController>());
    }

    void lazyTypesExistOnlyAfterTheirFirstLookup()
    {
        // Only reads the lazy marks of the table and runs no row, so nothing is registered by this
        // part.
        QStringList lazy;
        for (const auto& row : CompositionRoot::registrationTable()) {
            if (row.lazy)
                lazy.append(QString::fromLatin1(row.type));
        }
        QCOMPARE(lazy, QStringList({ "MenuViewModel", "SpecialGroupsService" }));

        // Their types are not built yet: the rule on stand-ins.
        g_lazyCreated = 0;
        // The counter outlives a test, hence the reset above. The sequence is: two registrations
        // leave it at 0, the first lookup raises it to 1, a second lookup of the same type returns
        // the same object, and the other type's lookup raises it to 2.
        auto& r = ServiceRegistry::instance();
        r.lazyPut<MenuStandIn>([] { return new MenuStandIn; });
        r.lazyPut<SpecialGroupsStandIn>([] { return new SpecialGroupsStandIn; });
        QVERIFY(r.isRegistered<MenuStandIn>() && r.isRegistered<SpecialGroupsStandIn>());
        QVERIFY(!r.isPrepared<MenuStandIn>() && !r.isPrepared<SpecialGroupsStandIn>());
        QCOMPARE(g_lazyCreated, 0);
        auto* menu = r.find<MenuStandIn>();
        QVERIFY(menu);
        QCOMPARE(g_lazyCreated, 1);
        // Looking up one lazy type must not create the other.
        QVERIFY(!r.isPrepared<SpecialGroupsStandIn>());
        QCOMPARE(r.find<MenuStandIn>(), menu);
        QVERIFY(r.find<SpecialGroupsStandIn>());
        QCOMPARE(g_lazyCreated, 2);
    }

    // Watches the core's start from inside through the checkpoint, which the wiring calls with the
    // name of each step. The engine is inspected at its own step, not at the end, because a slot
    // filled later could be found empty by a sync that starts in between.
    void coreServicesRegisterPermanentlyInTableOrder()
    {
        StoreInfoManager::saveStoreInfo({ { "tenantId", 42 }, { "branchId", 0 } });
        QStringList steps;
        QStringList registeredAtSync;
        CoreWiringOptions options;
        // With probes that find no connection, the start does not depend on a network.
        options.makeConnectivity = offlineProbes;
        options.checkpoint = [&](const char* step) {
            steps.append(QString::fromLatin1(step));
            if (steps.last() == QLatin1String("sync")) {
                auto& r = ServiceRegistry::instance();
                // Recorded here and compared with an empty list after the run: local orders must
                // come after the sync engine.
                if (r.isRegistered<LocalOrderService>())
                    registeredAtSync.append("LocalOrderService");
                auto* sync = r.find<SyncService>();
                // Every push slot is set by the time the engine is registered.
                QVERIFY(sync->createOrderOnServer && sync->saveTransactionOnServer
                    && sync->syncPrintRecordToServer && sync->getPrintCountFromServer
                    && sync->createCustomerOnServer && sync->updatePaymentStatusOnServer
                    && sync->updateServedByOnServer);
            }
        };
        // Every pull slot too.
        options.checkpoint = [&, push = options.checkpoint](const char* step) {
            // Calls the first checkpoint, which was copied into push before this lambda took its
            // place, so both sets of checks run and the call does not end up in itself.
            push(step);
            if (QByteArray(step) == "sync") {
                // A failed check inside the lambda marks the test as failed but returns only from
                // the lambda; the start goes on.
                auto* sync = ServiceRegistry::instance().find<SyncService>();
                QVERIFY(sync->fetchCategoriesFromApi && sync->fetchProductsFromApi
                    && sync->fetchOffersFromApi && sync->fetchTaxGroupsFromApi
                    && sync->fetchItemStocksFromApi && sync->fetchCustomersFromApi
                    && sync->fetchCustomerAddressesFromApi && sync->fetchEmployeesFromApi
                    && sync->fetchDiningDataFromApi && sync->fetchBranchSettingsFromApi
                    && sync->fetchSpecialGroupsFromApi);
            }
        };
        compositionRootRun(CoreWiring::initBrelvoCore(QStringLiteral("7"), options));
        // The whole list is compared, so a step that is added, dropped or moved has to be changed
        // here as well.
        QCOMPARE(steps,
            QStringList({ "database", "branch", "connectivity", "sync", "offers", "local orders",
                "kot", "tokens", "print tracking", "migration", "lifecycle" }));
        QVERIFY(registeredAtSync.isEmpty());

        auto& r = ServiceRegistry::instance();
        QCOMPARE(r.find<LocalOrderService>()->deviceId(), QStringLiteral("7"));
        // The tenant comes from the store configuration saved at the top of the test, 42, and not
        // from a value given to the start.
        QCOMPARE(DatabaseService::currentTenantId(), 42); // a queued update carries it
        // Permanent: a forced-less removal keeps every one.
        QVERIFY(!r.remove<DatabaseService>());
        QVERIFY(!r.remove<SyncService>());
        QVERIFY(!r.remove<KotService>());
        QVERIFY(!r.remove<PrintTrackingService>());
        QVERIFY(!r.remove<MigrationService>());
        QVERIFY(!r.remove<AppLifecycleService>());
    }

    // What earlier work left to the composition root: the log upload's
    // target from the store configuration, the branch cache refreshed from
    // the database, the KOT and token counters loaded.
    void earlierWiringReadsTheStoreConfiguration()
    {
        // Four values are saved here, and each must come back as a form field of the upload:
        // tenant 42, branch 5, device 7 and type pos.
        StoreInfoManager::saveStoreInfo({ { "tenantId", 42 }, { "branchId", 5 },
            { "device", QJsonObject { { "id", 7 }, { "type", "pos" } } } });
        fake->on("POST", "/device-logs/upload", FakeResponse::envelope(QJsonValue()));
        // The uploader keeps its settings in the class itself, so they are reset before the test
        // and again after it. The probe set next says online, so the upload goes ahead without
        // asking a network.
        LogUploaderService::reset();
        LogUploaderService::setReachabilityProbe([] { return true; });
        CompositionRoot::installLogUploadTarget();
        {
            // The logger lives for this block only, so the upload runs inside it, while the line
            // just logged belongs to the current log.
            ManualClock clock;
            FreshAppLogger logger(clock);
            AppLogger::initialize(QStringLiteral("v"));
            AppLogger::log(QStringLiteral("for support"));
            compositionRootRun(LogUploaderService::upload());
        }
        const auto sent = fake->requestsTo("/device-logs/upload");
        QCOMPARE(sent.size(), 1);
        const auto fields = sent.first().multipartFields();
        QCOMPARE(fields.value("tenant_id"), QByteArray("42"));
        QCOMPARE(fields.value("branch_id"), QByteArray("5"));
        QCOMPARE(fields.value("device_id"), QByteArray("7"));
        QCOMPARE(fields.value("app_type"), QByteArray("pos"));
        LogUploaderService::reset();

        CoreWiringOptions options;
        options.makeConnectivity = offlineProbes;
        compositionRootRun(CoreWiring::initBrelvoCore(QStringLiteral("7"), options));
        // Branch 5 was never passed to the start; it can only have come from the saved
        // configuration.
        QCOMPARE(BranchInfoManager::lastBranchId(), std::optional<int>(5));
        QCOMPARE(BranchInfoManager::database(), ServiceRegistry::instance().find<DatabaseService>());
        // The number of counters is left open by the pattern; what matters is that the loading is
        // reported exactly once.
        QVERIFY(log->texts().filter(QRegularExpression("^LocalOrderResponseService: Loaded \\d+ token counter")).size() == 1);
    }

    // The checkpoint throws at the third step, so the start ends with the database and the
    // connectivity service registered and nothing after them. The start has to catch the error
    // itself: the run below would not return from a task that throws.
    void aCoreFailureIsPrintedAndTheCheckListsWhatIsMissing()
    {
        CoreWiringOptions options;
        options.makeConnectivity = offlineProbes;
        options.checkpoint = [](const char* step) {
            if (QByteArray(step) == "connectivity")
                throw std::runtime_error("disk full");
        };
        compositionRootRun(CoreWiring::initBrelvoCore(QStringLiteral("TEMP"), options));
        QCOMPARE(log->texts().filter("Failed to initialize Brelvo Core: disk full").size(), 1);

        // Clears the start's own lines, so that only those of the check are left to compare.
        log->clear();
        CompositionRoot::testOfflineServices();
        // Keeps the verdicts and the two frame lines by their first character, so other log output
        // does not disturb the comparison.
        const QStringList verdicts = log->texts().filter(QRegularExpression("^(✅|❌|=)"));
        QCOMPARE(verdicts,
            QStringList({ "========== TESTING OFFLINE SERVICES ==========",
                "✅ DatabaseService is registered", "✅ NetworkConnectivityService is registered",
                "❌ SyncService NOT registered", "❌ OfflineOffersService NOT registered",
                "❌ CompleteOfflineOffersService NOT registered",
                "❌ LocalOrderService NOT registered", "❌ MigrationService NOT registered",
                "❌ AppLifecycleService NOT registered",
                "==============================================" }));
    }

    // Every slot is replaced by a recorder that notes its name, so the test sees which flushes
    // start and in which order, without a queue or a request.
    void eachReturnOfTheInternetStartsTheFlushes()
    {
        auto* checker = new FakeChecker;
        auto* connectivity = ServiceRegistry::instance().put<ConnectivityService>(
            new ConnectivityService(checker));
        // Waits for the first answer, so that watching begins online and the first change seen is
        // a real loss.
        QTRY_VERIFY(connectivity->hasInternet());
        QStringList calls;
        // Makes a coroutine that notes its name and ends at once. It refers to the test's list,
        // which is why the slots must not outlive the test.
        auto recorder = [&calls](QString name) {
            return [&calls, name]() -> QCoro::Task<> {
                calls.append(name);
                co_return;
            };
        };
        WriteBehindQueues& queues = WriteBehindQueues::shared();
        queues.flushAddresses = recorder("addresses");
        queues.flushCustomerUpdates = recorder("customers");
        queues.flushConsents = recorder("consents");
        queues.flushItemStatus = recorder("item status");
        queues.flushPreOrders = recorder("pre-orders");
        queues.fetchPreOrders = recorder("fetch pre-orders");
        queues.backfillBranchContactDetails = recorder("backfill");
        queues.refreshReceiptTemplateConfig = recorder("receipt template");
        // Watching starts after the slots are filled, so the first return already finds all eight.
        CompositionRoot::watchReconnection(connectivity);

        const QStringList once { "addresses", "customers", "consents", "item status", "pre-orders",
            "fetch pre-orders", "backfill", "receipt template" };
        checker->report(true); // no change: nothing
        QVERIFY(calls.isEmpty());
        // A flush needs a loss followed by a return. Each round waits until all its calls are in,
        // 8 after the first and 16 after the second, so the two rounds cannot mix in the list.
        for (int round = 1; round <= 2; ++round) {
            checker->report(false);
            checker->report(true);
            QTRY_COMPARE(calls.size(), once.size() * round);
        }
        QCOMPARE(calls, once + once);
    }

    // The queues' slots as the start leaves them: an item switch and a
    // pre-order change made offline reach the back office once when the
    // internet returns, and their queues empty.
    void offlineChangesAreSentWhenTheInternetReturns()
    {
        StoreInfoManager::saveStoreInfo({ { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "type", "pos" } } } });
        // The service with the fake checker is registered before the setup runs, so the checker's
        // reports are what the wiring reacts to.
        auto* checker = new FakeChecker;
        auto* connectivity = ServiceRegistry::instance().put<ConnectivityService>(
            new ConnectivityService(checker));
        QTRY_VERIFY(connectivity->hasInternet());
        // The core has its own probes, which stay offline here. The flushes follow the
        // connectivity service above, not the core's probes.
        CoreWiringOptions options;
        options.makeConnectivity = offlineProbes;
        compositionRootRun(CompositionRoot::setupDependencies(options));
        const WriteBehindQueues& queues = WriteBehindQueues::shared();
        // The setup must have filled these slots itself, since this test fills none. An empty one
        // would leave its queue waiting without any sign.
        QVERIFY(queues.flushItemStatus && queues.flushPreOrders && queues.resolveLocalPreOrders);
        QVERIFY(queues.flushCustomerUpdates && queues.flushConsents);
        auto* consent = ServiceRegistry::instance().find<MarketingConsentService>();
        QVERIFY(consent);
        fake->on("PUT", "/admin/customer/7", FakeResponse::json({ { "data", QJsonObject() } }));
        fake->on("POST", "/admin/pos/marketing-consent", FakeResponse::json({}, 201));
        // The queue objects are made for one statement each. What they hold is stored outside
        // them, so the flush, and the new objects asked further down, see the same entries.
        PendingCustomerUpdateQueue().queue(7, { { "status", 10 } });
        consent->pending().queue(QJsonObject { { "channels", QJsonArray { "sms" } }, { "phone", "+919876543210" } });

        fake->on("POST", "/admin/item/branch-override/toggle", FakeResponse::json({ { "success", true } }));
        fake->on("POST", "/admin/pre-order/{id}/change-status", FakeResponse::json({ { "success", true } }));
        PendingItemStatusQueue().queue(17, 0, QJsonObject { { "id", 17 }, { "name", "Masala Dosa" } });
        PendingPreOrderUpdateQueue().queue(55, "change_status", { { "status", 4 } });
        // The pre-order controller loaded its list once when it was registered.
        QTRY_COMPARE(fake->requestsTo("/admin/pre-order").size(), 1);
        // A loss has to be reported first, because a report that changes nothing starts no flush.
        checker->report(false);
        checker->report(true);
        QTRY_COMPARE(fake->requestsTo("/admin/item/branch-override/toggle").size(), 1);
        QTRY_COMPARE(fake->requestsTo("/admin/pre-order/55/change-status").size(), 1);
        // The request alone is not enough: an entry that stayed in its queue would be sent again
        // on the next return.
        QTRY_VERIFY(PendingItemStatusQueue()._readAll().isEmpty());
        QTRY_VERIFY(PendingPreOrderUpdateQueue()._readAll().isEmpty());
        QTRY_VERIFY(PendingCustomerUpdateQueue()._readAll().isEmpty());
        QTRY_COMPARE(consent->pending().length(), 0);
        // The body must be exactly what was queued, with no field added on the way.
        QCOMPARE(fake->requestsTo("/admin/customer/7").first().body, QByteArray(R"({"status":10})"));
        QCOMPARE(fake->requestsTo("/admin/pos/marketing-consent").size(), 1);
        QCOMPARE(fake->requestsTo("/admin/item/branch-override/toggle").first().json().value("entity_id").toInt(), 17);
        // Then the list reloads, after the flush.
        QTRY_COMPARE(fake->requestsTo("/admin/pre-order").size(), 2);
        QStringList order;
        // Leaves out the calls for upcoming pre-orders, which share the prefix but are not part of
        // the order under test. What remains is the first load, the change and the reload:
        // reloading before the change is sent would show the list without it.
        for (const RecordedRequest& r : fake->requests())
            if (r.path.startsWith("/admin/pre-order") && !r.path.endsWith("/upcoming"))
                order << r.path;
        QCOMPARE(order, QStringList({ "/admin/pre-order", "/admin/pre-order/55/change-status", "/admin/pre-order" }));
    }

    void orderRoutes_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sentKey");
        // Carries no client_order_key, so the callback has to derive one: L, the local number and
        // the order time, joined by hyphens. The number POS-7-260101-01 thus gives
        // L-POS-7-260101-01-2026-01-01 10:00:00. The same order always yields the same key, so a
        // repeated push can be recognised.
        const QVariantMap local { { "local_order_number", "POS-7-260101-01" },
            { "order_datetime", "2026-01-01 10:00:00" } };
        // Order type 20 goes to /pos/orders and 10 to /admin/pos; the rows differ in nothing else.
        QVariantMap dineIn = local;
        dineIn.insert("order_type", 20);
        QVariantMap takeaway = local;
        takeaway.insert("order_type", 10);
        // A key that is already there must go out unchanged, here K-1, or a repeated push would
        // carry another key than the first.
        QVariantMap keyed = takeaway;
        keyed.insert("client_order_key", "K-1");
        QTest::newRow("dine-in") << dineIn << "/pos/orders"
                                 << "L-POS-7-260101-01-2026-01-01 10:00:00";
        QTest::newRow("takeaway") << takeaway << "/admin/pos"
                                  << "L-POS-7-260101-01-2026-01-01 10:00:00";
        QTest::newRow("present key stays") << keyed << "/admin/pos"
                                           << "K-1";
    }
    void orderRoutes()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QString, path);
        QFETCH(QString, sentKey);
        registerApi();
        const auto placed = FakeResponse::json(
            { { "success", true },
                { "data", QJsonObject { { "id", 501 }, { "order_serial_no", "S-9" } } } },
            201);
        // Both routes answer alike, so a wrong choice shows up as a wrong path below and not as a
        // failed call.
        fake->on("POST", "/pos/orders", placed);
        fake->on("POST", "/admin/pos", placed);
        const QVariantMap answer = compositionRootRun(CoreWiring::createOrderOnServer(payload));
        // The answer is the content of the data object, not the envelope around it.
        QCOMPARE(answer.value("id").toLongLong(), 501);
        QCOMPARE(answer.value("order_serial_no").toString(), QStringLiteral("S-9"));
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(fake->requests().first().path, path);
        QCOMPARE(fake->requests().first().json().value("client_order_key").toString(), sentKey);
    }

    void preOrderGoesWithoutItsMarker()
    {
        // The payload has order type 20, which alone would lead to /pos/orders. The marker takes
        // precedence over the type, and the last check sees that the other route stayed unused.
        registerApi();
        fake->on("POST", "/admin/pre-order",
            FakeResponse::json(
                { { "data", QJsonObject { { "id", 77 }, { "order_serial_no", "P-1" } } } }));
        int resolved = 0;
        WriteBehindQueues::shared().resolveLocalPreOrders = [&](const QString& local, qint64 id) {
            // Adds 1 only when both the local number and the server's id are right, so a call with
            // wrong values leaves the count at 0. The callback must make this call, as changes
            // queued under the local number need the server's id.
            resolved += local == QLatin1String("POS-7-260101-02") && id == 77;
            return 0;
        };
        const QVariantMap payload { { "is_pre_order", true }, { "order_type", 20 },
            { "local_order_number", "POS-7-260101-02" } };
        const QVariantMap answer = compositionRootRun(CoreWiring::createOrderOnServer(payload));
        QCOMPARE(answer.value("id").toLongLong(), 77);
        QCOMPARE(resolved, 1);
        QVERIFY(payload.contains("is_pre_order")); // the engine's copy keeps it
        const QJsonObject sent = fake->requestsTo("/admin/pre-order").first().json();
        QVERIFY(!sent.contains("is_pre_order"));
        QCOMPARE(fake->requestsTo("/pos/orders").size(), 0);
    }

    // Nothing is registered here. The three creating callbacks throw, the two updates answer false
    // and the print count answers -1, so a caller has to be ready for each of these forms.
    void withoutApiServiceCallbacksFailOrAnswerFalse()
    {
        QCOMPARE(thrownBy([] { return CoreWiring::createOrderOnServer({}); }),
            QStringLiteral("ApiService not available for order sync"));
        QCOMPARE(thrownBy([] { return CoreWiring::saveTransactionOnServer({}); }),
            QStringLiteral("ApiService not available for transaction sync"));
        QCOMPARE(thrownBy([] { return CoreWiring::createCustomerOnServer({}); }),
            QStringLiteral("ApiService not available"));
        QVERIFY(!compositionRootRun(CoreWiring::updatePaymentStatusOnServer({})));
        QVERIFY(!compositionRootRun(CoreWiring::updateServedByOnServer({})));
        QCOMPARE(compositionRootRun(CoreWiring::getPrintCountFromServer("POS-TEMP-260101-01", std::nullopt)), -1);
        // None of the calls may have tried to send anything.
        QVERIFY(fake->requests().isEmpty());
    }

    // The payment and the closing of its orders are separate requests. Order 11 refuses to close
    // and order 12 must still be tried, and the result is true all the same: the money has been
    // recorded, and a false would have the payment sent again.
    void paidReplayClosesEveryOrder()
    {
        registerApi();
        // Both orders need an answer to the lookup that precedes the payment, and both are still
        // owed.
        serveOrder(11);
        serveOrder(12);
        fake->on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json({ { "success", true } }));
        fake->on("POST", "/admin/pos-order/change-status/{id}", [](const RecordedRequest& request) {
            return request.pathParams.value("id") == QLatin1String("11")
                ? FakeResponse::failure(409, QStringLiteral("Order is locked"))
                : FakeResponse::json({ { "success", true } });
        });
        const QVariantMap update { { "order_ids", QVariantList { 11, 12 } },
            { "payment_status", "paid" }, { "transaction_no", "T1" }, { "amount", "20.50" },
            { "payment_method", "cash" } };
        QVERIFY(compositionRootRun(CoreWiring::updatePaymentStatusOnServer(update)));
        const auto closes = fake->requests();
        QStringList closed;
        for (const auto& request : closes) {
            if (request.path.startsWith("/admin/pos-order/change-status/")) {
                // Closing is the change to status 13. The ids are gathered in the order of the
                // requests, and the refused one counts as tried.
                QCOMPARE(request.json().value("status").toInt(), 13);
                closed.append(request.pathParams.value("id"));
            }
        }
        QCOMPARE(closed, QStringList({ "11", "12" }));
        // The failure to close appears in the log only, once, with the id of the order.
        QCOMPARE(log->texts().filter("Payment synced but failed to close order 11: ").size(), 1);
    }

    // A 401 holds every push back until the next PIN login, which pushes
    // again. The login route's controller, made after an earlier one was
    // deleted, still has the composition root's hooks.
    void a401StopsPushesAndTheNextPinLoginResumesThem()
    {
        StoreInfoManager::saveStoreInfo({ { "tenantId", 3 }, { "branchId", 3 },
            { "device", QJsonObject { { "id", 9 }, { "type", "pos" } } } });
        fake->on("GET", "/admin/setting/branch/show/3", FakeResponse::failure(404, "missing"));
        // This answer stands until the same route is given another one below, so any push before
        // the login gets the 401.
        fake->on("POST", "/admin/pos", FakeResponse::failure(401, QStringLiteral("Unauthenticated.")));
        CoreWiringOptions options;
        const quint16 port = fake->port();
        // Unlike the other tests, the core's probes reach the fake, because the engine pushes only
        // when it is connected. The port is copied, so the lambda does not depend on the test's
        // variables.
        options.makeConnectivity = [port] { return probesTo(port); };
        compositionRootRun(CompositionRoot::setupDependencies(options));
        auto& r = ServiceRegistry::instance();
        QTRY_VERIFY(r.find<NetworkConnectivityService>()->isConnected());
        auto* sync = r.find<SyncService>();
        // Saved straight to the local store, so the order waits there until a sync is asked for.
        const auto saved = r.find<LocalOrderService>()->saveOfflineOrder(
            QStringLiteral(R"({"order_type":10,"note":"e2e"})"), QStringLiteral("takeaway"), 12);
        QVERIFY(saved.ok());
        const QString number = saved->localOrderNumber;

        compositionRootRun(sync->syncOfflineOrders());
        QCOMPARE(fake->requestsTo("/admin/pos").size(), 1);
        // The flag is what holds the second sync back: the number of requests stays at 1 although
        // the order is still waiting.
        QVERIFY(sync->awaitingLogin());
        compositionRootRun(sync->syncOfflineOrders()); // held back: no request
        QCOMPARE(fake->requestsTo("/admin/pos").size(), 1);

        LoginController* login = LoginController::obtain();
        QVERIFY(login->services().prefetchMenuData && login->services().startOrderMqtt);
        // The removal succeeds because the controller is not permanent. If the hooks were set on
        // the first instance alone, the one obtained next would lack them.
        QVERIFY(r.remove<LoginController>());
        login = LoginController::obtain(); // a new one, as the next opening of the route
        QVERIFY(login->services().prefetchMenuData && login->services().startOrderMqtt);

        // Takes the place of the 401 from above, so the push that follows the login succeeds.
        fake->on("POST", "/admin/pos",
            FakeResponse::json({ { "success", true },
                                   { "data", QJsonObject { { "id", 77 }, { "order_serial_no", "S-77" } } } },
                201));
        fake->on("POST", "/auth/pin-login",
            FakeResponse::json({ { "success", true }, { "token", "tok-2" },
                { "user",
                    QJsonObject { { "id", 41 }, { "name", "Asha Rao" }, { "phone", "98450" },
                        { "email", "asha@outlet.test" }, { "role", "Cashier" }, { "tenant_id", 3 } } },
                { "branch_id", 3 } }));
        // The spies are set up before the login, so a signal sent while it runs is not missed.
        QSignalSpy background(login, &LoginController::backgroundRefreshFinished);
        QSignalSpy prefetched(login, &LoginController::menuPrefetchFinished);
        // The login's menu prefetch, which the fake does not serve, waits
        // on the clock before its second attempt: driven here, so it ends
        // in this test and not at some later one's (or the program's) end.
        ManualClock clock;
        // No sync is called after this line; the second request to /admin/pos must come from the
        // login itself.
        compositionRootRun(login->login(QStringLiteral("asha@outlet.test"), QStringLiteral("1234")));
        QTRY_COMPARE(fake->requestsTo("/admin/pos").size(), 2);
        // Asks the database through a store of its own, so it sees the status that was saved and
        // not one an object still holds.
        QTRY_COMPARE((*OfflineOrderStore(r.find<DatabaseService>())
                             .getOfflineOrderByLocalNumber(number))
                         ->syncStatus,
            QStringLiteral("synced"));
        QVERIFY(!sync->awaitingLogin());
        // wait() sees only signals that come after it is called, so the spy is checked first for
        // one that has already come.
        QVERIFY(!background.isEmpty() || background.wait(10000));
        // The clock may be moved only after the first attempt has failed. Moved earlier, the time
        // would have passed before the pause began, and the second attempt would never come.
        QTRY_COMPARE(log->texts().filter("Menu prefetch attempt 1/2 failed").size(), 1);
        clock.advance(2000);
        QTRY_COMPARE(prefetched.size(), 1);
    }

    // Each return of the internet after a loss runs the restore sequence
    // with the sync engine's restore step and full pull.
    void theConnectivityControllerRestoresWithTheSyncEngine()
    {
        auto* checker = new FakeChecker;
        auto* connectivity = ServiceRegistry::instance().put<ConnectivityService>(
            new ConnectivityService(checker));
        QTRY_VERIFY(connectivity->hasInternet());
        CoreWiringOptions options;
        options.makeConnectivity = offlineProbes;
        compositionRootRun(CompositionRoot::setupDependencies(options));
        QVERIFY(ServiceRegistry::instance().isRegistered<ConnectivityController>());
        // Drops the lines of the start, so that the counts below belong to the two rounds only.
        log->clear();
        // The rounds follow each other without a wait, so the second return may come while the
        // first one's work is still going on; both must be reported.
        for (int round = 1; round <= 2; ++round) {
            checker->report(false);
            checker->report(true);
        }
        QCOMPARE(log->texts().filter("🟢 Internet restored - Triggering background sync (no navigation)")
                     .size(),
            2);
        QCOMPARE(log->texts().filter("🔄 Triggering brelvo-core sync after internet restoration").size(), 2);
        // The core probes find no connection: the pull refuses.
        QTRY_COMPARE(log->texts().filter("Background sync failed - will retry later").size(), 2);
    }

    // The low-stock alerts are the logged-in outlet's: before a PIN login
    // neither the first frame nor a return of the internet loads them (a
    // restored session is not one); the login loads, and after it the first
    // frame when online and each return of the internet.
    void theInventoryLoadsAfterTheLoginTheFirstFrameAndOnReturn()
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "tenantId", 1 }, { "branchId", 1 } });
        // An empty page is enough: the test counts the loads, not the items.
        fake->on("GET", "/inventory/items",
            FakeResponse::json(QJsonObject { { "current_page", 1 }, { "data", QJsonArray {} } }));
        auto* checker = new FakeChecker;
        auto* connectivity = ServiceRegistry::instance().put<ConnectivityService>(
            new ConnectivityService(checker));
        QTRY_VERIFY(connectivity->hasInternet());
        CoreWiringOptions options;
        options.makeConnectivity = offlineProbes;
        compositionRootRun(CompositionRoot::setupDependencies(options));
        auto* inventory = ServiceRegistry::instance().find<InventoryController>();
        QVERIFY(inventory);
        // The setup must not have loaded anything, since nobody has logged in.
        QVERIFY(fake->requestsTo("/inventory/items").isEmpty());

        // The argument says whether the terminal is online. Even with true no load may begin, and
        // the loading flag shows that at once.
        InventoryWiring::loadAfterFirstFrame(true);
        QVERIFY(!inventory->isLoading());
        checker->report(false);
        checker->report(true);
        // Waits for the end of the refresh that the return set off. Without this the two checks
        // for nothing would pass simply because they came too early.
        QTRY_VERIFY(log->texts().contains("✅ App data refresh completed (session preserved)"));
        QVERIFY(log->texts().filter("✅ Inventory reloaded after internet restoration").isEmpty());
        QVERIFY(fake->requestsTo("/inventory/items").isEmpty());

        auto* auth = ServiceRegistry::instance().find<AuthController>();
        QVERIFY(auth);
        const QJsonObject user { { "id", 4 }, { "name", "Maya" }, { "role_id", 6 }, { "branch_id", 1 } };
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp("98450 11111", "tok", user)).value("success").toBool());
        // From here on the requests are counted up: 1 from the login, 2 after the first frame
        // online, 3 after the return of the internet.
        QTRY_COMPARE(fake->requestsTo("/inventory/items").size(), 1);
        QTRY_VERIFY(!inventory->isLoading());

        // Offline, the first frame starts no load. Online, the flag goes up before the call
        // returns, so it can be checked without a wait.
        InventoryWiring::loadAfterFirstFrame(false);
        QVERIFY(!inventory->isLoading());
        InventoryWiring::loadAfterFirstFrame(true);
        QVERIFY(inventory->isLoading());
        QTRY_VERIFY(!inventory->isLoading());
        QCOMPARE(fake->requestsTo("/inventory/items").size(), 2);
        QVERIFY(!inventory->hasError());

        log->clear();
        checker->report(false);
        checker->report(true);
        QTRY_COMPARE(log->texts().filter("✅ Inventory reloaded after internet restoration").size(), 1);
        QTRY_COMPARE(fake->requestsTo("/inventory/items").size(), 3);
    }

    // Without a registered controller the first frame makes one, passing,
    // and loads nothing.
    void theFirstFrameMakesAMissingInventoryController()
    {
        // Makes sure that the controller found below is the one the call has made.
        QVERIFY(!ServiceRegistry::instance().isRegistered<InventoryController>());
        InventoryWiring::loadAfterFirstFrame(true);
        auto* inventory = ServiceRegistry::instance().find<InventoryController>();
        QVERIFY(inventory);
        QVERIFY(!inventory->isLoading());
        // The removal succeeds, so this instance is not permanent, unlike the one the table
        // registers.
        QVERIFY(ServiceRegistry::instance().remove<InventoryController>());
    }

    // On each return of the internet the orders list reloads while it is shown.
    void theOrdersListReloadsOnReturnWhileShown_data()
    {
        // The second column counts both the requests to /pos/orders and the log lines about the
        // refresh, 1 or 0.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("loads");
        QTest::newRow("orders") << "/orders" << 1;
        QTest::newRow("menu") << "/menu" << 0;
    }
    void theOrdersListReloadsOnReturnWhileShown()
    {
        QFETCH(QString, route);
        QFETCH(int, loads);
        auto* checker = new FakeChecker;
        auto* connectivity = ServiceRegistry::instance().put<ConnectivityService>(
            new ConnectivityService(checker));
        QTRY_VERIFY(connectivity->hasInternet());
        // A plain object with a currentRoute property stands in for the navigator. It is found by
        // its registered name, appNavigator, and its property is read by name, so no QML or real
        // navigator is needed.
        auto* navigator = new QObject;
        navigator->setProperty("currentRoute", route);
        ServiceRegistry::instance().put<QObject>(navigator, { .qmlName = QStringLiteral("appNavigator") });
        CoreWiringOptions options;
        options.makeConnectivity = offlineProbes;
        compositionRootRun(CompositionRoot::setupDependencies(options));
        QVERIFY(ServiceRegistry::instance().isRegistered<OrdersController>());
        log->clear();
        checker->report(false);
        checker->report(true);
        // Waits for the sync line first, so that the return has been dealt with before the reloads
        // are counted; a count of 0 would otherwise pass at once.
        QTRY_COMPARE(log->texts().filter("🔄 Triggering brelvo-core sync after internet restoration").size(), 1);
        QTRY_COMPARE(fake->requestsTo("/pos/orders").size(), loads);
        QCOMPARE(log->texts().filter("🔄 Still on Orders screen - refreshing to show synced status").size(), loads);
    }

    // A queued payment's replay looks its order up first and asks the
    // ledger: an order paid another way or cancelled is not paid again, the
    // entry leaves the queue and the cashier is told; a definite no ends the
    // act with the back office's words; an order that cannot be read, or an
    // answer that is no definite no, keeps it for the next pass.
    void theReplayChecksTheOrderAndTheLedger_data()
    {
        QTest::addColumn<int>("orderStatus"); // 0: the lookup gets no answer
        QTest::addColumn<int>("paymentStatus");
        QTest::addColumn<int>("answer"); // the payment update's HTTP status
        QTest::addColumn<bool>("withdrawn"); // the act was taken back on the order page
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("kept"); // still queued for the next pass
        QTest::addColumn<QString>("state"); // the act in the ledger after it
        QTest::addColumn<QString>("notice");
        // Read with the columns: the order owes (4, 10), the update is answered with 200, so one
        // request goes out, the queue is emptied and the act ends as taken, without a notice.
        QTest::newRow("owed, taken") << 4 << 10 << 200 << false << 1 << false << "taken" << "";
        QTest::newRow("paid elsewhere") << 4 << 5 << 200 << false << 0 << false << "withdrawn"
                                        << "Order A-11 was already paid; the queued cash payment was not sent";
        QTest::newRow("cancelled") << 16 << 10 << 200 << false << 0 << false << "withdrawn"
                                   << "Order A-11 was already cancelled; the queued cash payment was not sent";
        QTest::newRow("refused") << 4 << 10 << 422 << false << 1 << false << "refused"
                                 << "The queued cash payment of order A-11 was refused: Amount does not match";
        // 422 and 500 part ways: the first is a definite no and ends the act, the second leaves
        // open what happened, so the act stays queued and the cashier is told nothing.
        QTest::newRow("server error") << 4 << 10 << 500 << false << 1 << true << "queued" << "";
        // The connection is dropped at the lookup, so no payment may go out: whether the order is
        // still owed is not known.
        QTest::newRow("order unreadable") << 0 << 10 << 200 << false << 0 << true << "queued" << "";
        QTest::newRow("withdrawn meanwhile") << 4 << 10 << 200 << true << 0 << false << "withdrawn" << "";
    }
    void theReplayChecksTheOrderAndTheLedger()
    {
        QFETCH(int, orderStatus);
        QFETCH(int, paymentStatus);
        QFETCH(int, answer);
        QFETCH(bool, withdrawn);
        QFETCH(int, sent);
        QFETCH(bool, kept);
        QFETCH(QString, state);
        QFETCH(QString, notice);
        registerApi();
        auto* database = ServiceRegistry::instance().put<DatabaseService>(new DatabaseService);
        database->closeDatabase(); // opened by an earlier test in its own folder
        QVERIFY(database->initialize().ok());
        // Closes the database also when a check fails, since a later test opens one in another
        // folder.
        const auto closing = qScopeGuard([database] { database->closeDatabase(); });
        // A status of 0 is not sent; it chooses the dropped connection in the other branch.
        if (orderStatus) {
            serveOrder(11, orderStatus, paymentStatus);
        } else {
            FakeResponse dropped;
            dropped.dropConnection = true;
            fake->on("GET", "/admin/pos-order/show/11", dropped);
        }
        const QString path = QStringLiteral("/frontend/customer/order/payment-update");
        fake->on("POST", path,
            answer == 200 ? FakeResponse::json({ { "success", true } })
                          : FakeResponse::json({ { "message", "Amount does not match" } }, answer));
        fake->on("POST", "/admin/pos-order/change-status/{id}", FakeResponse::json({ { "success", true } }));
        MoneyLedger ledger(database);
        MoneyActEntry act;
        act.act = QStringLiteral("11|20.50|CASH|[]");
        act.kind = QStringLiteral("payment");
        act.orderId = 11;
        act.method = QStringLiteral("CASH");
        act.amount = QStringLiteral("20.50");
        // The callback supplies the transaction number for a new act. CASH_1 is then the key under
        // which the act is queued, withdrawn and found again.
        const BoxResult<MoneyActEntry> begun = ledger.begin(act, [] { return QStringLiteral("CASH_1"); });
        QVERIFY2(begun.ok(), qPrintable(begun.error));
        QCborMap update;
        update.insert(QStringLiteral("order_ids"), QCborArray { 11 });
        update.insert(QStringLiteral("payment_status"), QStringLiteral("success"));
        update.insert(QStringLiteral("transaction_no"), QStringLiteral("CASH_1"));
        update.insert(QStringLiteral("amount"), QStringLiteral("20.50"));
        update.insert(QStringLiteral("payment_method"), QStringLiteral("CASH"));
        QVERIFY(ledger.queue(QStringLiteral("CASH_1"), update).ok());
        // Takes the act back after it was queued and before the replay runs.
        if (withdrawn)
            QVERIFY(ledger.withdraw(QStringLiteral("CASH_1")).ok());
        // Puts a known text in the shared snackbar. If it is still there at the end, no notice was
        // shown.
        AppSnackbar::instance().showTitled("info", "-", "-", 1000);

        // Sends what the queue really stores, without its own key and the tenant field, which are
        // bookkeeping and not part of the payment. For the withdrawn row the body comes from the
        // test's map instead, as in a pass that had read the entry before the act was taken back;
        // the ledger must stop it.
        QVariantMap body = database->getPendingPaymentUpdates()->value(0).toMap();
        if (withdrawn)
            body = update.toVariantMap();
        body.remove("_key");
        body.remove(DatabaseService::kTenantField);
        const bool accepted = compositionRootRun(CoreWiring::updatePaymentStatusOnServer(body));
        // True only when the payment was sent and taken. An act that ended without being sent
        // answers false, although it has left the queue.
        QCOMPARE(accepted, sent == 1 && answer == 200);
        QCOMPARE(int(fake->requestsTo(path).size()), sent);
        if (sent)
            QCOMPARE(fake->requestsTo(path).first().json().value("transaction_no").toString(), QStringLiteral("CASH_1"));
        // The state and the queue must agree: the entry is kept exactly in the rows where the act
        // is still queued.
        QCOMPARE(ledger.queuedCopies(QStringLiteral("CASH_1")), kept ? 1 : 0);
        QCOMPARE(MoneyActStates::name(ledger.find(QStringLiteral("CASH_1"))->state), state);
        if (state == "refused")
            QCOMPARE(ledger.find(QStringLiteral("CASH_1"))->message, QStringLiteral("Amount does not match"));
        QCOMPARE(AppSnackbar::instance().message(), notice.isEmpty() ? QStringLiteral("-") : notice);
        // What the next pass would send: an ended act never.
        QCOMPARE(ledger.mayReplay(QStringLiteral("CASH_1")), state == "queued");
    }

    // An answer can report success and still say that the payment was not applied; applied false
    // outweighs success true.
    void unconfirmedPaymentIsNotApplied()
    {
        registerApi();
        serveOrder(11);
        fake->on("POST", "/frontend/customer/order/payment-update",
            FakeResponse::json({ { "success", true }, { "applied", false } }));
        const QVariantMap update { { "order_ids", QVariantList { 11 } },
            { "payment_status", "paid" }, { "transaction_no", "T1" }, { "amount", "5" },
            { "payment_method", "cash" } };
        QVERIFY(!compositionRootRun(CoreWiring::updatePaymentStatusOnServer(update)));
        // The same payment without its amount is turned down as well.
        QVariantMap missing = update;
        missing.remove("amount");
        QVERIFY(!compositionRootRun(CoreWiring::updatePaymentStatusOnServer(missing)));
        // Covers both calls: an order must not be closed while its payment is unconfirmed.
        QCOMPARE(fake->requestsTo("/admin/pos-order/change-status/11").size(), 0);
    }
};

// No window is opened here, so an application object without a GUI is enough, and the tests run
// where there is no display.
QTEST_GUILESS_MAIN(TestCompositionRoot)
#include "tst_composition_root.moc"
