#include "CatalogueStore.h"
#include "DiskWritingThreads.h"
#include "LogCapture.h"
#include "RefusedBoxWrites.h"
#include "SyncTestKit.h"

#include <QSignalSpy>

using namespace synctest;

namespace {

using Slot0 = std::function<QCoro::Task<QVariantList>()>;

StoredCategory category(qint64 id, const QString& name)
{
    StoredCategory c;
    c.id = id;
    c.name = name;
    c.isActive = true;
    c.createdAt = Clock::instance().now();
    return c;
}

StoredProduct product(qint64 id, qint64 categoryId)
{
    StoredProduct p;
    p.id = id;
    p.categoryId = categoryId;
    p.name = QStringLiteral("P%1").arg(id);
    p.isAvailable = true;
    p.createdAt = Clock::instance().now();
    return p;
}

StoredProduct named(qint64 id, const QString& name, const QString& barcode = {})
{
    StoredProduct p = product(id, 1);
    p.name = name;
    if (!barcode.isEmpty())
        p.barcode = barcode;
    return p;
}

QList<StoredProduct> catalogue(const QList<qint64>& ids, const QString& prefix)
{
    QList<StoredProduct> out;
    for (const qint64 id : ids)
        out << named(id, prefix + QString::number(id));
    return out;
}

// The stored products as "id name", by id.
QStringList storedNames(SyncService& sync)
{
    QStringList out;
    for (const StoredProduct& p : *sync.catalogueStore()->getProducts())
        out << QStringLiteral("%1 %2").arg(p.id).arg(p.name);
    std::sort(out.begin(), out.end());
    return out;
}

// One pull of a kind ("products", "full" or "prefetch") and how it ended:
// "stored", or the failure its caller is given.
QCoro::Task<QString> pullOutcome(SyncService* sync, QString kind)
{
    QString outcome = QStringLiteral("stored");
    try {
        if (kind == QLatin1String("products")) {
            co_await sync->syncProducts();
        } else if (kind == QLatin1String("full")) {
            if (!co_await sync->syncAll())
                outcome = sync->syncError();
        } else {
            const PrefetchResult r = co_await sync->prefetchMenuDataWithRetry(3);
            if (!r.success)
                outcome = r.error.value_or(QString());
        }
    } catch (...) {
        outcome = SyncFailure::of(std::current_exception()).text;
    }
    co_return outcome;
}

// Encoding jobs held until the test runs them, in the order it chooses.
struct HeldJobs {
    QList<std::function<void()>> jobs;
    void install(SyncService& sync)
    {
        sync.setEncodingRunner([this](std::function<void()> job) { jobs << std::move(job); });
    }
    // Runs the jobs held now: "in order", "last first" or "odd first".
    void run(const QString& order)
    {
        QList<std::function<void()>> taken = std::exchange(jobs, {});
        if (order == QLatin1String("last first")) {
            std::reverse(taken.begin(), taken.end());
        } else if (order == QLatin1String("odd first")) {
            std::stable_partition(taken.begin(), taken.end(),
                [i = 0](const auto&) mutable { return i++ % 2 == 1; });
        }
        for (const auto& job : taken)
            job();
    }
    // Runs jobs as they come until the task is done.
    template <typename T> T drive(Fixture& f, QCoro::Task<T> task, const QString& order)
    {
        for (int turns = 0; !task.isReady() && turns < 1000; ++turns) {
            f.settle();
            run(order);
        }
        return f.drive(std::move(task));
    }
};

QVariantMap offerRow(qint64 id)
{
    return { { "id", id }, { "name", QStringLiteral("Offer %1").arg(id) },
        { "offer_type", "percentage" }, { "is_active", 1 }, { "stackable", 0 } };
}

QString metadata(DatabaseService& db, const QString& key)
{
    return (*db.box(QStringLiteral("sync_metadata")))->get(key).toString();
}

// Every pull slot answers something small and records its turn.
struct PullScript {
    QStringList calls;
    void wire(SyncService& sync)
    {
        sync.fetchCategoriesFromApi = [this]() -> QCoro::Task<QList<StoredCategory>> {
            calls << "categories";
            co_return QList<StoredCategory> { category(1, "Drinks"), category(2, "Food") };
        };
        sync.fetchProductsFromApi = [this]() -> QCoro::Task<QList<StoredProduct>> {
            calls << "products";
            co_return QList<StoredProduct> { product(10, 1), product(11, 2) };
        };
        const auto list = [this](const char* kind, QVariantList answer) {
            return [this, kind, answer]() -> QCoro::Task<QVariantList> {
                calls << QString::fromLatin1(kind);
                co_return answer;
            };
        };
        sync.fetchOffersFromApi = list("offers", { offerRow(1) });
        sync.fetchTaxGroupsFromApi = list("tax groups", { QVariantMap { { "id", 3 }, { "name", "VAT" } } });
        sync.fetchItemStocksFromApi = list("item stocks",
            { QVariantMap { { "item_id", 10 }, { "available_stock", 4 } } });
        sync.fetchCustomersFromApi = list("customers", { QVariantMap { { "id", 7 }, { "name", "Ann" } } });
        sync.fetchCustomerAddressesFromApi = list("addresses",
            { QVariantMap { { "id", 1 }, { "user_id", 7 } }, QVariantMap { { "id", 2 }, { "user_id", 7 } },
                QVariantMap { { "id", 3 }, { "user_id", "7" } } });
        sync.fetchEmployeesFromApi = list("employees", { QVariantMap { { "id", 4 }, { "name", "Bo" } } });
        sync.fetchDiningDataFromApi = [this]() -> QCoro::Task<QVariantMap> {
            calls << "dining";
            co_return QVariantMap {
                { "sections",
                    QVariantList { QVariantMap { { "id", 1 }, { "name", "Hall" }, { "branch_id", 3 } } } },
                { "tables",
                    QVariantMap { { "1", QVariantList { QVariantMap { { "id", 10 } } } },
                        { "9", QVariantList { QVariantMap { { "id", 90 } } } } } }
            };
        };
        sync.fetchBranchSettingsFromApi = [this]() -> QCoro::Task<std::optional<QVariantMap>> {
            calls << "branch settings";
            co_return QVariantMap { { "branch_id", 3 },
                { "pos_settings", QVariantMap { { "tax_mode", "inclusive" } } } };
        };
        sync.fetchSpecialGroupsFromApi = [this]() -> QCoro::Task<std::optional<QVariantMap>> {
            calls << "special groups";
            co_return QVariantMap { { "branch_id", "12" },
                { "data", QVariantList { QVariantMap { { "id", "g" }, { "name", "Lunch" } } } } };
        };
    }
};

} // namespace

// The pull side of the sync engine: what each pull stores, the full pull's
// order and failures, and the menu prefetch.
class TestSyncPull : public QObject {
    Q_OBJECT
private slots:
    // ... and waits for the disk nowhere on its own thread: every write of
    // the pull is made on the box store's writer thread.
    void fullPullStoresEveryKindInOrder()
    {
        DiskWritingThreads::install(); // before the boxes are opened
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        const DiskWritingThreads disk;
        QVERIFY(f.drive(f.sync->syncAll()));
        QCOMPARE(disk.filesOfThisThread(), QStringList());
        QCOMPARE(script.calls,
            QStringList({ "categories", "products", "offers", "tax groups", "item stocks",
                "customers", "addresses", "employees", "dining", "branch settings",
                "special groups" }));
        QCOMPARE(f.sync->catalogueStore()->getCategories()->size(), 2);
        QCOMPARE(f.sync->catalogueStore()->getProducts()->size(), 2);
        QCOMPARE(f.db.getOffers()->size(), 1);
        QCOMPARE(f.db.getCachedTaxGroups()->size(), 1);
        QCOMPARE(f.db.getItemStockSync(10)->value("available_stock").toInt(), 4);
        QCOMPARE(f.db.getCachedCustomers()->size(), 1);
        // "7" is no integer: that address is dropped.
        QCOMPARE(f.db.getCachedCustomerAddresses(7)->size(), 2);
        QCOMPARE(f.db.getCachedEmployees()->size(), 1);
        QCOMPARE(f.db.getDiningSections(3)->size(), 1);
        QCOMPARE(f.db.getDiningTables(1)->size(), 1);
        QVERIFY(f.db.getDiningTables(9)->isEmpty()); // of no section answered
        QCOMPARE((*f.db.getBranchSettings(3))->value("tax_mode").toString(), QStringLiteral("inclusive"));
        QVERIFY(f.db.getSpecialGroupsSnapshot(12));
        const QString now = DatabaseService::isoLocal(f.clock.now());
        for (const char* key : { "last_full_sync", "categories_last_sync", "products_last_sync",
                 "offers_last_sync", "tax_groups_last_sync" })
            QCOMPARE(metadata(f.db, QString::fromLatin1(key)), now);
        QCOMPARE(f.sync->lastSyncTime(), f.clock.now());
        QVERIFY(!f.sync->isSyncing());
    }

    // Stored a batch at a time with the events run between: a reader sees
    // each product old or new, and the stale ones go at the end.
    void productsAreStoredInBatchesBetweenEvents()
    {
        Fixture f;
        SyncService::Timing timing;
        timing.productBatchSize = 1;
        f.sync->setTiming(timing);
        QVERIFY(f.sync->catalogueStore()->saveProducts({ product(1, 1), product(9, 1) }));
        f.sync->fetchProductsFromApi = []() -> QCoro::Task<QList<StoredProduct>> {
            co_return QList<StoredProduct> { product(1, 2), product(2, 2), product(3, 2) };
        };
        int eventsRan = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++eventsRan; });
        ticker.start(0);
        f.drive(f.sync->syncProducts());
        QVERIFY(eventsRan >= 2);
        QList<qint64> ids;
        for (const StoredProduct& p : *f.sync->catalogueStore()->getProducts())
            ids << p.id;
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, QList<qint64>({ 1, 2, 3 }));
    }

    // A catalogue store started while another is under way takes over: the
    // first writes nothing more (its stale-product step would drop the
    // newer catalogue's products) and tells its caller so; the prefetch does
    // not try again, which would only take the menu back.
    void aNewerCatalogueStoreTakesOver_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("firstOutcome");
        QTest::newRow("products, then products")
            << "products" << "products" << "a newer catalogue pull took over";
        QTest::newRow("full pull, then the prefetch")
            << "full" << "prefetch" << "Sync failed: a newer catalogue pull took over";
        QTest::newRow("prefetch, then a full pull")
            << "prefetch" << "full" << "a newer catalogue pull took over";
    }
    void aNewerCatalogueStoreTakesOver()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, firstOutcome);
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        SyncService::Timing timing;
        timing.productBatchSize = 1;
        f.sync->setTiming(timing);
        int fetches = 0;
        f.sync->fetchProductsFromApi = [&fetches]() -> QCoro::Task<QList<StoredProduct>> {
            // The first pull's catalogue is the longer: written alongside, it would end last.
            co_return ++fetches == 1 ? catalogue({ 1, 2, 3, 4, 5, 6 }, "old ")
                                     : catalogue({ 5, 6, 7 }, "new ");
        };
        auto older = pullOutcome(f.sync.get(), first);
        // The newer starts once the older's store is under way (its writes
        // let the events run before it, so the newer could start first).
        for (int turn = 0; turn < 200 && (*f.sync->catalogueStore()->getProducts()).isEmpty();
             ++turn) {
            BoxStore::instance().waitForBackgroundRows();
            QCoreApplication::processEvents();
        }
        QCOMPARE((*f.sync->catalogueStore()->getProducts()).size(), 1);
        QVERIFY(!older.isReady());
        auto newer = pullOutcome(f.sync.get(), second);
        const QString newerOutcome = f.drive(std::move(newer));
        const QString olderOutcome = f.drive(std::move(older));
        QCOMPARE(storedNames(*f.sync), QStringList({ "5 new 5", "6 new 6", "7 new 7" }));
        QCOMPARE(newerOutcome, QStringLiteral("stored"));
        QCOMPARE(olderOutcome, firstOutcome);
        QCOMPARE(fetches, 2);
    }

    // The rows are encoded off the store's thread; however the encodings
    // finish, the batches are written in the catalogue's order: a product
    // listed twice keeps its last listing, a shared code its later product.
    void encodedBatchesAreWrittenInCatalogueOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("batchSize");
        QTest::newRow("in order") << "in order" << 1;
        QTest::newRow("last first") << "last first" << 1;
        QTest::newRow("odd first") << "odd first" << 1;
        QTest::newRow("last first, two a batch") << "last first" << 2;
    }
    void encodedBatchesAreWrittenInCatalogueOrder()
    {
        QFETCH(QString, order);
        QFETCH(int, batchSize);
        Fixture f;
        SyncService::Timing timing;
        timing.productBatchSize = batchSize;
        f.sync->setTiming(timing);
        HeldJobs held;
        held.install(*f.sync);
        f.sync->fetchProductsFromApi = []() -> QCoro::Task<QList<StoredProduct>> {
            co_return QList<StoredProduct> { named(1, "first"), named(2, "two", "X"),
                named(4, "four"), named(5, "five"), named(1, "again"), named(3, "three", "X") };
        };
        held.drive(f, pullOutcome(f.sync.get(), "products"), order);
        QCOMPARE(storedNames(*f.sync),
            QStringList({ "1 again", "2 two", "3 three", "4 four", "5 five" }));
        QCOMPARE((*f.sync->catalogueStore()->getProductByBarcode("X"))->id, 3);
    }

    // Encodings that finish after their pull has ended write nothing: the
    // pull was taken over by a newer one, or the engine was closed.
    void lateEncodingsOfAnEndedPullWriteNothing_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("taken over") << "taken over" << QStringList({ "7 new 7" });
        QTest::newRow("engine closed") << "engine closed" << QStringList();
    }
    void lateEncodingsOfAnEndedPullWriteNothing()
    {
        QFETCH(QString, end);
        QFETCH(QStringList, stored);
        Fixture f;
        HeldJobs held;
        held.install(*f.sync);
        int fetches = 0;
        f.sync->fetchProductsFromApi = [&fetches]() -> QCoro::Task<QList<StoredProduct>> {
            co_return ++fetches == 1 ? catalogue({ 1, 2, 3 }, "old ") : catalogue({ 7 }, "new ");
        };
        auto older = pullOutcome(f.sync.get(), "products");
        QVERIFY(!held.jobs.isEmpty());
        const QList<std::function<void()>> late = std::exchange(held.jobs, {});
        QString outcome = QStringLiteral("the sync engine was closed");
        if (end == QLatin1String("taken over")) {
            QCOMPARE(held.drive(f, pullOutcome(f.sync.get(), "products"), "in order"),
                QStringLiteral("stored"));
            outcome = QStringLiteral("a newer catalogue pull took over");
        } else {
            f.sync.reset();
        }
        for (const auto& job : late)
            job();
        QCOMPARE(f.drive(std::move(older)), outcome);
        if (f.sync)
            QCOMPARE(storedNames(*f.sync), stored);
        const auto products = f.db.box(QStringLiteral("products"));
        QCOMPARE((*products)->size(), qsizetype(stored.size()));
    }

    void offlinePullIsRefusedWithoutTouchingItsState()
    {
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        f.goOffline();
        QSignalSpy syncing(f.sync.get(), &SyncService::isSyncingChanged);
        QTest::ignoreMessage(QtInfoMsg, "SyncService: Cannot sync - no internet connection");
        QVERIFY(!f.drive(f.sync->syncAll()));
        QCOMPARE(syncing.size(), 0);
        QVERIFY(script.calls.isEmpty());
    }

    void aProductsFailureStopsThePullAfterStoringCategories()
    {
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        QVERIFY(f.sync->catalogueStore()->saveCategories({ category(9, "Old") }));
        f.sync->fetchProductsFromApi = []() -> QCoro::Task<QList<StoredProduct>> {
            throw SyncCallError(QStringLiteral("HTTP 500"), 500);
            co_return {};
        };
        QVERIFY(!f.drive(f.sync->syncAll()));
        QCOMPARE(script.calls, QStringList({ "categories" }));
        QCOMPARE(f.sync->catalogueStore()->getCategories()->size(), 2); // replaced
        QCOMPARE(f.sync->syncError(), QStringLiteral("Sync failed: HTTP 500"));
        QVERIFY(!f.sync->lastSyncTime().isValid());
        QVERIFY(!f.sync->isSyncing());
    }

    // The pull's small writes are made on the box store's writer thread; one
    // the disk refuses is its step's failure, never reported as stored, and
    // a failed time of the pull fails the pull.
    void aWriteTheDiskRefusesIsThePullsFailure_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key"); // only this key's writes refused; empty: all
        QTest::addColumn<bool>("pulled");
        QTest::addColumn<QString>("failed"); // the console line telling it
        QTest::addColumn<QString>("stored"); // the line it would have had
        QTest::addColumn<bool>("stocks"); // the stock figures stored
        QTest::newRow("the categories")
            << "categories" << "" << false << "SyncService: Failed to sync categories: "
            << "SyncService: Synced 2 categories" << false;
        QTest::newRow("the products' sync time")
            << "sync_metadata" << "products_last_sync" << false
            << "SyncService: Failed to sync products: " << "SyncService: Synced 2 products" << false;
        QTest::newRow("the pull's time") << "sync_metadata" << "last_full_sync" << false
                                         << "SyncService: Sync failed: " << "" << true;
        QTest::newRow("the offers") << "offers" << "" << true
                                    << "SyncService: Failed to sync offers (non-critical): "
                                    << "SyncService: Synced 1 offers" << true;
        QTest::newRow("the offers' sync time")
            << "sync_metadata" << "offers_last_sync" << true
            << "SyncService: Failed to sync offers (non-critical): " << "SyncService: Synced 1 offers"
            << true;
        QTest::newRow("the item stocks")
            << "item_stocks" << "" << true
            << "SyncService: Failed to sync item stocks (non-critical): "
            << "SyncService: Synced 1 item stocks" << false;
        QTest::newRow("the customers") << "customers" << "" << true
                                       << "SyncService: Failed to sync customers (non-critical): "
                                       << "SyncService: Synced 1 customers" << true;
        QTest::newRow("the dining tables")
            << "dining_tables" << "" << true
            << "SyncService: Failed to sync dining data (non-critical): "
            << "SyncService: Synced 1 dining section(s), tables of 2" << true;
        QTest::newRow("the branch settings")
            << "branch_settings" << "" << true
            << "SyncService: Failed to sync branch settings (non-critical): "
            << "SyncService: Branch settings synced for branch 3" << true;
        QTest::newRow("the special groups")
            << "special_groups" << "" << true
            << "SyncService: Failed to sync special groups (non-critical): "
            << "SyncService: Synced 1 special group(s) for branch 12" << true;
    }
    void aWriteTheDiskRefusesIsThePullsFailure()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(bool, pulled);
        QFETCH(QString, failed);
        QFETCH(QString, stored);
        QFETCH(bool, stocks);
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        const int stockVersion = DatabaseService::stockVersion();
        QVERIFY(refuseBoxWrites(BoxStore::instance(), box, key));
        LogCapture console;
        QCOMPARE(f.drive(f.sync->syncAll()), pulled);
        const QStringList lines = console.texts();
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                     [&](const QString& l) {
                         return l.startsWith(failed) && l.contains(QLatin1String("disk I/O error"));
                     }),
            qPrintable(console.all()));
        if (!stored.isEmpty())
            QVERIFY2(!lines.contains(stored), qPrintable(console.all()));
        QCOMPARE(f.sync->syncError().contains(QLatin1String("disk I/O error")), !pulled);
        QCOMPARE(f.sync->lastSyncTime().isValid(), pulled);
        QVERIFY(!f.sync->isSyncing());
        // The stock figures changed only when their write went through.
        QCOMPARE(DatabaseService::stockVersion() != stockVersion, stocks);
        QCOMPARE(bool(f.db.getItemStockSync(10)), stocks);
    }

    void onlyTheLatestOfOverlappingStockPullsIsStored()
    {
        Fixture f;
        int call = 0;
        f.sync->fetchItemStocksFromApi = [&]() -> QCoro::Task<QVariantList> {
            const int mine = ++call;
            co_await Clock::instance().sleep(mine == 1 ? 100 : 10); // the first answers last
            co_return QVariantList { QVariantMap { { "item_id", 9 }, { "available_stock", mine } } };
        };
        LogCapture console;
        auto first = f.sync->syncItemStocks();
        auto second = f.sync->syncItemStocks();
        f.drive(std::move(second), 10);
        f.drive(std::move(first), 10);
        QCOMPARE(f.db.getItemStockSync(9)->value("available_stock").toInt(), 2);
        QVERIFY(console.texts().contains(
            "SyncService: Discarding stale item-stocks response (gen 1, latest 2)"));
    }

    void diningWithoutTablesReplacesSectionsAndPrunes()
    {
        Fixture f;
        QVERIFY(f.db.saveDiningSections({ QVariantMap { { "id", 5 }, { "branch_id", 3 } } }));
        QVERIFY(f.db.saveDiningTables(5, { QVariantMap { { "id", 50 } } }));
        f.sync->fetchDiningDataFromApi = []() -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { "sections",
                QVariantList { QVariantMap { { "id", 6 }, { "branch_id", 3 } } } } };
        };
        f.drive(f.sync->syncDiningData());
        const QVariantList sections = *f.db.getDiningSections(3);
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().toMap().value("id").toInt(), 6);
        QVERIFY(f.db.getDiningTables(5)->isEmpty());
    }

    void branchSettingsNeedBothKeys()
    {
        Fixture f;
        f.sync->fetchBranchSettingsFromApi = []() -> QCoro::Task<std::optional<QVariantMap>> {
            co_return QVariantMap { { "branch_id", 4 } };
        };
        f.drive(f.sync->syncBranchSettings());
        QVERIFY(!*f.db.getBranchSettings(4));
    }

    void specialGroupsAnswers_data()
    {
        QTest::addColumn<QVariant>("answer"); // invalid: none
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QVariant() << false
                              << "SyncService: Special groups - none returned, cleared";
        QTest::newRow("data not a list")
            << QVariant(QVariantMap { { "branch_id", 12 }, { "data", "x" } }) << false
            << "SyncService: Special groups - none returned, cleared";
        QTest::newRow("branch as text")
            << QVariant(QVariantMap { { "branch_id", "12" }, { "data", QVariantList {} } }) << true
            << "SyncService: Synced 0 special group(s) for branch 12";
    }
    void specialGroupsAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, stored);
        QFETCH(QString, line);
        Fixture f;
        SpecialGroupsSnapshot old;
        old.branchId = 12;
        QVERIFY(f.db.saveSpecialGroupsSnapshot(old));
        f.sync->fetchSpecialGroupsFromApi = [answer]() -> QCoro::Task<std::optional<QVariantMap>> {
            if (!answer.isValid())
                co_return std::nullopt;
            co_return answer.toMap();
        };
        LogCapture console;
        f.drive(f.sync->syncSpecialGroups());
        QCOMPARE(bool(f.db.getSpecialGroupsSnapshot(12)), stored);
        QVERIFY2(console.texts().contains(line), qPrintable(console.all()));
    }

    void aSuccessfulOffersPullWithdrawsOffersNoLongerListed()
    {
        Fixture f;
        QVERIFY(f.db.saveOffers({ offerRow(1), offerRow(2) }));
        f.sync->fetchOffersFromApi = []() -> QCoro::Task<QVariantList> {
            co_return QVariantList { offerRow(2) };
        };
        f.drive(f.sync->syncOffers());
        QCOMPARE(f.db.getOffers()->size(), 1);
        // A failed pull keeps what is stored.
        f.sync->fetchOffersFromApi = []() -> QCoro::Task<QVariantList> {
            throw SyncCallError(QStringLiteral("down"));
            co_return {};
        };
        f.drive(f.sync->syncOffers());
        QCOMPARE(f.db.getOffers()->size(), 1);
    }

    void prefetchReportsProgressAndCounts()
    {
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        f.sync->fetchOffersFromApi = []() -> QCoro::Task<QVariantList> {
            throw SyncCallError(QStringLiteral("offers down"));
            co_return {};
        };
        QStringList progress;
        const PrefetchResult result = f.drive(f.sync->prefetchMenuDataWithRetry(
            3, [&](const QString& text) { progress << text; }));
        QCOMPARE(progress,
            QStringList({ "Loading menu items...", "Fetching categories...", "Fetching products...",
                "Fetching offers...", "Saving menu data..." }));
        QCOMPARE(result.toString(),
            QStringLiteral("PrefetchResult(success: true, categories: 2, products: 2, offers: 0)"));
        QCOMPARE(f.sync->catalogueStore()->getProducts()->size(), 2);
        QVERIFY(!metadata(f.db, "last_prefetch").isEmpty());
        QVERIFY(!f.sync->isSyncing());
    }

    void prefetchRetriesAfterTwoThenFourSeconds()
    {
        Fixture f;
        PullScript script;
        script.wire(*f.sync);
        QList<QDateTime> tries;
        f.sync->fetchCategoriesFromApi = [&]() -> QCoro::Task<QList<StoredCategory>> {
            tries << f.clock.now();
            throw SyncCallError(QStringLiteral("timeout"));
            co_return {};
        };
        QStringList progress;
        const PrefetchResult result = f.drive(f.sync->prefetchMenuDataWithRetry(
            3, [&](const QString& text) { progress << text; }), 100);
        QVERIFY(!result.success);
        QCOMPARE(*result.error, QStringLiteral("All 3 retry attempts failed: timeout"));
        QCOMPARE(tries.size(), 3);
        QCOMPARE(tries[0].msecsTo(tries[1]), 2000);
        QCOMPARE(tries[1].msecsTo(tries[2]), 4000);
        QVERIFY(progress.contains("Retrying menu load (2/3)..."));
        QVERIFY(progress.contains("Retrying menu load (3/3)..."));
    }

    void prefetchWithoutItsSlotsFailsAtOnce()
    {
        Fixture f;
        const PrefetchResult result = f.drive(f.sync->prefetchMenuDataWithRetry(3));
        QVERIFY(!result.success);
        QCOMPARE(result.toString(),
            QStringLiteral("PrefetchResult(success: false, error: API callbacks not set. Call "
                           "wireUpApiCallbacks() first.)"));
    }
};

QTEST_GUILESS_MAIN(TestSyncPull)
#include "tst_sync_pull.moc"
