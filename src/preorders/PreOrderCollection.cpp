// Balance collection: on the back office under conflict control (queued
// when it cannot be reached), on a pre-order still only on this terminal,
// the progress dialog meanwhile and the final bill once nothing is left.
#include "PreOrderController.h"

#include "AppSnackbar.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "JsonRead.h"
#include "LocalOrderService.h"
#include "MoneyAct.h"
#include "MoneyActRecorder.h"
#include "MoneyLedger.h"
#include "MoneyRounding.h"
#include "PendingPreOrderUpdateQueue.h"
#include "PreOrderDialogs.h"
#include "PreOrderRows.h"
#include "PrinterProvider.h"
#include "ReceiptFields.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <stdexcept>

namespace {
const QString kCollectTag = QStringLiteral("[PreOrderController] ");
const QString kCollectAction = QStringLiteral("collect_balance");

QString collectMessageOr(const QJsonObject& body, const QString& fallback)
{
    const QJsonValue message = body.value(QLatin1String("message"));
    return message.isString() && !message.toString().isEmpty() ? message.toString() : fallback;
}

void showCollectNotice(const QString& title, const QString& message)
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("error"), title, message, PreOrderController::kNoticeMs);
}

bool amountTaken(double amount)
{
    if (amount > 0)
        return true;
    showCollectNotice(QStringLiteral("Error"), QStringLiteral("Amount must be greater than zero"));
    return false;
}

// Flushes the queue over the registered client, then reloads the list;
// neither outcome is read.
QCoro::Task<> flushThenReload(QPointer<PreOrderController> controller)
{
    if (QPointer<ApiService> api = ServiceRegistry::instance().find<ApiService>()) {
        try {
            PendingPreOrderUpdateQueue queue;
            co_await queue.flush(*api);
        } catch (const std::exception&) {
        }
    }
    if (controller)
        co_await controller->fetchPreOrders();
}
// The printer's error as the cashier reads it: its first "Exception: " gone.
QString printErrorText(QString error)
{
    const qsizetype at = error.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        error.remove(at, 11);
    return error;
}
// Built outside the coroutines (GCC 12 and initializer lists).
QJsonObject collectionBody(double amount, int paymentMethod, const QString& transactionNo)
{
    QJsonObject body;
    body.insert(QStringLiteral("amount"), amount);
    body.insert(QStringLiteral("payment_method"), paymentMethod);
    body.insert(QStringLiteral("transaction_no"), transactionNo);
    return body;
}

// A collection of a pre-order only on this terminal: an act in the ledger
// under its key, which waits in the pre-order queue until the flush that
// sends it ends the act. Pressed again before then (a restart between), it
// is the same act under the same key, never queued twice; a reference the
// queue already holds is refused, as it was before.
bool localCollectionQueued(PendingPreOrderUpdateQueue& queue, const QString& localOrderNumber, double amount,
    int paymentMethod, const QString& reference)
{
    if (!reference.isEmpty() && queue.holdsCollection(reference))
        return false;
    MoneyActEntry act;
    act.kind = QStringLiteral("balance");
    act.amount = QString::number(amount, 'f', 2);
    act.method = QString::number(paymentMethod);
    act.act = QStringLiteral("balance|local|%1|%2|%3").arg(localOrderNumber, act.amount, act.method);
    if (!reference.isEmpty())
        act.act += QStringLiteral("|ref|") + reference;
    const auto makeKey = [&reference] { return reference.isEmpty() ? newClientOrderKey() : reference; };
    MoneyLedger ledger(ServiceRegistry::instance().find<DatabaseService>());
    if (const BoxResult<MoneyActEntry> begun = ledger.begin(act, makeKey); begun) {
        act = *begun;
    } else {
        qWarning().noquote() << kCollectTag + QStringLiteral("Could not keep the key of a collection: ") + begun.error;
        act.key = makeKey();
    }
    if (!queue.holdsCollection(act.key)
        && !queue.queueForLocal(localOrderNumber, collectionBody(amount, paymentMethod, act.key).toVariantMap()))
        return false;
    if (ledger.find(act.key))
        ledger.setState(act.key, MoneyActState::Queued);
    return true;
}
} // namespace

// ------------------------------------------------------------ progress

void PreOrderController::showCollectProgress()
{
    if (m_collectProgressShown || !PreOrderDialogs::instance().hasHost())
        return;
    m_collectProgressShown = true;
    emit collectProgressShownChanged();
    PreOrderDialogs::instance().openCollectProgress(this);
}

QCoro::Task<> PreOrderController::hideCollectProgress()
{
    if (!m_collectProgressShown)
        co_return;
    m_collectProgressShown = false;
    emit collectProgressShownChanged();
    PreOrderDialogs::instance().closeCollectProgress();
    co_await Clock::instance().sleep(kProgressCloseMs);
}

// ------------------------------------------------------------ on the back office

QCoro::Task<std::optional<OrderDetails>> PreOrderController::collectBalance(
    qint64 orderId, int paymentMethod, QString reference, double amount)
{
    if (!amountTaken(amount))
        co_return std::nullopt;
    QPointer<PreOrderController> self(this);
    setSaving(true);
    setCollectProgressText(QStringLiteral("Recording the payment…"));
    showCollectProgress();
    // A queued replay, and the cashier's retry of a collection whose outcome
    // is not known, carry the same number: the back office can tell a
    // payment it already recorded.
    DatabaseService* store = ServiceRegistry::instance().find<DatabaseService>();
    MoneyActRequest request;
    request.kind = QStringLiteral("balance");
    request.orderId = orderId;
    request.amount = QString::number(amount, 'f', 2);
    request.method = QString::number(paymentMethod);
    // A collection under the cashier's own reference is an act of its own.
    if (!reference.isEmpty())
        request.act = MoneyActRecorder::nameOf(request) + QStringLiteral("|ref|") + reference;
    request.makeKey = reference.isEmpty() ? std::function<QString()>(newClientOrderKey)
                                          : std::function<QString()>([reference] { return reference; });
    // A queued collection a flush has replayed since was answered there: the
    // next one of the same amount is a payment of its own.
    if (reference.isEmpty()) {
        MoneyLedger ledger(store);
        if (const std::optional<MoneyActEntry> act = ledger.openAct(MoneyActRecorder::nameOf(request));
            act && act->state == MoneyActState::Queued && !PendingPreOrderUpdateQueue().holdsCollection(act->key))
            ledger.setState(act->key, MoneyActState::Taken);
    }
    ChangeAnswer answer;
    request.send = [this, &answer, orderId, amount, paymentMethod](MoneyActEntry act) -> QCoro::Task<QVariantMap> {
        answer = co_await postChange(orderId, QStringLiteral("/collect-balance"),
            collectionBody(amount, paymentMethod, act.key), true, kCollectTimeoutMs);
        // A 200 is the back office's yes, whatever its body.
        if (answer.how == Answered::Failed && answer.status == 200)
            answer.how = Answered::Taken;
        QVariantMap result { { QStringLiteral("success"), answer.how == Answered::Taken },
            { QStringLiteral("message"), collectMessageOr(answer.body, answer.error) },
            { QStringLiteral("isConnectivityError"), answer.how == Answered::Offline },
            { MoneyAct::kHttpStatus, answer.status } };
        if (answer.how == Answered::Failed)
            result.insert(MoneyAct::kOutcomeUnknown, true);
        co_return result;
    };
    // Offline, it waits in the pre-order queue under its key.
    std::optional<OrderDetails> result;
    QString failure;
    std::optional<QJsonObject> cached;
    request.queue = [&, self](const MoneyActEntry& act) {
        // Gone meanwhile: nothing here can keep it, and the key stays for the retry.
        if (!self)
            return false;
        qWarning().noquote() << kCollectTag
                + QStringLiteral("collectBalance offline — queuing for sync: ") + answer.error;
        try {
            cached = queueOffline(orderId, kCollectAction, collectionBody(amount, paymentMethod, act.key),
                answer.expectedUpdatedAt, QJsonObject());
            return true;
        } catch (const std::exception& e) {
            failure = QString::fromStdString(e.what());
        }
        return false;
    };
    // Taken online: a copy queued by an earlier press must not go again.
    request.unqueue = [](const QString& key) { PendingPreOrderUpdateQueue().dropCollection(key); };
    const MoneyActEnd end = co_await MoneyActRecorder([] { return ServiceRegistry::instance().find<DatabaseService>(); })
                                .record(std::move(request));
    if (!self)
        co_return std::nullopt;
    switch (end.outcome) {
    case MoneyOutcome::Done: {
        const QJsonObject data = answer.body.value(QLatin1String("data")).toObject();
        QString unread;
        result = OrderDetails::fromJson(data, &unread);
        if (result && PreOrderRows::settled(result->balanceDue.value_or(0)))
            printFinalBill(data, paymentMethod); // not waited for
        if (!result) {
            qWarning().noquote() << kCollectTag
                    + QStringLiteral("collectBalance recorded; its order could not be read: ") + unread;
            result = OrderDetails {};
            result->id = orderId;
        }
        // The cashier sees the list as the collection left it.
        co_await fetchPreOrders();
        if (!self)
            co_return result;
        break;
    }
    case MoneyOutcome::Refused:
        if (answer.how == Answered::Conflict)
            co_await showConflict(answer.body);
        else
            showCollectNotice(QStringLiteral("Error"),
                collectMessageOr(answer.body, QStringLiteral("Failed to collect balance")));
        break;
    case MoneyOutcome::Queued:
        if (cached) {
            const QJsonObject shown = applyPendingUpdates(*cached, orderId);
            result = OrderDetails::fromJson(shown, &failure);
            if (result && PreOrderRows::settled(result->balanceDue.value_or(0)))
                printFinalBill(shown, paymentMethod); // not waited for
        }
        break;
    case MoneyOutcome::Unreachable:
    case MoneyOutcome::Unconfirmed:
        if (failure.isEmpty())
            failure = end.message.isEmpty() ? QStringLiteral("no answer") : end.message;
        break;
    }
    if (!failure.isEmpty()) {
        result.reset();
        qWarning().noquote() << kCollectTag + QStringLiteral("collectBalance error: ") + failure;
        // Perhaps taken: a plain "try again" would invite a second collection.
        showCollectNotice(QStringLiteral("Error"),
            end.outcome == MoneyOutcome::Unconfirmed
                ? MoneyAct::kMayHaveBeenRecorded
                : QStringLiteral("Could not collect the balance. Please try again."));
    }
    co_await hideCollectProgress();
    if (self)
        setSaving(false);
    co_return result;
}

// ------------------------------------------------------------ on this terminal

QCoro::Task<bool> PreOrderController::collectBalanceLocal(
    QString localOrderNumber, int paymentMethod, QString reference, double amount)
{
    if (!amountTaken(amount))
        co_return false;
    if (m_isSaving) {
        showCollectNotice(QStringLiteral("Please Wait"),
            QStringLiteral("Another pre-order change is still being saved. Try again when it has finished."));
        co_return false;
    }
    QPointer<LocalOrderService> local = ServiceRegistry::instance().find<LocalOrderService>();
    if (!local) {
        showCollectNotice(QStringLiteral("Error"), QStringLiteral("Offline order service not available"));
        co_return false;
    }
    const auto record = local->getOfflineOrder(localOrderNumber);
    if (!record || !record.value) {
        showCollectNotice(
            QStringLiteral("Not found"), QStringLiteral("This pre-order is no longer on this device."));
        co_return false;
    }
    const OfflineOrder order = *record.value;
    if (order.serverOrderId && order.isSynced()) {
        PendingPreOrderUpdateQueue().resolveLocal(localOrderNumber, *order.serverOrderId);
        const std::optional<OrderDetails> collected
            = co_await collectBalance(*order.serverOrderId, paymentMethod, reference, amount);
        co_return collected.has_value();
    }

    QPointer<PreOrderController> self(this);
    setSaving(true);
    bool recorded = false;
    try {
        PendingPreOrderUpdateQueue queue;
        const QJsonObject payload = QJsonDocument::fromJson(order.orderPayload.toUtf8()).object();
        const double total = JsonRead::real(payload.value(QLatin1String("total"))).value_or(order.totalAmount);
        const double advance = JsonRead::toReal(payload.value(QLatin1String("advance_amount")));
        const double balance = total - advance - queue.queuedCollectTotalForLocal(localOrderNumber);
        // A cent over the balance is taken, as the cashier's rounding.
        if (MoneyRounding::round(amount - balance) > 0.01) {
            showCollectNotice(QStringLiteral("Error"),
                QStringLiteral("Amount is more than the balance due (%1).").arg(PreOrderRows::moneyText(balance)));
        } else if (localCollectionQueued(queue, localOrderNumber, amount, paymentMethod, reference)) {
            emit storeStep(QStringLiteral("after-queue"));
            // The sync engine may have placed the order meanwhile.
            const auto again = local ? local->getOfflineOrder(localOrderNumber)
                                     : BoxResult<std::optional<OfflineOrder>> {};
            if (again && again.value && again.value->serverOrderId && again.value->isSynced()) {
                queue.resolveLocal(localOrderNumber, *again.value->serverOrderId);
                if (ServiceRegistry::instance().find<ApiService>())
                    flushThenReload(this); // not waited for
            }
            setPreOrders(loadOfflinePreOrders());
            if (PreOrderRows::settled(balance - amount) && m_services.localOrderDataForPrint) {
                std::optional<QJsonObject> bill = co_await m_services.localOrderDataForPrint(localOrderNumber);
                if (self && bill) {
                    bill->insert(QStringLiteral("balance_due"), 0);
                    bill->insert(QStringLiteral("payment_status"), 5);
                    printFinalBill(*bill, paymentMethod); // not waited for
                }
            }
            recorded = true;
        } else {
            showCollectNotice(QStringLiteral("Error"),
                QStringLiteral("This payment reference is already recorded for a pre-order."));
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << kCollectTag + QStringLiteral("collectBalanceLocal error: ")
                + QString::fromStdString(e.what());
        showCollectNotice(
            QStringLiteral("Error"), QStringLiteral("Could not record the payment. Please try again."));
        recorded = false;
    }
    if (self)
        setSaving(false);
    co_return recorded;
}

// ------------------------------------------------------------ final bill

QCoro::Task<> PreOrderController::printFinalBill(QJsonObject order, int paymentMethod)
{
    QPointer<PrinterProvider> provider = ServiceRegistry::instance().find<PrinterProvider>();
    if (!provider)
        co_return;
    const QJsonObject bill = PreOrderRows::finalBill(order, paymentMethod);
    try {
        co_await provider->printOrderReceipt(ReceiptFields::enrichForTracking(bill.toVariantMap()), false);
    } catch (const std::exception& e) {
        const QString error = QString::fromStdString(e.what());
        qWarning().noquote() << QStringLiteral("⚠️ Pre-order final bill print failed: ") + error;
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Print Failed"),
            QStringLiteral("Balance was collected, but the final bill did not print: ")
                + printErrorText(error),
            kLongNoticeMs);
    }
}
