/*
 * Sends a payment update to the back office and turns an unanswered one into a queued payment. A
 * successful update goes on to drop queued copies with the same transaction number and, for a
 * dine-in order, to update the order's status and reload the sections. The client, store, queue
 * and reload are reached through callbacks in OrderActionPeers, each tested before it is called;
 * the peers pointer itself must not be null.
 */
#include "OrderPaymentRecorder.h"

#include "ApiService.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "MoneyAct.h"
#include "OrderStates.h"
#include "OrdersController.h"
#include "QueuedPayments.h"

#include <QDebug>

OrderPaymentRecorder::OrderPaymentRecorder(OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers)
    : m_orders(orders)
    , m_peers(std::move(peers))
{
}

QCoro::Task<QVariantMap> OrderPaymentRecorder::record(
    QString amountText, qint64 orderId, QString method, QString transactionNo, QJsonArray payments, bool waiting)
{
    // The peers are copied and the dine-in question is settled before the first co_await. No
    // member is read after that, so the recorder may be gone and the selection may have moved on.
    const std::shared_ptr<const OrderActionPeers> peers = m_peers;
    const bool dineIn = m_orders && m_orders->selectedOrder()
        && m_orders->selectedOrder()->orderType == OrderTypeCode::DineIn;
    ApiService* api = peers->api ? peers->api() : nullptr;
    // Stands as the result when there is no client, and then takes the same failure branch as a
    // failed call.
    QVariantMap result { { QStringLiteral("success"), false },
        { QStringLiteral("message"), QStringLiteral("The back-office client is not available") } };
    if (api) {
        auto updating = api->updatePaymentStatus(
            amountText, { orderId }, method, QStringLiteral("success"), transactionNo, payments);
        result = co_await std::move(updating);
    }
    if (!result.value(QStringLiteral("success")).toBool()) {
        // Only a call that got no answer is queued: a refusal, whatever words
        // its message holds, was seen by the back office.
        if (MoneyAct::outcomeOf(result) != MoneyOutcome::Unreachable
            || (!waiting && !queue(*peers, amountText, orderId, method, transactionNo, payments)))
            co_return result;
        // Queued for the sync engine, once: the order stays open until it is sent.
        co_return QVariantMap { { QStringLiteral("success"), true },
            { QStringLiteral("message"), QStringLiteral("Payment queued (offline)") }, { MoneyAct::kQueued, true } };
    }
    // Taken: a queued copy of the same act would pay the order twice.
    if (const int dropped = QueuedPayments::drop(peers->store ? peers->store() : nullptr, transactionNo))
        qInfo().noquote() << QStringLiteral("[OrderDetails] Payment %1 recorded online; %2 queued copy dropped")
                                 .arg(transactionNo)
                                 .arg(dropped);
    if (dineIn) {
        // The client is looked up again, so no raw pointer from before the wait is used.
        api = peers->api ? peers->api() : nullptr;
        if (api) {
            auto closing = api->updateOrderStatus(orderId, 13);
            const QVariantMap closed = co_await std::move(closing);
            // A failed status update is logged and no more: the payment has been taken, so the
            // result still reports success.
            if (!closed.value(QStringLiteral("success")).toBool())
                qWarning().noquote() << QStringLiteral("[OrderDetails] Payment recorded but failed to close order %1: %2")
                                            .arg(orderId)
                                            .arg(closed.value(QStringLiteral("message")).toString());
        }
        if (peers->reloadSections) {
            auto reloading = peers->reloadSections();
            co_await std::move(reloading);
        }
    }
    co_return result;
}

bool OrderPaymentRecorder::queue(const OrderActionPeers& peers, const QString& amountText, qint64 orderId,
    const QString& method, const QString& transactionNo, const QJsonArray& payments)
{
    // Without the callback nothing can be kept, and record then returns the failure.
    if (!peers.queuePaymentUpdate)
        return false;
    return peers.queuePaymentUpdate(MoneyAct::queuedPaymentUpdate(orderId, amountText, method, transactionNo, payments));
}
