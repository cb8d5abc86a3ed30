#include "SyncService.h"

#include "AsyncWait.h"
#include "DatabaseService.h"
#include "NetworkConnectivityService.h"
#include "OfflineOrder.h"
#include "OfflineOrderStore.h"
#include "PrintRecord.h"
#include "PrintedToken.h"
#include "VariantRead.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace {

void info(const QString& line)
{
    qInfo().noquote() << line;
}

void warn(const QString& line)
{
    qWarning().noquote() << line;
}

QString textOf(const QVariant& value)
{
    if (!VariantRead::present(value))
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return value.toString();
}

// A stored tenant as text; empty when none was kept.
QString tenantText(const QVariant& value)
{
    const auto id = VariantRead::looseInteger(value);
    return id ? QString::number(*id) : QString();
}

QVariantMap withoutInternalKeys(QVariantMap entry)
{
    entry.remove(QStringLiteral("_key"));
    entry.remove(DatabaseService::kTenantField);
    return entry;
}

// The idempotency key the back office dedupes on; made once and stored in
// the payload so every retry of the order carries the same one.
QString stableClientOrderKey(const OfflineOrder& order, const QJsonObject& payload)
{
    QString when = payload.value(QStringLiteral("order_datetime")).toString();
    if (when.isEmpty())
        when = DatabaseService::isoLocal(order.createdAt);
    return (QStringLiteral("L-") + order.localOrderNumber + QLatin1Char('-') + when).left(64);
}

} // namespace

SyncService::SyncService(
    NetworkConnectivityService* connectivity, DatabaseService* database, QObject* parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_database(database)
{
}

SyncService::~SyncService()
{
    onClose();
}

bool SyncService::connected() const
{
    return m_connectivity && m_connectivity->isConnected();
}

// ------------------------------------------------------------------ start and stop

void SyncService::onInit()
{
    if (m_periodicSyncTimer)
        return;
    // Orders that gave up before this start are listed at once.
    refreshGaveUpOrders();
    m_periodicSyncTimer = new ClockTimer(this);
    m_periodicSyncTimer->setInterval(m_timing.fullSyncIntervalMs);
    connect(m_periodicSyncTimer, &ClockTimer::timeout, this, [this] {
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

void SyncService::onClose()
{
    for (ClockTimer* timer :
        { m_periodicSyncTimer, m_offlineOrderSyncTimer, m_stableConnectionTimer }) {
        if (timer)
            timer->stop();
    }
    disconnect(m_connectivitySubscription);
    for (const Clock::TimerId id : std::as_const(m_retryTimers))
        Clock::instance().cancel(id);
    m_retryTimers.clear();
}

QCoro::Task<void> SyncService::onStableConnection()
{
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
    if (!m_isSyncing)
        syncAll();
}

QCoro::Task<void> SyncService::runPosToServerSync()
{
    if (!connected())
        co_return;
    QPointer<SyncService> self(this);
    if (!m_orderSyncRunning && createOrderOnServer && m_database) {
        const BoxResult<int> count = OfflineOrderStore(m_database).getPendingOrdersCount();
        if (!count)
            warn(QStringLiteral("SyncService: Could not count pending orders: ") + count.error);
        else if (*count > 0) {
            info(QStringLiteral("SyncService: Found %1 pending order(s) — syncing...").arg(*count));
            co_await syncOfflineOrders();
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

// ------------------------------------------------------------------ order pass

QCoro::Task<void> SyncService::syncOfflineOrders()
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot sync orders - no internet connection"));
        co_return;
    }
    if (!createOrderOnServer) {
        info(QStringLiteral("SyncService: createOrderOnServer callback not set"));
        co_return;
    }
    if (m_orderSyncRunning) {
        info(QStringLiteral("SyncService: Order sync already in progress, skipping"));
        co_return;
    }
    m_orderSyncRunning = true;
    QPointer<SyncService> self(this);
    try {
        resetStuckSyncingOrders();
        const BoxResult<QList<OfflineOrder>> pending
            = OfflineOrderStore(m_database).getPendingOrders();
        if (!pending)
            throw std::runtime_error(pending.error.toStdString());
        if (pending->isEmpty()) {
            info(QStringLiteral("SyncService: No pending orders to sync"));
        } else {
            for (const OfflineOrder& order : *pending) {
                if (!connected()) {
                    info(QStringLiteral("SyncService: Lost connection mid-sync, stopping"));
                    break;
                }
                if (m_awaitingLogin) {
                    info(QStringLiteral(
                        "SyncService: Waiting for a login before pushing more orders"));
                    break;
                }
                co_await syncSingleOrder(order.localOrderNumber);
                if (!self)
                    co_return;
                co_await asyncwait::sleepFor(this, m_timing.orderSpacingMs);
            }
            info(QStringLiteral("SyncService: Offline orders sync completed"));
        }
    } catch (const std::exception& e) {
        warn(QStringLiteral("SyncService: Error syncing offline orders: ")
            + QString::fromUtf8(e.what()));
    }
    m_orderSyncRunning = false;
    refreshGaveUpOrders();
}

void SyncService::resetStuckSyncingOrders()
{
    const BoxResult<int> reset = OfflineOrderStore(m_database).resetStuckSyncingOrders();
    if (!reset)
        warn(QStringLiteral("SyncService: Error resetting stuck orders: ") + reset.error);
    else if (*reset > 0)
        info(QStringLiteral("SyncService: Reset %1 stuck-syncing order(s) → failed").arg(*reset));
}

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

bool SyncService::isPermanentStatus(int httpStatus)
{
    // A 401 only means the session ran out: the next login fixes it.
    switch (httpStatus) {
    case 400:
    case 403:
    case 404:
    case 422:
        return true;
    default:
        return false;
    }
}

int SyncService::calculateBackoff(int failedAttempt)
{
    const int n = std::clamp(failedAttempt, 1, 31);
    return int(std::clamp<qint64>(qint64(1) << (n - 1), 1, 60));
}

QString SyncService::posPaymentMethodToString(const QVariant& method)
{
    switch (VariantRead::looseInteger(method).value_or(0)) {
    case 1:
        return QStringLiteral("CASH");
    case 2:
        return QStringLiteral("CARD");
    case 3:
        return QStringLiteral("UPI");
    default:
        return QStringLiteral("OTHER");
    }
}

QCoro::Task<void> SyncService::syncSingleOrder(QString localOrderNumber)
{
    if (!createOrderOnServer || !m_database)
        co_return;
    OfflineOrderStore store(m_database);
    // Read afresh: a retry timer and a pass may both reach the same order;
    // marking it "syncing" below happens with no wait in between, so only
    // one of them posts it.
    const auto found = store.getOfflineOrderByLocalNumber(localOrderNumber);
    if (!found) {
        warn(QStringLiteral("SyncService: Skipping unreadable order %1: %2")
                 .arg(localOrderNumber, found.error));
        co_return;
    }
    if (!found->has_value())
        co_return;
    const OfflineOrder order = **found;
    if (order.isSyncing() || order.isSynced())
        co_return;
    if (!tenantAllows(QStringLiteral("Order"), localOrderNumber,
            order.tenantId ? QString::number(*order.tenantId) : QString()))
        co_return;

    const bool permanent = order.syncErrorStatus && isPermanentStatus(*order.syncErrorStatus);
    const int limit = permanent ? m_timing.permanentErrorLimit : m_timing.transientErrorLimit;
    if (order.syncAttempts >= limit) {
        info(QStringLiteral("SyncService: Order %1 exceeded max retry attempts (%2) — %3")
                 .arg(localOrderNumber)
                 .arg(limit)
                 .arg(permanent ? QStringLiteral("permanent error, giving up")
                                : QStringLiteral("transient error, giving up after 30 tries")));
        co_return;
    }

    const int attemptsBefore = order.syncAttempts;
    QPointer<SyncService> self(this);
    std::exception_ptr error;
    QVariantMap payload;
    qint64 serverId = 0;
    bool haveServerId = false;
    try {
        OfflineOrderUpdate marking;
        marking.syncAttempts = attemptsBefore + 1;
        marking.lastSyncAttemptAt = Clock::instance().now();
        if (const BoxStatus st
            = store.updateOfflineOrder(localOrderNumber, OfflineOrder::Syncing, marking);
            !st)
            throw std::runtime_error(st.error.toStdString());

        QJsonParseError parseError {};
        const QJsonDocument doc = QJsonDocument::fromJson(order.orderPayload.toUtf8(), &parseError);
        if (!doc.isObject())
            throw std::runtime_error(
                ("order payload is not a JSON object: " + parseError.errorString()).toStdString());
        QJsonObject json = doc.object();

        if (json.value(QStringLiteral("client_order_key")).toString().isEmpty()) {
            json.insert(QStringLiteral("client_order_key"), stableClientOrderKey(order, json));
            const QString text
                = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
            const auto patched = store.patchOfflineOrder(localOrderNumber,
                [&text](QVariantMap& map) { map.insert(OfflineOrder::KeyOrderPayload, text); });
            if (!patched)
                throw std::runtime_error(patched.error.toStdString());
        }

        QString token = order.tokenNumber.value_or(QString());
        if (const auto again = store.getOfflineOrderByLocalNumber(localOrderNumber);
            again && again->has_value() && (*again)->tokenNumber)
            token = *(*again)->tokenNumber;
        withPrintedToken(json, token);
        payload = json.toVariantMap();

        auto post = createOrderOnServer;
        const QVariantMap answer = co_await post(payload);
        if (!self)
            co_return;
        const auto id = VariantRead::looseInteger(answer.value(QStringLiteral("id")));
        const QVariant serial = answer.value(QStringLiteral("order_serial_no"));

        OfflineOrderUpdate synced;
        synced.serverOrderId = id;
        if (serial.isValid() && !serial.isNull())
            synced.serverOrderSerialNo = textOf(serial);
        synced.syncedAt = Clock::instance().now();
        if (const BoxStatus st
            = store.updateOfflineOrder(localOrderNumber, OfflineOrder::Synced, synced);
            !st)
            throw std::runtime_error(st.error.toStdString());
        cancelRetry(localOrderNumber);
        // An accepted post proves the session works again, even when the
        // login that renewed it was not reported.
        setAwaitingLogin(false);
        info(QStringLiteral("SyncService: Order %1 synced successfully (Server ID: %2)")
                 .arg(localOrderNumber, id ? QString::number(*id) : QStringLiteral("null")));
        if (id) {
            serverId = *id;
            haveServerId = true;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;

    if (error) {
        const SyncFailure failure = SyncFailure::of(error);
        const int seconds = calculateBackoff(attemptsBefore + 1);
        OfflineOrderUpdate failed;
        failed.syncError = failure.text;
        failed.syncErrorStatus = failure.httpStatus;
        if (const BoxStatus st
            = store.updateOfflineOrder(localOrderNumber, OfflineOrder::Failed, failed);
            !st)
            warn(QStringLiteral("SyncService: Could not record the failure of order %1: %2")
                     .arg(localOrderNumber, st.error));
        const bool nowPermanent = failure.httpStatus && isPermanentStatus(*failure.httpStatus);
        if (attemptsBefore + 1
            >= (nowPermanent ? m_timing.permanentErrorLimit : m_timing.transientErrorLimit))
            refreshGaveUpOrders(); // it has just given up
        if (failure.httpStatus == 401) {
            // The session is gone: every push would be refused until someone
            // logs in again, which pushes the order (onLoggedIn).
            info(QStringLiteral(
                "SyncService: Order %1 refused with 401 — will retry after the next login")
                     .arg(localOrderNumber));
            setAwaitingLogin(true);
            co_return;
        }
        info(QStringLiteral("SyncService: Will retry order %1 after %2 seconds")
                 .arg(localOrderNumber)
                 .arg(seconds));
        scheduleRetry(localOrderNumber, seconds);
        co_return;
    }

    if (haveServerId && saveTransactionOnServer) {
        const QVariant status = payload.value(QStringLiteral("payment_status"));
        const bool paid = status.typeId() == QMetaType::QString
            ? status.toString() == QLatin1String("5")
            : (status.isValid() && !status.isNull() && status.typeId() != QMetaType::Bool
                && status.toDouble() == 5.0);
        if (paid)
            co_await saveTransaction(order, payload, serverId);
    }
}

QCoro::Task<void> SyncService::saveTransaction(
    const OfflineOrder& order, const QVariantMap& payload, qint64 serverId)
{
    const QString localOrderNumber = order.localOrderNumber;
    const QVariant method = payload.value(QStringLiteral("pos_payment_method"));
    TransactionRequest request;
    request.orderIds = { serverId };
    request.paymentStatus = QStringLiteral("success");
    request.paymentMethod
        = posPaymentMethodToString(method.isNull() || !method.isValid() ? QVariant(1) : method);
    const QVariant total = payload.value(QStringLiteral("total"));
    request.amount = total.isValid() && !total.isNull() ? textOf(total) : QStringLiteral("0");
    const QVariant txn = payload.value(QStringLiteral("transaction_no"));
    request.transactionNo = txn.isValid() && !txn.isNull() && !txn.toString().isEmpty()
        ? textOf(txn)
        : QStringLiteral("OFFLINE_") + localOrderNumber;

    QPointer<SyncService> self(this);
    bool recorded = false;
    try {
        auto save = saveTransactionOnServer;
        const QVariantMap answer = co_await save(request);
        recorded = answer.value(QStringLiteral("success")).toBool();
    } catch (...) {
        warn(QStringLiteral("SyncService: Transaction save error for %1: %2")
                 .arg(localOrderNumber, SyncFailure::of(std::current_exception()).text));
    }
    if (!self || recorded)
        co_return;

    info(QStringLiteral("SyncService: Transaction save failed for %1 — queuing for retry")
             .arg(localOrderNumber));
    QVariantMap update { { QStringLiteral("order_ids"), QVariantList { serverId } },
        { QStringLiteral("payment_status"), request.paymentStatus },
        { QStringLiteral("transaction_no"), request.transactionNo },
        { QStringLiteral("amount"), request.amount },
        { QStringLiteral("payment_method"), request.paymentMethod },
        { QStringLiteral("queued_at"), DatabaseService::isoLocal(Clock::instance().now()) } };
    if (order.tenantId)
        update.insert(DatabaseService::kTenantField, *order.tenantId);
    if (const auto queued = m_database
            ? m_database->savePendingPaymentUpdate(update)
            : BoxResult<QString>::failure(QStringLiteral("database not available"));
        !queued)
        warn(QStringLiteral("SyncService: Could not queue the payment of %1: %2")
                 .arg(localOrderNumber, queued.error));
}

// ------------------------------------------------------------------ retries

void SyncService::cancelRetry(const QString& localOrderNumber)
{
    if (const auto it = m_retryTimers.find(localOrderNumber); it != m_retryTimers.end()) {
        Clock::instance().cancel(*it);
        m_retryTimers.erase(it);
    }
}

void SyncService::scheduleRetry(const QString& localOrderNumber, int seconds)
{
    cancelRetry(localOrderNumber);
    if (!connected()) {
        info(QStringLiteral("SyncService: Skipping retry schedule - no internet connection"));
        return;
    }
    if (m_retryTimers.size() >= m_timing.maxRetryTimers) {
        info(QStringLiteral("SyncService: Max retry timers reached (%1), skipping schedule for %2")
                 .arg(m_timing.maxRetryTimers)
                 .arg(localOrderNumber));
        info(QStringLiteral(
            "SyncService: Order will be retried on next periodic sync or connection restoration"));
        return;
    }
    const Clock::TimerId id = Clock::instance().schedule(
        qint64(seconds) * 1000, this, [this, localOrderNumber] { onRetryTimer(localOrderNumber); });
    m_retryTimers.insert(localOrderNumber, id);
    info(QStringLiteral("SyncService: Scheduled retry for order %1 in %2s")
             .arg(localOrderNumber)
             .arg(seconds));
}

QCoro::Task<void> SyncService::onRetryTimer(QString localOrderNumber)
{
    m_retryTimers.remove(localOrderNumber);
    if (m_activeRetryCount >= m_timing.maxConcurrentRetries) {
        info(QStringLiteral(
            "SyncService: Max concurrent retries reached (%1), delaying retry for %2")
                 .arg(m_timing.maxConcurrentRetries)
                 .arg(localOrderNumber));
        scheduleRetry(localOrderNumber, int(m_timing.busyRetryDelaySeconds));
        co_return;
    }
    if (!connected()) {
        info(QStringLiteral("SyncService: Retry cancelled - no internet connection"));
        co_return;
    }
    if (m_awaitingLogin)
        co_return; // the next login pushes it
    ++m_activeRetryCount;
    QPointer<SyncService> self(this);
    const auto found = OfflineOrderStore(m_database).getOfflineOrderByLocalNumber(localOrderNumber);
    if (!found) {
        warn(QStringLiteral("SyncService: Skipping unreadable order %1: %2")
                 .arg(localOrderNumber, found.error));
    } else if (found->has_value() && !(*found)->isSynced()) {
        info(QStringLiteral("SyncService: Retrying sync for order %1 (Attempt %2)")
                 .arg(localOrderNumber)
                 .arg((*found)->syncAttempts + 1));
        co_await syncSingleOrder(localOrderNumber);
    }
    if (self)
        --m_activeRetryCount;
}

QCoro::Task<bool> SyncService::retryOfflineOrder(QString localOrderNumber)
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot retry - no internet connection"));
        co_return false;
    }
    const auto found = OfflineOrderStore(m_database).getOfflineOrderByLocalNumber(localOrderNumber);
    if (!found || !found->has_value()) {
        if (!found)
            warn(QStringLiteral("SyncService: Skipping unreadable order %1: %2")
                     .arg(localOrderNumber, found.error));
        info(QStringLiteral("SyncService: Order not found: ") + localOrderNumber);
        co_return false;
    }
    co_await syncSingleOrder(localOrderNumber);
    co_return true;
}

QCoro::Task<bool> SyncService::manualRetryOrder(QString localOrderNumber)
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot retry - no internet connection"));
        co_return false;
    }
    OfflineOrderStore store(m_database);
    const auto found = store.getOfflineOrderByLocalNumber(localOrderNumber);
    if (!found || !found->has_value() || (*found)->isSynced()) {
        info(QStringLiteral("SyncService: Order not found: ") + localOrderNumber);
        co_return false;
    }
    if (!(*found)->isSyncing()) {
        OfflineOrderUpdate reset;
        reset.syncAttempts = 0;
        if (const BoxStatus st
            = store.updateOfflineOrder(localOrderNumber, OfflineOrder::Pending, reset);
            !st) {
            warn(QStringLiteral("SyncService: Could not reset order %1: %2")
                     .arg(localOrderNumber, st.error));
            co_return false;
        }
        info(QStringLiteral("SyncService: Manual retry of order %1 — attempt count reset")
                 .arg(localOrderNumber));
    }
    QPointer<SyncService> self(this);
    const bool attempted = co_await retryOfflineOrder(localOrderNumber);
    if (self)
        refreshGaveUpOrders();
    co_return attempted;
}

void SyncService::setAwaitingLogin(bool waiting)
{
    if (m_awaitingLogin == waiting)
        return;
    m_awaitingLogin = waiting;
    emit awaitingLoginChanged();
}

void SyncService::onLoggedIn()
{
    if (!m_awaitingLogin)
        return;
    setAwaitingLogin(false);
    if (connected())
        syncOfflineOrders();
}

void SyncService::refreshGaveUpOrders()
{
    if (!m_database)
        return;
    // Only unsynced orders can have given up; synced ones pile up for months
    // and are not decoded on every pass.
    const auto unsynced = OfflineOrderStore(m_database).getPendingOrders();
    if (!unsynced)
        return;
    QVariantList gaveUp;
    for (auto it = unsynced->crbegin(); it != unsynced->crend(); ++it) { // newest first
        const OfflineOrder& o = *it;
        const bool permanent = o.syncErrorStatus && isPermanentStatus(*o.syncErrorStatus);
        if (o.syncAttempts
            < (permanent ? m_timing.permanentErrorLimit : m_timing.transientErrorLimit))
            continue;
        gaveUp.append(QVariantMap { { QStringLiteral("local_order_number"), o.localOrderNumber },
            { QStringLiteral("sync_attempts"), o.syncAttempts },
            { QStringLiteral("sync_error"), o.syncError.value_or(QString()) },
            { QStringLiteral("http_status"), o.syncErrorStatus.value_or(0) } });
    }
    if (gaveUp != m_gaveUpOrders) {
        m_gaveUpOrders = gaveUp;
        emit gaveUpOrdersChanged();
    }
}

QCoro::Task<void> SyncService::onInternetRestored()
{
    if (!m_database)
        co_return;
    const BoxResult<int> reset = OfflineOrderStore(m_database).resetExhaustedOrderAttempts();
    if (!reset)
        warn(QStringLiteral("SyncService: Error resetting exhausted orders: ") + reset.error);
    freshStartForPrintRecords();
    refreshGaveUpOrders();
}

void SyncService::freshStartForPrintRecords()
{
    const BoxResult<Box*> box = m_database->box(QStringLiteral("print_records"));
    if (!box) {
        warn(QStringLiteral("SyncService: Error resetting print records: ") + box.error);
        return;
    }
    const QDateTime cutoff = Clock::instance().now().addMSecs(-m_timing.stuckSyncingMs);
    QList<QString> stuck, exhausted;
    for (const auto& [key, value] : (*box)->entries()) {
        const QVariantMap map = value.toMap();
        const QString status = map.value(QStringLiteral("sync_status")).toString();
        if (status == PrintRecord::Synced)
            continue;
        // A stuck record that had used up its attempts as well starts afresh
        // at once; as merely "failed" it would never be uploaded again.
        const bool usedUp
            = VariantRead::looseInteger(map.value(QStringLiteral("sync_attempts"))).value_or(0)
            >= m_timing.printRecordLimit;
        if (status == PrintRecord::Syncing) {
            const QDateTime last = QDateTime::fromString(
                map.value(QStringLiteral("last_sync_attempt_at")).toString(), Qt::ISODateWithMs);
            if (!last.isValid() || last < cutoff)
                (usedUp ? exhausted : stuck).append(key.toString());
        } else if (usedUp) {
            exhausted.append(key.toString());
        }
    }
    auto write = [this](const QString& id, const QString& state, const PrintRecordUpdate& update) {
        if (const BoxStatus st = m_database->updatePrintRecord(id, state, update); !st)
            warn(QStringLiteral("SyncService: Could not reset print record %1: %2")
                     .arg(id, st.error));
    };
    PrintRecordUpdate failed;
    failed.syncError = QStringLiteral("Reset: stuck in syncing state");
    for (const QString& id : std::as_const(stuck))
        write(id, PrintRecord::Failed, failed);
    PrintRecordUpdate fresh;
    fresh.syncAttempts = 0;
    for (const QString& id : std::as_const(exhausted))
        write(id, PrintRecord::Pending, fresh);
    if (!stuck.isEmpty() || !exhausted.isEmpty())
        info(QStringLiteral(
            "SyncService: Reset %1 stuck and %2 exhausted print record(s) for fresh upload")
                 .arg(stuck.size())
                 .arg(exhausted.size()));
}

// ------------------------------------------------------------------ queued updates

QCoro::Task<void> SyncService::syncPendingPaymentUpdates()
{
    co_await pushQueue(Queue::Payments);
}

QCoro::Task<void> SyncService::syncPendingServedByUpdates()
{
    co_await pushQueue(Queue::ServedBy);
}

QCoro::Task<void> SyncService::syncPendingCustomers()
{
    co_await pushQueue(Queue::Customers);
}

QCoro::Task<void> SyncService::pushQueue(Queue queue)
{
    struct Kind {
        QString countEnding;
        QString entryName;
    };
    static const QHash<int, Kind> kinds {
        { int(Queue::Payments),
            { QStringLiteral(" pending payment update(s)..."), QStringLiteral("Payment update") } },
        { int(Queue::ServedBy),
            { QStringLiteral(" pending served-by update(s)..."),
                QStringLiteral("Served-by update") } },
        { int(Queue::Customers),
            { QStringLiteral(" pending customer(s)..."), QStringLiteral("Customer") } },
    };
    const Kind& kind = kinds[int(queue)];
    const bool slotSet = queue == Queue::Payments ? bool(updatePaymentStatusOnServer)
        : queue == Queue::ServedBy                ? bool(updateServedByOnServer)
                                                  : bool(createCustomerOnServer);
    if (!connected() || !slotSet || !m_database)
        co_return;
    // Two pushes of one queue must not send an entry twice (a customer would
    // be created twice): the second one leaves it to the first.
    if (m_queueRunning.value(int(queue)))
        co_return;
    m_queueRunning[int(queue)] = true;
    QPointer<SyncService> self(this);
    try {
        const BoxResult<QVariantList> entries = queue == Queue::Payments
            ? m_database->getPendingPaymentUpdates()
            : queue == Queue::ServedBy ? m_database->getPendingServedByUpdates()
                                       : m_database->getPendingCustomers();
        if (!entries)
            throw std::runtime_error(entries.error.toStdString());
        if (!entries->isEmpty()) {
            info(QStringLiteral("SyncService: Syncing %1").arg(entries->size()) + kind.countEnding);
            for (const QVariant& value : *entries) {
                const QVariantMap entry = value.toMap();
                const QString key = entry.value(QStringLiteral("_key")).toString();
                const QVariantMap body = withoutInternalKeys(entry);
                if (tenantAllows(kind.entryName, key,
                        tenantText(entry.value(DatabaseService::kTenantField)))) {
                    try {
                        bool accepted = false;
                        if (queue == Queue::Payments) {
                            auto call = updatePaymentStatusOnServer;
                            accepted = co_await call(body);
                        } else if (queue == Queue::ServedBy) {
                            auto call = updateServedByOnServer;
                            accepted = co_await call(body);
                        } else {
                            auto call = createCustomerOnServer;
                            co_await call(body);
                            accepted = true;
                        }
                        if (!self)
                            co_return;
                        if (accepted) {
                            const BoxStatus removed = queue == Queue::Payments
                                ? m_database->deletePendingPaymentUpdate(key)
                                : queue == Queue::ServedBy
                                ? m_database->deletePendingServedByUpdate(key)
                                : m_database->deletePendingCustomer(key);
                            if (!removed)
                                warn(QStringLiteral("SyncService: Could not remove %1 %2: %3")
                                         .arg(kind.entryName, key, removed.error));
                            info(QStringLiteral("SyncService: %1 %2 synced")
                                     .arg(kind.entryName, key));
                        }
                    } catch (...) {
                        if (!self)
                            co_return;
                        warn(QStringLiteral("SyncService: %1 %2 failed to sync: %3")
                                 .arg(kind.entryName, key,
                                     SyncFailure::of(std::current_exception()).text));
                    }
                }
                co_await asyncwait::sleepFor(this, m_timing.queueSpacingMs);
            }
        }
    } catch (const std::exception& e) {
        warn(QStringLiteral("SyncService: Error syncing") + kind.countEnding.chopped(3)
            + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    m_queueRunning[int(queue)] = false;
}

// ------------------------------------------------------------------ print records

QCoro::Task<void> SyncService::syncPrintRecords()
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot sync print records - no internet connection"));
        co_return;
    }
    if (!syncPrintRecordToServer) {
        info(QStringLiteral("SyncService: syncPrintRecordToServer callback not set"));
        co_return;
    }
    if (!m_database)
        co_return;
    QPointer<SyncService> self(this);
    const BoxResult<QList<QVariantMap>> pending = m_database->getPendingPrintRecords();
    if (!pending) {
        warn(QStringLiteral("SyncService: Error syncing print records: ") + pending.error);
        co_return;
    }
    if (pending->isEmpty()) {
        info(QStringLiteral("SyncService: No pending print records to sync"));
        co_return;
    }
    for (const QVariantMap& map : *pending) {
        co_await uploadPrintRecord(map.value(QStringLiteral("local_id")).toString());
        if (!self)
            co_return;
        co_await asyncwait::sleepFor(this, m_timing.queueSpacingMs);
    }
    info(QStringLiteral("SyncService: Print records sync completed"));
}

QCoro::Task<void> SyncService::uploadPrintRecord(QString localId)
{
    if (!syncPrintRecordToServer || !m_database)
        co_return;
    // Read afresh, and mark it "syncing" with no wait in between, so an
    // overlapping pass skips it.
    const BoxResult<Box*> box = m_database->box(QStringLiteral("print_records"));
    if (!box)
        co_return;
    PrintRecord record;
    try {
        record = PrintRecord::fromDatabase((*box)->get(localId).toMap());
    } catch (const PrintRecordFormatError& e) {
        warn(QStringLiteral("SyncService: Skipping unreadable print record %1: %2")
                 .arg(localId, QString::fromUtf8(e.what())));
        co_return;
    }
    if (record.isSyncing() || record.isSynced())
        co_return;
    if (!tenantAllows(QStringLiteral("Print record"), localId,
            record.tenantId ? QString::number(*record.tenantId) : QString()))
        co_return;
    if (record.syncAttempts >= m_timing.printRecordLimit) {
        info(QStringLiteral("SyncService: Print record %1 exceeded max retry attempts")
                 .arg(localId));
        co_return;
    }

    QPointer<SyncService> self(this);
    std::exception_ptr error;
    try {
        PrintRecordUpdate marking;
        marking.syncAttempts = record.syncAttempts + 1;
        marking.lastSyncAttemptAt = Clock::instance().now();
        if (const BoxStatus st
            = m_database->updatePrintRecord(localId, PrintRecord::Syncing, marking);
            !st)
            throw std::runtime_error(st.error.toStdString());
        record.syncStatus = PrintRecord::Syncing;
        record.syncAttempts = *marking.syncAttempts;
        record.lastSyncAttemptAt = *marking.lastSyncAttemptAt;

        auto upload = syncPrintRecordToServer;
        const QVariantMap answer = co_await upload(record);
        if (!self)
            co_return;
        PrintRecordUpdate synced;
        synced.serverPrintRecordId
            = VariantRead::looseInteger(answer.value(QStringLiteral("server_print_record_id")));
        synced.syncedAt = Clock::instance().now();
        if (const BoxStatus st
            = m_database->updatePrintRecord(localId, PrintRecord::Synced, synced);
            !st)
            throw std::runtime_error(st.error.toStdString());
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !error)
        co_return;
    PrintRecordUpdate failed;
    failed.syncError = SyncFailure::of(error).text;
    if (const BoxStatus st = m_database->updatePrintRecord(localId, PrintRecord::Failed, failed);
        !st)
        warn(QStringLiteral("SyncService: Could not record the failure of print record %1: %2")
                 .arg(localId, st.error));
}

// ------------------------------------------------------------------ pull side

QCoro::Task<bool> SyncService::syncAll()
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot sync - no internet connection"));
        co_return false;
    }
    if (m_isSyncing) {
        info(QStringLiteral("SyncService: Sync already in progress"));
        co_return false;
    }
    m_isSyncing = true;
    emit isSyncingChanged();
    if (!m_syncError.isEmpty()) {
        m_syncError.clear();
        emit syncErrorChanged();
    }
    QPointer<SyncService> self(this);
    bool ok = true;
    // Storing the catalogue and rosters belongs to the full pull proper; here
    // each fetch slot that is set is called in the pull order.
    // Categories and products fail the pull; the rest are non-critical.
    struct Step {
        QString kind;
        Slot<QVariantList> fetch;
        bool critical;
    };
    const QList<Step> catalogue {
        { QStringLiteral("categories"), fetchCategoriesFromApi, true },
        { QStringLiteral("products"), fetchProductsFromApi, true },
        { QStringLiteral("offers"), fetchOffersFromApi, false },
        { QStringLiteral("tax groups"), fetchTaxGroupsFromApi, false },
    };
    const QList<Step> rosters {
        { QStringLiteral("customers"), fetchCustomersFromApi, false },
        { QStringLiteral("customer addresses"), fetchCustomerAddressesFromApi, false },
        { QStringLiteral("employees"), fetchEmployeesFromApi, false },
    };
    try {
        for (const QList<Step>* steps : { &catalogue, &rosters }) {
            if (steps == &rosters) {
                co_await syncItemStocks();
                if (!self)
                    co_return false;
            }
            for (const Step& step : *steps) {
                if (!step.fetch)
                    continue;
                try {
                    auto call = step.fetch;
                    const QVariantList answer = co_await call();
                    if (!self)
                        co_return false;
                    info(QStringLiteral("SyncService: Fetched %1 %2")
                             .arg(answer.size())
                             .arg(step.kind));
                } catch (...) {
                    if (!self)
                        co_return false;
                    if (step.critical)
                        throw;
                    warn(QStringLiteral("SyncService: Failed to sync %1 (non-critical): %2")
                             .arg(step.kind, SyncFailure::of(std::current_exception()).text));
                }
            }
        }
        co_await syncDiningData();
        if (!self)
            co_return false;
        for (const auto& [kind, fetch] :
            { std::pair { QStringLiteral("branch settings"), fetchBranchSettingsFromApi },
                std::pair { QStringLiteral("special groups"), fetchSpecialGroupsFromApi } }) {
            if (!fetch)
                continue;
            try {
                auto call = fetch;
                co_await call();
                if (!self)
                    co_return false;
            } catch (...) {
                if (!self)
                    co_return false;
                warn(QStringLiteral("SyncService: Failed to sync %1 (non-critical): %2")
                         .arg(kind, SyncFailure::of(std::current_exception()).text));
            }
        }
        m_lastSyncTime = Clock::instance().now();
        emit lastSyncTimeChanged();
        if (m_database)
            m_database->setSyncMetadata(
                QStringLiteral("last_full_sync"), DatabaseService::isoLocal(m_lastSyncTime));
    } catch (...) {
        if (!self)
            co_return false;
        ok = false;
        m_syncError
            = QStringLiteral("Sync failed: ") + SyncFailure::of(std::current_exception()).text;
        warn(QStringLiteral("SyncService: ") + m_syncError);
        emit syncErrorChanged();
    }
    m_isSyncing = false;
    emit isSyncingChanged();
    co_return ok;
}

QCoro::Task<void> SyncService::syncItemStocks()
{
    if (!fetchItemStocksFromApi)
        co_return;
    const int generation = ++m_itemStockSyncGeneration;
    QPointer<SyncService> self(this);
    try {
        auto call = fetchItemStocksFromApi;
        const QVariantList answer = co_await call();
        if (!self)
            co_return;
        if (generation != m_itemStockSyncGeneration) {
            info(QStringLiteral(
                "SyncService: Discarding stale item-stocks response (gen %1, latest %2)")
                     .arg(generation)
                     .arg(m_itemStockSyncGeneration));
            co_return;
        }
        info(QStringLiteral("SyncService: Fetched %1 item stock row(s)").arg(answer.size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync item stocks (non-critical): ")
                + SyncFailure::of(std::current_exception()).text);
    }
}

QCoro::Task<void> SyncService::syncDiningData()
{
    if (!fetchDiningDataFromApi)
        co_return;
    QPointer<SyncService> self(this);
    try {
        auto call = fetchDiningDataFromApi;
        const QVariantMap answer = co_await call();
        if (!self)
            co_return;
        info(QStringLiteral("SyncService: Fetched %1 dining section(s)")
                 .arg(answer.value(QStringLiteral("sections")).toList().size()));
    } catch (...) {
        if (self)
            warn(QStringLiteral("SyncService: Failed to sync dining data (non-critical): ")
                + SyncFailure::of(std::current_exception()).text);
    }
}
