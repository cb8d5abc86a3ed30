#include "SyncService.h"
#include "ClientOrderKey.h"

#include "AsyncWait.h"
#include "DatabaseService.h"
#include "OfflineOrder.h"
#include "OfflineOrderStore.h"
#include "OrderStates.h"
#include "PrintedToken.h"
#include "SyncConsole.h"
#include "VariantRead.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace {

using syncconsole::info;
using syncconsole::warn;

QString textOf(const QVariant& value)
{
    if (!VariantRead::present(value))
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Double) {
        if (const auto whole = VariantRead::exactInteger(value.toDouble()))
            return QString::number(*whole);
    }
    return value.toString();
}

// The idempotency key the back office dedupes on; made once and stored in
// the payload so every retry of the order carries the same one. The stored
// record's number and creation time stand in for what the payload lacks.
QString orderKeyOf(const OfflineOrder& order, QJsonObject payload)
{
    payload.insert(QStringLiteral("local_order_number"), order.localOrderNumber);
    if (payload.value(QStringLiteral("order_datetime")).toString().trimmed().isEmpty())
        payload.insert(
            QStringLiteral("order_datetime"), DatabaseService::isoLocal(order.createdAt));
    return stableClientOrderKey(payload).value_or(QString());
}

bool isPaid(const QVariant& status)
{
    if (status.typeId() == QMetaType::QString)
        return status.toString() == QString::number(wire(PaymentStatus::Paid));
    return VariantRead::present(status) && status.typeId() != QMetaType::Bool
        && status.toDouble() == wire(PaymentStatus::Paid);
}

// The transaction a paid order's payload asks to record; nothing when unpaid.
std::optional<PendingPayment> paymentOwed(
    const QString& localOrderNumber, const QVariantMap& payload)
{
    if (!isPaid(payload.value(QStringLiteral("payment_status"))))
        return std::nullopt;
    PendingPayment payment;
    payment.localOrderNumber = localOrderNumber;
    const QVariant method = payload.value(QStringLiteral("pos_payment_method"));
    payment.paymentMethod = SyncService::posPaymentMethodToString(
        VariantRead::present(method) ? method : QVariant(1));
    const QVariant total = payload.value(QStringLiteral("total"));
    payment.amount = VariantRead::present(total) ? textOf(total) : QStringLiteral("0");
    const QVariant txn = payload.value(QStringLiteral("transaction_no"));
    payment.transactionNo = VariantRead::present(txn) && !txn.toString().isEmpty()
        ? textOf(txn)
        : QStringLiteral("OFFLINE_") + localOrderNumber;
    return payment;
}

} // namespace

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
                if (!self)
                    co_return;
            }
            info(QStringLiteral("SyncService: Offline orders sync completed"));
        }
        co_await settlePendingPayments();
        if (!self)
            co_return;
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
    try {
        OfflineOrderUpdate marking;
        marking.syncAttempts = attemptsBefore + 1;
        marking.lastSyncAttemptAt = Clock::instance().now();
        if (const BoxStatus st
            = store.updateOfflineOrder(localOrderNumber, OfflineOrder::Syncing, marking);
            !st)
            throw std::runtime_error(st.error.toStdString());
        emit orderStepStored(localOrderNumber, QStringLiteral("syncing"));

        QJsonParseError parseError {};
        const QJsonDocument doc = QJsonDocument::fromJson(order.orderPayload.toUtf8(), &parseError);
        if (!doc.isObject())
            throw std::runtime_error(
                ("order payload is not a JSON object: " + parseError.errorString()).toStdString());
        QJsonObject json = doc.object();

        // The key and the payment still owed are stored before the post: a
        // crash after it can neither duplicate the order nor lose its payment.
        const bool newKey = json.value(QStringLiteral("client_order_key")).toString().isEmpty();
        if (newKey)
            json.insert(QStringLiteral("client_order_key"), orderKeyOf(order, json));
        const std::optional<PendingPayment> owed
            = paymentOwed(localOrderNumber, json.toVariantMap());
        if (newKey || owed != order.pendingPayment) {
            const QString text
                = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
            const auto patched = store.patchOfflineOrder(localOrderNumber, [&](QVariantMap& map) {
                if (newKey)
                    map.insert(OfflineOrder::KeyOrderPayload, text);
                if (owed)
                    map.insert(OfflineOrder::KeyPendingPayment, owed->toMap());
                else
                    map.remove(OfflineOrder::KeyPendingPayment);
            });
            if (!patched)
                throw std::runtime_error(patched.error.toStdString());
            emit orderStepStored(localOrderNumber, QStringLiteral("key"));
        }

        QString token = order.tokenNumber.value_or(QString());
        if (const auto again = store.getOfflineOrderByLocalNumber(localOrderNumber);
            again && again->has_value() && (*again)->tokenNumber)
            token = *(*again)->tokenNumber;
        withPrintedToken(json, token);

        auto post = createOrderOnServer;
        const QVariantMap answer = co_await post(json.toVariantMap());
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
        emit orderStepStored(localOrderNumber, QStringLiteral("synced"));
        cancelRetry(localOrderNumber);
        // An accepted post proves the session works again, even when the
        // login that renewed it was not reported.
        setAwaitingLogin(false);
        info(QStringLiteral("SyncService: Order %1 synced successfully (Server ID: %2)")
                 .arg(localOrderNumber, id ? QString::number(*id) : QStringLiteral("null")));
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

    co_await settlePayment(localOrderNumber);
}

// ------------------------------------------------------------------ payments

QCoro::Task<void> SyncService::settlePendingPayments()
{
    if (!saveTransactionOnServer || !m_database)
        co_return;
    const auto owed = OfflineOrderStore(m_database).getOrdersWithPendingPayment();
    if (!owed) {
        warn(QStringLiteral("SyncService: Could not read pending payments: ") + owed.error);
        co_return;
    }
    QPointer<SyncService> self(this);
    for (const OfflineOrder& order : *owed) {
        if (!connected() || m_awaitingLogin)
            break;
        if (!tenantAllows(QStringLiteral("Order"), order.localOrderNumber,
                order.tenantId ? QString::number(*order.tenantId) : QString()))
            continue;
        info(QStringLiteral("SyncService: Payment of order %1 still owed — recording it")
                 .arg(order.localOrderNumber));
        co_await settlePayment(order.localOrderNumber);
        if (!self)
            co_return;
    }
}

bool SyncService::paymentAlreadyQueued(const PendingPayment& payment) const
{
    const BoxResult<QVariantList> queued = m_database->getPendingPaymentUpdates();
    if (!queued)
        return false;
    return std::any_of(queued->cbegin(), queued->cend(), [&payment](const QVariant& entry) {
        const QVariantMap map = entry.toMap();
        const QVariantList ids = map.value(QStringLiteral("order_ids")).toList();
        return map.value(QStringLiteral("transaction_no")).toString() == payment.transactionNo
            && ids.size() == 1 && VariantRead::looseInteger(ids.first()) == payment.serverOrderId;
    });
}

void SyncService::clearPendingPayment(const QString& localOrderNumber)
{
    if (const BoxStatus st = OfflineOrderStore(m_database).clearPendingPayment(localOrderNumber);
        !st) {
        warn(QStringLiteral("SyncService: Could not clear the pending payment of %1: %2")
                 .arg(localOrderNumber, st.error));
        return;
    }
    emit orderStepStored(localOrderNumber, QStringLiteral("payment-done"));
}

QCoro::Task<void> SyncService::settlePayment(QString localOrderNumber)
{
    if (!saveTransactionOnServer || !m_database || m_paymentsInFlight.contains(localOrderNumber))
        co_return;
    const auto found = OfflineOrderStore(m_database).getOfflineOrderByLocalNumber(localOrderNumber);
    if (!found || !found->has_value() || !(*found)->isSynced() || !(*found)->pendingPayment)
        co_return;
    const OfflineOrder order = **found;
    const PendingPayment payment = *order.pendingPayment;
    // No server order to record it against; or it reached the queue and
    // only its removal from the order was cut off.
    if (!payment.serverOrderId || paymentAlreadyQueued(payment)) {
        clearPendingPayment(localOrderNumber);
        co_return;
    }

    TransactionRequest request;
    request.orderIds = { *payment.serverOrderId };
    request.paymentStatus = QStringLiteral("success");
    request.transactionNo = payment.transactionNo;
    request.amount = payment.amount;
    request.paymentMethod = payment.paymentMethod;

    QPointer<SyncService> self(this);
    m_paymentsInFlight.insert(localOrderNumber);
    bool recorded = false;
    try {
        auto save = saveTransactionOnServer;
        const QVariantMap answer = co_await save(request);
        recorded = answer.value(QStringLiteral("success")).toBool();
    } catch (...) {
        warn(QStringLiteral("SyncService: Transaction save error for %1: %2")
                 .arg(localOrderNumber, SyncFailure::of(std::current_exception()).text));
    }
    if (!self)
        co_return;
    m_paymentsInFlight.remove(localOrderNumber);
    if (!m_database)
        co_return; // the record stays on the order for the next run

    if (!recorded) {
        info(QStringLiteral("SyncService: Transaction save failed for %1 — queuing for retry")
                 .arg(localOrderNumber));
        QVariantMap update { { QStringLiteral("order_ids"),
                                 QVariantList { *payment.serverOrderId } },
            { QStringLiteral("payment_status"), request.paymentStatus },
            { QStringLiteral("transaction_no"), request.transactionNo },
            { QStringLiteral("amount"), request.amount },
            { QStringLiteral("payment_method"), request.paymentMethod },
            { QStringLiteral("queued_at"), DatabaseService::isoLocal(Clock::instance().now()) } };
        if (order.tenantId)
            update.insert(DatabaseService::kTenantField, *order.tenantId);
        // Kept on the order until the queue holds it: the next pass tries again.
        if (const auto queued = m_database->savePendingPaymentUpdate(update); !queued) {
            warn(QStringLiteral("SyncService: Could not queue the payment of %1: %2")
                     .arg(localOrderNumber, queued.error));
            co_return;
        }
        emit orderStepStored(localOrderNumber, QStringLiteral("payment-queued"));
    }
    clearPendingPayment(localOrderNumber);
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
