/*
 * Pulls the catalogue and its side data through callbacks and stores them locally. syncAll stops
 * when categories or products fail; prefetchMenuDataWithRetry fetches both before storing either
 * and repeats the attempt on failure. The side pulls log their errors and let the rest go on.
 * Changes are gathered and handed to the writer thread together, except products, which are
 * encoded on a pool and written batch by batch. Generation counters let a later product store or
 * stock pull overrule an earlier one, and a QPointer is tested after waits because the service may
 * be destroyed meanwhile.
 */
#include "SyncService.h"

#include "AsyncWait.h"
#include "BranchInfoManager.h"
#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "SyncConsole.h"
#include "WorkerPriority.h"

#include <QMap>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>

using syncconsole::info;
using syncconsole::warn;

namespace {

// Has to be called inside a catch block, since std::current_exception is null elsewhere. Callers
// that need the text later copy it into a variable first.
QString errorText()
{
    return SyncFailure::of(std::current_exception()).text;
}

// Turns a returned status into an exception, so a failed save ends in the same catch block as a
// failed fetch.
void throwIfFailed(const BoxStatus& status)
{
    if (!status)
        throw std::runtime_error(status.error.toStdString());
}

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double:
        // A double counts when it holds a whole value: 7.0 is accepted, while 7.5 differs from the
        // integer made of it and is refused.
        return v.toDouble() == double(v.toLongLong());
    default:
        return false;
    }
}

bool isNumber(const QVariant& v)
{
    // Wider than isInteger by doubles with a fraction and by floats, which isInteger refuses even
    // when they are whole.
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A store of the catalogue that a later one took over.
struct SupersededStore : std::runtime_error {
    // Having its own type lets prefetchMenuDataWithRetry tell this end from a real failure and
    // give up at once; the other handlers treat it as an ordinary error.
    SupersededStore()
        : std::runtime_error("a newer catalogue pull took over")
    {
    }
};

// Batches encoded ahead of the one written: enough that the pool keeps ahead
// of the writes, few enough to leave cores to the screen (4 ahead took every
// core of three and left it waiting 10-20 ms for one) and that a superseded
// store wastes little.
constexpr qsizetype kBatchesAhead = 2;

// The work's result on the pool (or the runner given), for awaitFuture.
template <typename T>
QFuture<T> offThread(const SyncService::JobRunner& runner, std::function<T()> work)
{
    // Shared because std::function needs a callable that can be copied, while a QPromise can only
    // be moved.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    std::function<void()> job = [promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        // What the work holds (a share of the pulled list) goes before the
        // awaiting thread goes on, so that thread frees the list itself.
        work = nullptr;
        promise->finish();
    };
    // A given runner takes the place of the pool and decides where and when the job runs.
    if (runner)
        runner(std::move(job));
    else
        WorkerPriority::pool().start(WorkerPriority::lowered(std::move(job)));
    return future;
}

QFuture<CatalogueStore::EncodedBatch> encodeOffThread(const SyncService::JobRunner& runner,
    const CatalogueStore::Encoders& encoders, QList<StoredProduct> batch, QDateTime syncedAt)
{
    // Encoders, rows and time are captured by value, so the job does not touch the service, which
    // may be gone by the time it runs.
    return offThread<CatalogueStore::EncodedBatch>(
        runner, [encoders, batch = std::move(batch), syncedAt] {
            return CatalogueStore::encodeBatch(encoders, batch, syncedAt);
        });
}

// The gathered writes made on the box store's writer thread while this
// thread runs its events; throws the first failure. The caller checks what
// is left after it.
QCoro::Task<void> writeGathered(GatheredWrites writes)
{
    // Shared between this coroutine and the callback, so it lives until the later of the two is
    // done with it. No member of the service is used here, so the wait can end properly even if
    // the service closes meanwhile.
    auto settled = std::make_shared<asyncwait::OneShot<BoxStatus>>();
    DatabaseService::writeInBackground(
        std::move(writes), [settled](BoxStatus status) { settled->set(std::move(status)); });
    const BoxStatus status = co_await asyncwait::awaitOneShot(settled);
    throwIfFailed(status);
}

// The branch a special groups answer is for: its own, else the last known.
std::optional<qint64> specialGroupsBranch(const QVariantMap& answer)
{
    // A number is cut to a whole id, so 12.0 gives 12. Text is trimmed and parsed, so " 12 " gives
    // 12 too. Anything else, a missing id included, falls back to the last known branch, and
    // without one the result is empty.
    const QVariant raw = answer.value(QStringLiteral("branch_id"));
    if (isNumber(raw))
        return qint64(raw.toDouble());
    bool ok = false;
    const qint64 parsed = raw.toString().trimmed().toLongLong(&ok);
    if (ok)
        return parsed;
    if (const auto last = BranchInfoManager::lastBranchId())
        return qint64(*last);
    return std::nullopt;
}

BoxStatus saveTaxGroupsAndTime(
    DatabaseService& database, const QVariantList& groups, GatheredWrites& writes)
{
    // The sync time is gathered only if the groups were accepted, and into the same writes, so the
    // two go to the writer thread together.
    const BoxStatus st = database.saveTaxGroups(groups, &writes);
    return st ? database.updateLastSyncTime(QStringLiteral("tax_groups"), &writes) : st;
}

} // namespace

QCoro::Task<void> SyncService::markSynced(QString entity)
{
    // Without a database this ends quietly and counts as done.
    if (!m_database)
        co_return;
    GatheredWrites writes;
    throwIfFailed(m_database->updateLastSyncTime(entity, &writes));
    auto written = writeGathered(std::move(writes));
    co_await std::move(written);
}

QCoro::Task<void> SyncService::storeCategories(QList<StoredCategory> categories, bool markSynced)
{
    GatheredWrites writes;
    throwIfFailed(m_catalogue->saveCategories(categories, &writes));
    // The time joins the categories in one set of writes. The prefetch passes false because it
    // stores the times of categories and products together, once both are in place.
    if (markSynced && m_database)
        throwIfFailed(m_database->updateLastSyncTime(QStringLiteral("categories"), &writes));
    auto written = writeGathered(std::move(writes));
    co_await std::move(written);
}

QCoro::Task<void> SyncService::storeProducts(const QList<StoredProduct>& products)
{
    // In batches with the events run between them: the cashier keeps
    // selling while a large menu is stored. The rows are made and encoded on
    // the pool a few batches ahead and written on the box store's writer
    // thread, in the catalogue's order, so this thread only moves them into
    // memory. A store started later supersedes this one: what
    // this one has not written yet is dropped, encoded or not.
    const int generation = ++m_productStoreGeneration;
    QPointer<SyncService> self(this);
    // Called after the waits, before members are used again. The pointer is tested first because
    // the generation is itself a member and cannot be read once the service is gone. If store 4 is
    // waiting when store 5 starts, the counter reads 5 at the next check and store 4 throws.
    const auto goOnOrThrow = [&] {
        if (!self)
            throw std::runtime_error("the sync engine was closed");
        if (generation != m_productStoreGeneration)
            throw SupersededStore();
    };
    const auto encoders = m_catalogue->encoders();
    throwIfFailed(encoders.status());
    const JobRunner runner = m_encodingRunner; // the engine may close meanwhile
    // Read once, so the rows of one pull carry the same time although they are written over a
    // stretch of time.
    const QDateTime syncedAt = Clock::instance().now();
    // At least 1: with a batch size of 0 the position would not advance and a list with products
    // in it would be worked on without end.
    const qsizetype batch = qMax<qsizetype>(1, m_timing.productBatchSize);
    std::deque<QFuture<CatalogueStore::EncodedBatch>> ahead;
    qsizetype handed = 0;
    const auto handOn = [&] {
        // With 250 products in batches of 100, the first call hands on rows 0 to 99 and 100 to
        // 199. Once the first batch is taken off, rows 200 to 249 follow, as mid() shortens the
        // last one. The position is then 300, past the end, so no further batch is made.
        while (qsizetype(ahead.size()) < kBatchesAhead && handed < products.size()) {
            ahead.push_back(
                encodeOffThread(runner, *encoders, products.mid(handed, batch), syncedAt));
            handed += batch;
        }
    };
    handOn();
    // An empty product list yields no batches, so this loop is skipped and the finish steps run
    // with nothing to keep.
    for (bool first = true; !ahead.empty(); first = false) {
        if (!first) {
            co_await asyncwait::yieldToEvents(this);
            goOnOrThrow();
        }
        // The oldest batch is awaited first, even if a later one was encoded sooner; this keeps
        // the catalogue's order.
        std::optional<CatalogueStore::EncodedBatch> encoded
            = co_await asyncwait::awaitFuture(ahead.front());
        ahead.pop_front();
        goOnOrThrow();
        if (!encoded)
            throw std::runtime_error("a batch of the catalogue was not encoded");
        // Refilled before the write starts, so the pool encodes the next batch while this one goes
        // to disk.
        handOn();
        // The rows go to disk on the box store's writer thread; the batch
        // shows when its write is settled, before the next one is written.
        const auto write = m_catalogue->writeProductsInBackground(std::move(*encoded));
        throwIfFailed(write.status());
        // The one-shot only wakes this coroutine and its value is not read. Whether the write
        // succeeded is asked of the write itself, after it has settled.
        auto settled = std::make_shared<asyncwait::OneShot<bool>>();
        (*write)->whenSettled([settled] { settled->set(true); });
        co_await asyncwait::awaitOneShot(settled);
        throwIfFailed((*write)->status());
        // A batch whose write had begun is completed before a newer store is noticed; only what
        // comes after it is dropped.
        goOnOrThrow();
    }
    // The ids and codes the finish keeps are gathered on the pool too, and
    // freed there: this thread only walks the boxes against them.
    // Made before the co_await: a lambda in its expression was destroyed
    // twice (GCC 12), letting go of the pulled list once too often.
    QFuture<CatalogueStore::Kept> gathering = offThread<CatalogueStore::Kept>(
        runner, [products] { return CatalogueStore::keptBy(products); });
    std::optional<CatalogueStore::Kept> kept
        = co_await asyncwait::awaitFuture(std::move(gathering));
    goOnOrThrow();
    if (!kept)
        throw std::runtime_error("the catalogue's codes were not gathered");
    // Frees the gathered ids and codes away from this thread by moving them into an empty job that
    // is then destroyed. As a scope guard it also runs when a finish step throws. It refers to the
    // local above, so it has to be declared after it, and it holds its own copy of the runner
    // because the service may be gone by then.
    const auto freeKept = qScopeGuard([runner, &kept] {
        std::function<void()> drop = [spent = std::move(*kept)] { };
        if (runner)
            runner(std::move(drop));
        else
            WorkerPriority::pool().start(WorkerPriority::lowered(std::move(drop)));
    });
    // Events run before each finish step and the check follows them, so a newer store can take
    // over between two steps.
    for (const CatalogueStore::FinishStep step : CatalogueStore::kFinishSteps) {
        co_await asyncwait::yieldToEvents(this);
        goOnOrThrow();
        if (const BoxStatus status = m_catalogue->finishProductReplace(*kept, step); !status) {
            emit m_catalogue->productsReplaced(); // the views follow a half-finished replace too
            throwIfFailed(status);
        }
    }
}

// ---------------------------------------------------------------- full pull

QCoro::Task<bool> SyncService::syncAll()
{
    // The result is false when offline, when a pull is already running, when the service closes
    // meanwhile and when the pull fails; of these, only the failure sets m_syncError.
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot sync - no internet connection"));
        co_return false;
    }
    if (m_isSyncing) {
        info(QStringLiteral("SyncService: Sync already in progress"));
        co_return false;
    }
    // Set with no wait after the test above, so two calls cannot both get through. Every later
    // exit with the service still alive has to clear it, or further pulls would be refused.
    m_isSyncing = true;
    emit isSyncingChanged();
    if (!m_syncError.isEmpty()) {
        m_syncError.clear();
        emit syncErrorChanged();
    }
    QPointer<SyncService> self(this);
    bool ok = true;
    QString failure;
    try {
        // These two pass their errors on, unlike the steps in the list further down. If the
        // categories fail, the products are not fetched.
        co_await syncCategories();
        if (self)
            co_await syncProducts();
    } catch (...) {
        ok = false;
        failure = errorText();
    }
    if (!self)
        co_return false;
    // Nothing after a failed step is pulled.
    const auto endFailed = [this, &failure] {
        // The error text is in place before m_isSyncing falls, so whoever reacts to
        // isSyncingChanged can already read the reason.
        m_syncError = QStringLiteral("Sync failed: ") + failure;
        warn(QStringLiteral("SyncService: ") + m_syncError);
        emit syncErrorChanged();
        m_isSyncing = false;
        emit isSyncingChanged();
    };
    if (!ok) {
        endFailed();
        co_return false;
    }
    using Step = QCoro::Task<void> (SyncService::*)();
    // Run strictly one after another. Each step catches and logs its own errors, so the loop needs
    // no try: if the customers cannot be fetched, the addresses and employees are still pulled.
    for (const Step step : { &SyncService::syncOffers, &SyncService::syncTaxGroups,
             &SyncService::syncItemStocks, &SyncService::syncCustomers,
             &SyncService::syncCustomerAddresses, &SyncService::syncEmployees,
             &SyncService::syncDiningData, &SyncService::syncBranchSettings,
             &SyncService::syncSpecialGroupsIgnoringErrors }) {
        auto task = (this->*step)();
        co_await std::move(task);
        if (!self)
            co_return false;
    }
    // One clock reading serves both the stored last_full_sync and m_lastSyncTime, so the two
    // agree.
    const QDateTime finished = Clock::instance().now();
    if (m_database) {
        // A pull whose time could not be stored is not reported as done.
        try {
            GatheredWrites writes;
            throwIfFailed(m_database->setSyncMetadata(QStringLiteral("last_full_sync"),
                DatabaseService::isoLocal(finished), &writes));
            auto written = writeGathered(std::move(writes));
            co_await std::move(written);
        } catch (...) {
            ok = false;
            failure = errorText();
        }
        if (!self)
            co_return false;
    }
    if (!ok) {
        endFailed();
        co_return false;
    }
    // Changed only after the stored time was written, and announced before the pull is reported as
    // ended.
    m_lastSyncTime = finished;
    emit lastSyncTimeChanged();
    m_isSyncing = false;
    emit isSyncingChanged();
    co_return true;
}

// ------------------------------------------------------------- single pulls

QCoro::Task<void> SyncService::syncCategories()
{
    // An unset callback is logged and counts as success, so syncAll goes on to the products.
    if (!fetchCategoriesFromApi) {
        info(QStringLiteral("SyncService: fetchCategoriesFromApi callback not set"));
        co_return;
    }
    QPointer<SyncService> self(this);
    try {
        auto task = fetchCategoriesFromApi();
        const QList<StoredCategory> categories = co_await std::move(task);
        if (!self)
            co_return;
        auto stored = storeCategories(categories, true);
        co_await std::move(stored);
        if (!self)
            co_return;
        info(QStringLiteral("SyncService: Synced %1 categories").arg(categories.size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync categories: ") + errorText());
        // Thrown on after logging because syncAll relies on the exception to stop the pull;
        // syncProducts does the same.
        throw;
    }
}

QCoro::Task<void> SyncService::syncProducts()
{
    if (!fetchProductsFromApi) {
        info(QStringLiteral("SyncService: fetchProductsFromApi callback not set"));
        co_return;
    }
    QPointer<SyncService> self(this);
    try {
        auto task = fetchProductsFromApi();
        QList<StoredProduct> products = co_await std::move(task);
        if (!self)
            co_return;
        // The list is lent by reference, so it has to stay in this frame until the store is
        // finished.
        co_await storeProducts(products);
        if (!self)
            co_return;
        // Written only after all batches and finish steps are through. A failed or superseded
        // store throws past this line and the earlier time stays.
        auto marked = markSynced(QStringLiteral("products"));
        co_await std::move(marked);
        if (!self)
            co_return;
        info(QStringLiteral("SyncService: Synced %1 products").arg(products.size()));
        // Frees a large list piece by piece so that events can run in between. The count is logged
        // first because the move takes the list away.
        co_await asyncwait::releaseInSteps(std::move(products), this);
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync products: ") + errorText());
        throw;
    }
}

// Common path of the non-critical pulls: fetch, let the store function gather its changes, then
// write them together. True means the write was completed; an unset callback, a closed service or
// a logged failure gives false. The parameters are taken by value, so the coroutine owns both
// functions across its waits.
QCoro::Task<bool> SyncService::fetchAndStore(QString kind, Slot<QVariantList> fetch,
    std::function<BoxStatus(const QVariantList&, GatheredWrites&)> store)
{
    if (!fetch)
        co_return false;
    const QString what = kind;
    QPointer<SyncService> self(this);
    try {
        auto task = fetch();
        const QVariantList answer = co_await std::move(task);
        if (!self)
            co_return false;
        if (!m_database)
            throw std::runtime_error("no local database");
        GatheredWrites writes;
        // A store function that reports failure throws here, before anything it gathered is handed
        // to the writer thread.
        throwIfFailed(store(answer, writes));
        auto written = writeGathered(std::move(writes));
        co_await std::move(written);
        if (!self)
            co_return false;
        info(QStringLiteral("SyncService: Synced %1 %2").arg(answer.size()).arg(what));
        co_return true;
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync %1 (non-critical): %2")
                     .arg(what, errorText()));
    }
    co_return false;
}

QCoro::Task<int> SyncService::fetchAndStoreOffers()
{
    // Filled in by the store function through a reference, which stays valid because this frame
    // awaits the task. It is set before the write, so it is returned only if that succeeded: 12
    // offers gathered and then not written give 0.
    int count = 0;
    auto task = fetchAndStore(QStringLiteral("offers"), fetchOffersFromApi,
        [this, &count](const QVariantList& rows, GatheredWrites& writes) {
            // Offers the back office no longer lists stop applying.
            BoxStatus st = m_database->replaceOffers(rows, &writes);
            if (st)
                st = m_database->updateLastSyncTime(QStringLiteral("offers"), &writes);
            count = int(rows.size());
            return st;
        });
    const bool stored = co_await std::move(task);
    co_return stored ? count : 0;
}

QCoro::Task<void> SyncService::syncOffers()
{
    if (!fetchOffersFromApi) {
        info(QStringLiteral("SyncService: fetchOffersFromApi callback not set"));
        co_return;
    }
    // The count is dropped here; it is the prefetch that reports it.
    co_await fetchAndStoreOffers();
}

QCoro::Task<void> SyncService::syncTaxGroups()
{
    if (!fetchTaxGroupsFromApi) {
        info(QStringLiteral("SyncService: fetchTaxGroupsFromApi callback not set"));
        co_return;
    }
    auto task = fetchAndStore(QStringLiteral("tax groups"), fetchTaxGroupsFromApi,
        [this](const QVariantList& groups, GatheredWrites& writes) {
            return saveTaxGroupsAndTime(*m_database, groups, writes);
        });
    co_await std::move(task);
}

QCoro::Task<void> SyncService::syncItemStocks()
{
    if (!fetchItemStocksFromApi)
        co_return;
    // Taken before the fetch, so the order of the starts decides and not that of the answers. If
    // pulls 7 and 8 overlap and the answer to 7 arrives last, 7 no longer matches 8 and that
    // answer is discarded.
    const int generation = ++m_itemStockSyncGeneration;
    QPointer<SyncService> self(this);
    // A count and not a flag, because pulls can overlap and the first to end must not hide the one
    // still running.
    ++m_itemStockPulls;
    // Counts down on every way out, discarded answers and errors included, unless the service is
    // already gone.
    const auto ended = qScopeGuard([self, this] {
        if (self)
            --m_itemStockPulls;
    });
    try {
        auto task = fetchItemStocksFromApi();
        const QVariantList answer = co_await std::move(task);
        if (!self)
            co_return;
        // Only the answer of the latest of overlapping pulls is stored.
        if (generation != m_itemStockSyncGeneration) {
            info(QStringLiteral(
                "SyncService: Discarding stale item-stocks response (gen %1, latest %2)")
                     .arg(generation)
                     .arg(m_itemStockSyncGeneration));
            co_return;
        }
        if (!m_database)
            throw std::runtime_error("no local database");
        GatheredWrites writes;
        throwIfFailed(m_database->saveItemStocks(answer, &writes));
        auto written = writeGathered(std::move(writes));
        co_await std::move(written);
        if (!self)
            co_return;
        info(QStringLiteral("SyncService: Synced %1 item stocks").arg(answer.size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync item stocks (non-critical): ")
                + errorText());
    }
}

QCoro::Task<void> SyncService::syncCustomers()
{
    // The callback needs no test here: fetchAndStore returns false at once for an unset one,
    // without logging.
    auto task = fetchAndStore(QStringLiteral("customers"), fetchCustomersFromApi,
        [this](const QVariantList& list, GatheredWrites& writes) {
            return m_database->saveCustomers(list, &writes);
        });
    co_await std::move(task);
}

QCoro::Task<void> SyncService::syncEmployees()
{
    auto task = fetchAndStore(QStringLiteral("employees"), fetchEmployeesFromApi,
        [this](const QVariantList& list, GatheredWrites& writes) {
            return m_database->saveEmployees(list, &writes);
        });
    co_await std::move(task);
}

QCoro::Task<void> SyncService::syncCustomerAddresses()
{
    auto task = fetchAndStore(QStringLiteral("customer addresses"),
        fetchCustomerAddressesFromApi, [this](const QVariantList& addresses, GatheredWrites& writes) {
            // The answer is one flat list, while the save takes one customer at a time. Rows for
            // users 5, 9 and 5 give two addresses for 5 and one for 9, saved in that order. A row
            // whose user_id is not a whole number is left out, and a customer with no row gets no
            // save call.
            QList<qint64> customers; // in the order first seen
            QHash<qint64, QVariantList> byCustomer;
            for (const QVariant& address : addresses) {
                const QVariant user = address.toMap().value(QStringLiteral("user_id"));
                if (!isInteger(user))
                    continue;
                const qint64 id = user.toLongLong();
                if (!byCustomer.contains(id))
                    customers.append(id);
                byCustomer[id].append(address);
            }
            for (const qint64 id : customers) {
                // The first failed save ends the whole store; fetchAndStore throws on the returned
                // status, so the customers gathered before it are not written either.
                if (const BoxStatus st
                    = m_database->saveCustomerAddresses(id, byCustomer[id], &writes);
                    !st)
                    return st;
            }
            // The count is captured by value because the list of customers is gone once this
            // function returns, which is before the writes are made.
            writes.then([stored = customers.size()] {
                info(QStringLiteral("SyncService: Stored addresses of %1 customer(s)").arg(stored));
            });
            return BoxStatus::success();
        });
    co_await std::move(task);
}

QCoro::Task<void> SyncService::syncDiningData()
{
    if (!fetchDiningDataFromApi)
        co_return;
    QPointer<SyncService> self(this);
    try {
        auto task = fetchDiningDataFromApi();
        const QVariantMap answer = co_await std::move(task);
        if (!self)
            co_return;
        if (!m_database)
            throw std::runtime_error("no local database");
        const QVariantList sections = answer.value(QStringLiteral("sections")).toList();
        const QVariantMap tables = answer.value(QStringLiteral("tables")).toMap();
        // Ids of the sections in this answer. It decides both which tables are saved and what the
        // prune leaves standing. A section without a whole-number id is not in it.
        QSet<qint64> keep;
        for (const QVariant& section : sections) {
            const QVariant id = section.toMap().value(QStringLiteral("id"));
            if (isInteger(id))
                keep.insert(id.toLongLong());
        }
        // Written together on the writer thread, each save seeing the boxes
        // as they were: so the tables of one section go in once (the last
        // entry naming it, as its save would have replaced the others'), and
        // none of a section the prune drops.
        QMap<qint64, QVariantList> bySection;
        // The keys are text, so "07" and "7" both become 7, and the later one in key order, "7",
        // replaces the other. A key that is no number becomes 0 and is saved only if a section 0
        // is listed.
        for (auto it = tables.cbegin(); it != tables.cend(); ++it)
            bySection.insert(it.key().toLongLong(), it.value().toList());
        GatheredWrites writes;
        throwIfFailed(m_database->saveDiningSections(sections, &writes));
        for (auto it = bySection.cbegin(); it != bySection.cend(); ++it) {
            if (keep.contains(it.key()))
                throwIfFailed(m_database->saveDiningTables(it.key(), it.value(), &writes));
        }
        throwIfFailed(m_database->pruneDiningTablesForMissingSections(keep, &writes));
        auto written = writeGathered(std::move(writes));
        co_await std::move(written);
        if (!self)
            co_return;
        // Both counts are those of the answer, so they include sections without a usable id and
        // table entries that were left out.
        info(QStringLiteral("SyncService: Synced %1 dining section(s), tables of %2")
                 .arg(sections.size())
                 .arg(tables.size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync dining data (non-critical): ")
                + errorText());
    }
}

QCoro::Task<void> SyncService::syncBranchSettings()
{
    if (!fetchBranchSettingsFromApi)
        co_return;
    QPointer<SyncService> self(this);
    try {
        auto task = fetchBranchSettingsFromApi();
        const std::optional<QVariantMap> answer = co_await std::move(task);
        // An empty answer ends the pull without a log line and leaves the stored settings as they
        // are.
        if (!self || !answer)
            co_return;
        const QVariant branch = answer->value(QStringLiteral("branch_id"));
        const QVariant settings = answer->value(QStringLiteral("pos_settings"));
        // The settings are stored under their branch, so both parts are needed. If the id is
        // missing or the settings are not a map, nothing is written.
        if (!branch.isValid() || branch.isNull() || settings.typeId() != QMetaType::QVariantMap)
            co_return;
        if (!m_database)
            throw std::runtime_error("no local database");
        GatheredWrites writes;
        throwIfFailed(m_database->saveBranchSettings(branch.toLongLong(), settings.toMap(), &writes));
        auto written = writeGathered(std::move(writes));
        co_await std::move(written);
        if (!self)
            co_return;
        info(QStringLiteral("SyncService: Branch settings synced for branch %1")
                 .arg(branch.toLongLong()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync branch settings (non-critical): ")
                + errorText());
    }
}

QCoro::Task<void> SyncService::syncSpecialGroups()
{
    if (!fetchSpecialGroupsFromApi || !connected())
        co_return;
    QPointer<SyncService> self(this);
    try {
        auto task = fetchSpecialGroupsFromApi();
        const std::optional<QVariantMap> answer = co_await std::move(task);
        if (!self)
            co_return;
        if (!m_database)
            throw std::runtime_error("no local database");
        // What is stored: the snapshot, or none when the answer has none.
        std::optional<SpecialGroupsSnapshot> snapshot;
        // The reason for the log, set in just those cases where the snapshot stays empty.
        QString cleared;
        // Three outcomes are told apart. No answer, or one without a data list, clears the stored
        // groups, and so does an answer that cannot be read. If only the branch is unknown,
        // nothing is written and the stored groups stay.
        if (!answer || answer->value(QStringLiteral("data")).typeId() != QMetaType::QVariantList)
            cleared = QStringLiteral("none returned");
        else if (const auto branch = specialGroupsBranch(*answer)) {
            snapshot = SpecialGroupsSnapshot::tryFromJson(*answer, branch, Clock::instance().now());
            if (!snapshot)
                cleared = QStringLiteral("unreadable answer");
        } else {
            info(QStringLiteral("SyncService: Special groups - branch id unknown, skipped"));
            co_return;
        }
        GatheredWrites writes;
        // Saving and clearing go through the same gathered write, so a failure of either is logged
        // by the handler below.
        throwIfFailed(snapshot ? m_database->saveSpecialGroupsSnapshot(*snapshot, &writes)
                               : m_database->clearSpecialGroups(&writes));
        auto written = writeGathered(std::move(writes));
        co_await std::move(written);
        if (!self)
            co_return;
        if (!snapshot) {
            info(QStringLiteral("SyncService: Special groups - %1, cleared").arg(cleared));
            co_return;
        }
        info(QStringLiteral("SyncService: Synced %1 special group(s) for branch %2")
                 .arg(snapshot->data.size())
                 .arg(snapshot->branchId));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync special groups (non-critical): ")
                + errorText());
    }
}

QCoro::Task<void> SyncService::syncSpecialGroupsIgnoringErrors()
{
    // syncSpecialGroups already logs what fails inside its own try; this catches what is thrown
    // outside it, so that the step cannot break the loops that call it without a try.
    try {
        auto task = syncSpecialGroups();
        co_await std::move(task);
    } catch (...) {
        warn(QStringLiteral("SyncService: Special groups sync error (ignored): ") + errorText());
    }
}

// ------------------------------------------------------------ menu prefetch

QCoro::Task<void> SyncService::prefetchTheRest()
{
    // Covers the side pulls of syncAll except the offers, which prefetchAttempt has already pulled
    // because it reports their count. A failure in here is logged and does not fail the attempt.
    QPointer<SyncService> self(this);
    auto tax = fetchAndStore(QStringLiteral("tax groups"), fetchTaxGroupsFromApi,
        [this](const QVariantList& groups, GatheredWrites& writes) {
            return saveTaxGroupsAndTime(*m_database, groups, writes);
        });
    co_await std::move(tax);
    if (!self)
        co_return;
    // No stale-answer rule here: the prefetch is the only stock pull it makes.
    auto stocks = fetchAndStore(QStringLiteral("item stocks"), fetchItemStocksFromApi,
        [this](const QVariantList& list, GatheredWrites& writes) {
            return m_database->saveItemStocks(list, &writes);
        });
    co_await std::move(stocks);
    using Step = QCoro::Task<void> (SyncService::*)();
    for (const Step step : { &SyncService::syncCustomers, &SyncService::syncEmployees,
             &SyncService::syncCustomerAddresses, &SyncService::syncDiningData,
             &SyncService::syncBranchSettings, &SyncService::syncSpecialGroupsIgnoringErrors }) {
        // Tested at the top of each round, which also covers the wait for the stocks just before
        // the loop.
        if (!self)
            co_return;
        auto task = (this->*step)();
        co_await std::move(task);
    }
}

// One complete try. Categories and products are both fetched before either is stored, so a failed
// fetch leaves the local menu as it was. The two callbacks are called untested, so the caller must
// have made sure they are set. A service closed during a wait is reported by an exception, as
// there is no result to return.
QCoro::Task<PrefetchResult> SyncService::prefetchAttempt(
    std::function<void(const QString&)> progress)
{
    QPointer<SyncService> self(this);
    progress(QStringLiteral("Fetching categories..."));
    auto categoriesTask = fetchCategoriesFromApi();
    const QList<StoredCategory> categories = co_await std::move(categoriesTask);
    if (!self)
        throw std::runtime_error("the sync engine was closed");
    progress(QStringLiteral("Fetching products..."));
    auto productsTask = fetchProductsFromApi();
    QList<StoredProduct> products = co_await std::move(productsTask);
    if (!self)
        throw std::runtime_error("the sync engine was closed");
    int offers = 0;
    // Offers are optional: an unset callback or a failed pull leaves the count at 0 and the
    // attempt goes on.
    if (fetchOffersFromApi) {
        progress(QStringLiteral("Fetching offers..."));
        offers = co_await fetchAndStoreOffers();
    }
    if (self)
        co_await prefetchTheRest();
    if (!self)
        throw std::runtime_error("the sync engine was closed");
    progress(QStringLiteral("Saving menu data..."));
    auto storedCategories = storeCategories(categories, false);
    co_await std::move(storedCategories);
    if (!self)
        throw std::runtime_error("the sync engine was closed");
    // If a newer product store starts meanwhile, this throws SupersededStore, which passes through
    // to the retry loop.
    co_await storeProducts(products);
    if (!self)
        throw std::runtime_error("the sync engine was closed");
    // Read before the list is moved away in the next step, as the result still needs it.
    const int productCount = int(products.size());
    co_await asyncwait::releaseInSteps(std::move(products), this);
    if (!self)
        throw std::runtime_error("the sync engine was closed");
    if (m_database) {
        // The three times are gathered into one write after both stores are complete, so an
        // attempt that failed earlier leaves the previous times in place.
        GatheredWrites writes;
        throwIfFailed(m_database->setSyncMetadata(QStringLiteral("last_prefetch"),
            DatabaseService::isoLocal(Clock::instance().now()), &writes));
        throwIfFailed(m_database->updateLastSyncTime(QStringLiteral("categories"), &writes));
        throwIfFailed(m_database->updateLastSyncTime(QStringLiteral("products"), &writes));
        auto written = writeGathered(std::move(writes));
        co_await std::move(written);
        if (!self)
            throw std::runtime_error("the sync engine was closed");
    }
    co_return PrefetchResult::succeeded(int(categories.size()), productCount, offers);
}

QCoro::Task<PrefetchResult> SyncService::prefetchMenuDataWithRetry(
    int attempts, std::function<void(const QString&)> onProgress)
{
    // prefetchAttempt depends on this test, and trying again would not help an unset callback, so
    // no attempt is made.
    if (!fetchCategoriesFromApi || !fetchProductsFromApi)
        co_return PrefetchResult::failed(
            QStringLiteral("API callbacks not set. Call wireUpApiCallbacks() first."));
    // Calling an empty std::function throws, so the test is made once here and prefetchAttempt can
    // report without it.
    const auto progress = [onProgress](const QString& text) {
        if (onProgress)
            onProgress(text);
    };
    QPointer<SyncService> self(this);
    // Counted once for the whole series, the pauses between attempts included. The guard takes it
    // back on each way out while the service lives.
    ++m_prefetches;
    const auto ended = qScopeGuard([self] {
        if (self)
            --self->m_prefetches;
    });
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        progress(attempt == 1
                ? QStringLiteral("Loading menu items...")
                : QStringLiteral("Retrying menu load (%1/%2)...").arg(attempt).arg(attempts));
        // Kept outside the handlers because the pause before the next attempt is a co_await, which
        // C++ does not allow inside a catch block.
        QString failure;
        bool superseded = false;
        try {
            auto task = prefetchAttempt(progress);
            PrefetchResult result = co_await std::move(task);
            co_return result;
        } catch (const SupersededStore&) {
            // This handler has to stand before the catch-all, which would otherwise take the
            // exception and have the attempt repeated.
            superseded = true;
            failure = errorText();
        } catch (...) {
            failure = errorText();
        }
        warn(QStringLiteral("SyncService: Menu prefetch attempt %1/%2 failed: %3")
                 .arg(attempt)
                 .arg(attempts)
                 .arg(failure));
        // Another attempt would only take the menu back from the newer pull.
        if (superseded)
            co_return PrefetchResult::failed(failure);
        // The last attempt returns here without a pause, and a closed service ends the series
        // early, though the message still gives the full number of attempts.
        if (attempt == attempts || !self)
            co_return PrefetchResult::failed(
                QStringLiteral("All %1 retry attempts failed: %2").arg(attempts).arg(failure));
        // The pause grows with each attempt: with three attempts it is 2000 after the first and
        // 4000 after the second.
        co_await Clock::instance().sleep(2000 * attempt);
        if (!self)
            co_return PrefetchResult::failed(QStringLiteral("the sync engine was closed"));
    }
    // Reached only when attempts is 0 or less, because the last attempt of a series returns from
    // inside the loop.
    co_return PrefetchResult::failed(QStringLiteral("Unknown error during prefetch"));
}
