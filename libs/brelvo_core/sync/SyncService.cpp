/*
 * Starts and stops the sync engine and decides when its passes run. Two repeating timers drive the
 * full pull and the push of offline work, and a third, one-shot timer runs both once a connection
 * has lasted. The push goes through orders, payments and the other queues in a fixed order, then
 * refreshes stocks and dining data. onInit must run before any of this happens by itself; the
 * destructor stops it through onClose.
 */
#include "SyncService.h"

#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrderStore.h"
#include "SyncConsole.h"

using syncconsole::info;
using syncconsole::warn;

SyncService::SyncService(
    NetworkConnectivityService* connectivity, DatabaseService* database, QObject* parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_database(database)
    , m_catalogue(new CatalogueStore(database, this))
{
}

SyncService::~SyncService()
{
    onClose();
}

// A connectivity object that is missing or already destroyed counts as offline.
bool SyncService::connected() const
{
    return m_connectivity && m_connectivity->isConnected();
}

// ------------------------------------------------------------------ start and stop

void SyncService::onInit()
{
    // An existing timer marks the service as started; a second pass through here would connect
    // every handler twice.
    if (m_periodicSyncTimer)
        return;
    // Must come before the timers start: it resets every order marked syncing, which would include
    // one this process was just pushing.
    resetLeftSyncing();
    // Orders that gave up before this start are listed at once.
    refreshGaveUpOrders();
    m_periodicSyncTimer = new ClockTimer(this);
    // The intervals are copied into the timers here, so setTiming has to be called before onInit
    // to change them.
    m_periodicSyncTimer->setInterval(m_timing.fullSyncIntervalMs);
    connect(m_periodicSyncTimer, &ClockTimer::timeout, this, [this] {
        // A tick that meets a running pull is dropped, and the next one comes a full interval
        // later.
        if (connected() && !m_isSyncing)
            syncAll();
    });
    m_periodicSyncTimer->start();

    m_offlineOrderSyncTimer = new ClockTimer(this);
    m_offlineOrderSyncTimer->setInterval(m_timing.orderPushIntervalMs);
    connect(m_offlineOrderSyncTimer, &ClockTimer::timeout, this, [this] {
        if (connected())
            runPosToServerSync();
    });
    m_offlineOrderSyncTimer->start();

    m_stableConnectionTimer = new ClockTimer(this);
    m_stableConnectionTimer->setSingleShot(true);
    m_stableConnectionTimer->setInterval(m_timing.stableConnectionMs);
    connect(m_stableConnectionTimer, &ClockTimer::timeout, this, [this] { onStableConnection(); });
    if (m_connectivity) {
        // Every gain restarts the 45 s wait; a loss does nothing.
        m_connectivitySubscription = connect(m_connectivity,
            &NetworkConnectivityService::isConnectedStream, this, [this](bool isConnected) {
                if (isConnected)
                    m_stableConnectionTimer->start();
            });
    }
}

void SyncService::resetLeftSyncing()
{
    if (!m_database)
        return;
    const BoxResult<int> orders = OfflineOrderStore(m_database).resetAllSyncingOrders();
    if (!orders)
        warn(QStringLiteral("SyncService: Error resetting orders left syncing: ") + orders.error);
    else if (*orders > 0)
        info(QStringLiteral("SyncService: Reset %1 order(s) left syncing by the last run → failed")
                 .arg(*orders));
    // No age limit is given: at start-up no upload of this process can be under way, so even a
    // recent "syncing" mark is a leftover.
    resetStuckPrintRecords(std::nullopt);
}

void SyncService::onClose()
{
    for (ClockTimer* timer :
        { m_periodicSyncTimer, m_offlineOrderSyncTimer, m_stableConnectionTimer }) {
        if (timer)
            timer->stop();
    }
    disconnect(m_connectivitySubscription);
    // Retry timers are held by the shared Clock under their ids, not as children of this object,
    // so they must be cancelled one by one or they could fire after it is gone.
    for (const Clock::TimerId id : std::as_const(m_retryTimers))
        Clock::instance().cancel(id);
    m_retryTimers.clear();
}

QCoro::Task<void> SyncService::onStableConnection()
{
    // A loss does not stop the timer, so the connection is tested again: gained at 0 s and lost at
    // 30 s, the timer still fires at 45 s and ends here.
    if (!connected())
        co_return;
    info(QStringLiteral("SyncService: Connection stable for 45s — running full POS sync..."));
    QPointer<SyncService> self(this);
    co_await runPosToServerSync();
    if (!self)
        co_return;
    co_await syncPrintRecords();
    if (!self)
        co_return;
    // Comes last so that local work is pushed before the pull. It is not awaited: the task starts
    // at once and runs on after this one ends.
    if (!m_isSyncing)
        syncAll();
}

// Orders go first because settling their payments may add to the payment queue, which is then
// pushed in the same pass.
QCoro::Task<void> SyncService::runPosToServerSync()
{
    if (!connected())
        co_return;
    QPointer<SyncService> self(this);
    // While another order push runs, just this block is skipped; the queues and the pulls below
    // still go ahead.
    if (!m_orderSyncRunning && createOrderOnServer && m_database) {
        const BoxResult<int> count = OfflineOrderStore(m_database).getPendingOrdersCount();
        if (!count)
            warn(QStringLiteral("SyncService: Could not count pending orders: ") + count.error);
        else if (*count > 0) {
            info(QStringLiteral("SyncService: Found %1 pending order(s) — syncing...").arg(*count));
            co_await syncOfflineOrders();
            if (!self)
                co_return;
        } else {
            // Every order is pushed; a payment may still be owed from before a restart.
            co_await settlePendingPayments();
            if (!self)
                co_return;
        }
    }
    if (updatePaymentStatusOnServer)
        co_await syncPendingPaymentUpdates();
    if (self && updateServedByOnServer)
        co_await syncPendingServedByUpdates();
    if (self && createCustomerOnServer)
        co_await syncPendingCustomers();
    if (!self)
        co_return;
    co_await syncItemStocks();
    if (!self)
        co_return;
    co_await syncDiningData();
}

// Compares tenants as text: a record of "7" passes while tenant 7 is current, but under tenant 12
// it returns false and the caller leaves the record stored.
bool SyncService::tenantAllows(
    const QString& what, const QString& id, const QString& recordTenant) const
{
    // Records made before tenants were kept, or with no tenant known, go
    // under whoever is logged in.
    if (recordTenant.isEmpty() || recordTenant == QLatin1String("0"))
        return true;
    const QString current = QString::number(DatabaseService::currentTenantId());
    if (current == recordTenant)
        return true;
    info(QStringLiteral(
        "SyncService: %1 %2 belongs to tenant %3, not the current tenant %4 — left pending")
             .arg(what, id, recordTenant, current));
    return false;
}

QCoro::Task<void> SyncService::onInternetRestored()
{
    if (!m_database)
        co_return;
    const BoxResult<int> reset = OfflineOrderStore(m_database).resetExhaustedOrderAttempts();
    // Logged without stopping, so print records get their fresh start even when the orders could
    // not be reset.
    if (!reset)
        warn(QStringLiteral("SyncService: Error resetting exhausted orders: ") + reset.error);
    freshStartForPrintRecords();
    // Runs after the reset, so orders whose attempts were just cleared drop off the list shown to
    // the user.
    refreshGaveUpOrders();
}
