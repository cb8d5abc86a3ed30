/*
 * Sends an order's new status to the back office and carries the answer into what the device
 * holds. On success the matching row is replaced and the list filtered again, then the local stock
 * is corrected for orders that were canceled, rejected or returned, and last a stock sync is
 * started. A refused change leaves rows and stock alone and hands its message to the caller. The
 * request is the one wait, so the controller is tested once, right after it.
 */
#include "DatabaseService.h"
#include "JsonKinds.h"
#include "OrderStates.h"
#include "OrderStatusTransitions.h"
#include "OrdersController.h"
#include "ServiceRegistry.h"
#include "SyncService.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

QCoro::Task<OrdersController::StatusChange> OrdersController::updateOrderStatus(
    qint64 orderId, QString reason, int newStatus)
{
    QPointer<OrdersController> self(this);
    qInfo().noquote() << QStringLiteral("🔄 Updating order status...");
    qInfo().noquote() << QStringLiteral("   Order ID: %1").arg(orderId);
    qInfo().noquote() << QStringLiteral("   New Status: %1").arg(newStatus);
    if (!reason.isEmpty())
        qInfo().noquote() << QStringLiteral("   Reason: %1").arg(reason);
    setLoading(true, m_isPageLoading);

    auto request = m_api.updateOrderStatus(orderId, newStatus, reason);
    const QVariantMap answer = co_await std::move(request);
    if (!self)
        co_return StatusChange { false, QStringLiteral("closed") };
    if (!answer.value(QStringLiteral("success")).toBool()) {
        const QString message
            = answer.value(QStringLiteral("message"), QStringLiteral("Failed to update order status")).toString();
        qWarning().noquote() << QStringLiteral("❌ Error updating order status: Exception: %1").arg(message);
        setLoading(false, m_isPageLoading);
        co_return StatusChange { false, message };
    }

    qInfo().noquote() << QStringLiteral("✅ Order status updated successfully");
    const QVariant data = answer.value(QStringLiteral("data"));
    const QJsonObject dataObject = QJsonObject::fromVariantMap(data.toMap());
    // Any other kind would convert to an empty map, and the row would be read from an empty
    // object.
    if (data.typeId() == QMetaType::QVariantMap) {
        for (Order& row : m_allOrders) {
            // The row's id is optional, and a row without one never equals orderId, so orders not
            // yet synced are passed over.
            if (row.id != orderId)
                continue;
            try {
                row = Order::fromJson(dataObject);
                qInfo().noquote() << QStringLiteral("📦 Updated order in allOrders list");
            } catch (const JsonKindError& e) {
                // The change is made; the row stays as it was until the next load.
                qWarning().noquote() << QStringLiteral("[OrdersController] changed order did not read: %1").arg(e.text());
            }
            break;
        }
    }
    applyClientSideFilters();
    // Runs before the sync starts, so the pulled figures land on top of this correction. The other
    // way round, the quantities could be added to figures that already include them.
    applyLocalStockAdjustmentForStatus(newStatus, data);
    if (auto* sync = ServiceRegistry::instance().find<SyncService>())
        sync->syncItemStocks(); // not waited for: the pulled figures replace ours
    qInfo().noquote() << QStringLiteral("✅ Order status update complete");
    setLoading(false, m_isPageLoading);
    co_return StatusChange { true, QString() };
}

// Gives the quantities back to the local stock. It works from the lines in the back office's
// answer, so an answer without an order_items list changes nothing.
void OrdersController::applyLocalStockAdjustmentForStatus(int newStatus, const QVariant& data)
{
    if (newStatus != OrderStatus::Canceled && newStatus != OrderStatus::Rejected && newStatus != OrderStatus::Returned)
        return;
    if (data.typeId() != QMetaType::QVariantMap)
        return;
    auto* db = ServiceRegistry::instance().find<DatabaseService>();
    if (!db)
        return;
    const QVariant items = data.toMap().value(QStringLiteral("order_items"));
    if (items.typeId() != QMetaType::QVariantList)
        return;
    // Numbers only: a text here is not a count the back office gave.
    const auto numberOf = [](const QVariant& value) {
        const int type = value.typeId();
        return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int ? value.toDouble() : 0.0;
    };
    for (const QVariant& entry : items.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap line = entry.toMap();
        // Anything but a number, a missing value included, becomes 0 and the line is skipped
        // below. An item_id of 12 with quantity 2 gives back 2 of item 12, while a quantity sent
        // as the text "2" gives back nothing.
        const qint64 itemId = qint64(numberOf(line.value(QStringLiteral("item_id"))));
        const double quantity = numberOf(line.value(QStringLiteral("quantity")));
        if (itemId > 0 && quantity > 0)
            db->revertItemStockLocal(itemId, quantity);
    }
}
