#pragma once

#include "Clock.h"
#include "PrefetchResult.h"
#include "SyncCallbacks.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class CatalogueStore;
class ClockTimer;
class DatabaseService;
struct GatheredWrites;
class NetworkConnectivityService;
struct OfflineOrder;
struct PendingPayment;
struct PrintRecord;

// The background sync engine. It hands the back office what the terminal did
// offline (orders, payments, queued updates, print records) and keeps the
// local copies fresh, always through the callback slots it inherits: it
// never talks to the back office itself.
class SyncService : public QObject, public SyncCallbacks {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QDateTime lastSyncTime READ lastSyncTime NOTIFY lastSyncTimeChanged)
    Q_PROPERTY(QString syncError READ syncError NOTIFY syncErrorChanged)
    Q_PROPERTY(QVariantList gaveUpOrders READ gaveUpOrders NOTIFY gaveUpOrdersChanged)
    Q_PROPERTY(bool awaitingLogin READ awaitingLogin NOTIFY awaitingLoginChanged)
public:
    // Intervals and limits; the defaults are the product's. The benchmark
    // sets the spacings to 0.
    struct Timing {
        qint64 fullSyncIntervalMs = 1800 * 1000;
        qint64 orderPushIntervalMs = 120 * 1000;
        qint64 stableConnectionMs = 45 * 1000;
        qint64 orderSpacingMs = 300;
        qint64 queueSpacingMs = 200;
        qint64 busyRetryDelaySeconds = 5;
        int maxRetryTimers = 50;
        int maxConcurrentRetries = 5;
        int permanentErrorLimit = 3;
        int transientErrorLimit = 30;
        int printRecordLimit = 10;
        qint64 stuckSyncingMs = 300 * 1000;
        // Products stored per step of a pulled catalogue, events running between.
        // Their rows are made and encoded on the pool; the step's writes take
        // the store's thread a fraction of a millisecond. A larger step is a
        // larger job on the pool, which then holds more of the cores the
        // screen shares (100 a step left it waiting 10-20 ms for one).
        int productBatchSize = 20;
    };

    SyncService(NetworkConnectivityService* connectivity, DatabaseService* database,
        QObject* parent = nullptr);
    ~SyncService() override;

    void setTiming(const Timing& timing) { m_timing = timing; }
    // Where a pulled catalogue's rows are made and encoded: the process's
    // thread pool, unless a test runs the jobs itself in an order it chooses.
    using JobRunner = std::function<void(std::function<void()>)>;
    void setEncodingRunner(JobRunner runner) { m_encodingRunner = std::move(runner); }
    const Timing& timing() const { return m_timing; }

    // Registry hooks: reset what an earlier run left "syncing", start the
    // timers and the reachability listener; stop all.
    void onInit();
    void onClose();

    // ---- push side ----
    // One pass over the orders still to push, oldest first, one at a time.
    QCoro::Task<void> syncOfflineOrders();
    // Pushes one order now (attempt limits apply). True when it was found and
    // a push was attempted; false when offline or not found.
    QCoro::Task<bool> retryOfflineOrder(QString localOrderNumber);
    // A user's retry of an order that gave up: its attempt count starts again.
    QCoro::Task<bool> manualRetryOrder(QString localOrderNumber);
    // The internet came back: exhausted orders and stuck or exhausted print
    // records get a fresh start.
    QCoro::Task<void> onInternetRestored();
    // A staff member logged in: orders held back by a 401 are pushed again.
    void onLoggedIn();

    QCoro::Task<void> syncPendingPaymentUpdates();
    QCoro::Task<void> syncPendingServedByUpdates();
    QCoro::Task<void> syncPendingCustomers();
    QCoro::Task<void> syncPrintRecords();

    // ---- pull side: each kind is replaced whole by what its slot answers ----
    // False when offline, already running, or categories or products failed.
    QCoro::Task<bool> syncAll();
    // These two pass their failure on after the console line.
    QCoro::Task<void> syncCategories();
    QCoro::Task<void> syncProducts();
    // The rest log their failure and change nothing.
    QCoro::Task<void> syncOffers();
    QCoro::Task<void> syncTaxGroups();
    QCoro::Task<void> syncItemStocks();
    QCoro::Task<void> syncCustomers();
    QCoro::Task<void> syncCustomerAddresses();
    QCoro::Task<void> syncEmployees();
    QCoro::Task<void> syncDiningData();
    QCoro::Task<void> syncBranchSettings();
    QCoro::Task<void> syncSpecialGroups();
    // The start-up and login form of the pull: attempts with 2 s, 4 s, ...
    // between them; progress texts go to onProgress only.
    QCoro::Task<PrefetchResult> prefetchMenuDataWithRetry(
        int attempts, std::function<void(const QString&)> onProgress = {});
    // Where the pulled catalogue is stored; its signals tell the menu.
    CatalogueStore* catalogueStore() const { return m_catalogue; }

    // ---- state ----
    bool isSyncing() const { return m_isSyncing; }
    // A menu prefetch is under way (whoever started it may be gone).
    bool isPrefetching() const { return m_prefetches > 0; }
    // Any pass of the engine under way: a pull, a menu prefetch or an order push.
    bool hasPassRunning() const
    {
        return m_isSyncing || m_prefetches > 0 || m_orderSyncRunning || m_itemStockPulls > 0;
    }
    QDateTime lastSyncTime() const { return m_lastSyncTime; }
    QString syncError() const { return m_syncError; }
    // Orders at their attempt limit, for the user: maps with
    // "local_order_number", "sync_attempts", "sync_error", "http_status".
    QVariantList gaveUpOrders() const { return m_gaveUpOrders; }
    void refreshGaveUpOrders();
    bool awaitingLogin() const { return m_awaitingLogin; }
    int retryTimerCount() const { return int(m_retryTimers.size()); }
    int activeRetryCount() const { return m_activeRetryCount; }
    bool orderSyncRunning() const { return m_orderSyncRunning; }

    // 2^(n-1) seconds for the n-th failed attempt, from 1 to 60.
    static int calculateBackoff(int failedAttempt);
    // Answers the server will give again whatever the retry: 400, 403, 404, 422.
    static bool isPermanentStatus(int httpStatus);
    static QString posPaymentMethodToString(const QVariant& method);

signals:
    void isSyncingChanged();
    void lastSyncTimeChanged();
    void syncErrorChanged();
    void gaveUpOrdersChanged();
    void awaitingLoginChanged();
    // An order push stored one of its steps: "syncing", "key" (client order
    // key and pending payment), "synced", "payment-queued", "payment-done".
    // What a crash right after it leaves behind is exactly that state.
    void orderStepStored(const QString& localOrderNumber, const QString& step);

private:
    enum class Queue { Payments, ServedBy, Customers };

    QCoro::Task<void> runPosToServerSync();
    QCoro::Task<void> syncSpecialGroupsIgnoringErrors();
    // The prefetch's pulls after products; failures logged and ignored.
    QCoro::Task<void> prefetchTheRest();
    QCoro::Task<int> fetchAndStoreOffers();
    // Whether the answer was stored: the store gathers its writes, made on
    // the box store's writer thread while this thread runs its events.
    QCoro::Task<bool> fetchAndStore(QString kind, Slot<QVariantList> fetch,
        std::function<BoxStatus(const QVariantList&, GatheredWrites&)> store);
    QCoro::Task<PrefetchResult> prefetchAttempt(
        std::function<void(const QString&)> progress);
    // Written on the box store's writer thread, with their sync time when asked.
    QCoro::Task<void> storeCategories(QList<StoredCategory> categories, bool markSynced);
    // The caller keeps the list alive until the task ends. A store started
    // later supersedes this one: it writes nothing more and fails.
    QCoro::Task<void> storeProducts(const QList<StoredProduct>& products);
    QCoro::Task<void> markSynced(QString entity);
    QCoro::Task<void> onStableConnection();
    QCoro::Task<void> syncSingleOrder(QString localOrderNumber);
    // Records the pending payment of a synced order, or queues it.
    QCoro::Task<void> settlePayment(QString localOrderNumber);
    // Every synced order whose payment is still owed (a crash came between).
    QCoro::Task<void> settlePendingPayments();
    bool paymentAlreadyQueued(const PendingPayment& payment) const;
    void clearPendingPayment(const QString& localOrderNumber);
    QCoro::Task<void> onRetryTimer(QString localOrderNumber);
    QCoro::Task<void> pushQueue(Queue queue);
    QCoro::Task<void> uploadPrintRecord(QString localId);
    void scheduleRetry(const QString& localOrderNumber, int seconds);
    void cancelRetry(const QString& localOrderNumber);
    void resetStuckSyncingOrders();
    // Without a limit: every "syncing" record.
    void resetStuckPrintRecords(std::optional<qint64> limitMs);
    // At start-up: what a process that died left "syncing" goes back to the
    // next pass at once, not after the stuck limit.
    void resetLeftSyncing();
    void freshStartForPrintRecords();
    void setAwaitingLogin(bool waiting);
    bool tenantAllows(const QString& what, const QString& id, const QString& recordTenant) const;
    bool connected() const;

    QPointer<NetworkConnectivityService> m_connectivity;
    QPointer<DatabaseService> m_database;
    CatalogueStore* m_catalogue = nullptr;
    Timing m_timing;

    ClockTimer* m_periodicSyncTimer = nullptr;
    ClockTimer* m_offlineOrderSyncTimer = nullptr;
    ClockTimer* m_stableConnectionTimer = nullptr;
    QMetaObject::Connection m_connectivitySubscription;
    QHash<QString, Clock::TimerId> m_retryTimers;
    QSet<QString> m_paymentsInFlight; // local order numbers

    int m_activeRetryCount = 0;
    bool m_orderSyncRunning = false;
    QHash<int, bool> m_queueRunning;
    bool m_awaitingLogin = false;
    int m_itemStockSyncGeneration = 0;
    int m_itemStockPulls = 0; // running, their writes not yet settled
    int m_productStoreGeneration = 0;
    int m_prefetches = 0;
    JobRunner m_encodingRunner;

    bool m_isSyncing = false;
    QDateTime m_lastSyncTime;
    QString m_syncError;
    QVariantList m_gaveUpOrders;
};
