#pragma once

#include "Order.h"
#include "OrderDetails.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

struct OfflineOrder;

// The orders the terminal holds itself, as list rows and as full orders for
// the order page when the back office cannot be reached.
namespace OfflineOrderRows {

// "Pending Sync", "Syncing…", "Sync Failed", or the sync status itself.
QString statusText(const QString& syncStatus);
// 20, 10, 5 for "dine_in", "takeaway", "delivery"; nothing otherwise.
std::optional<qint64> orderTypeCode(const QString& orderType);
// -1 for a failed sync, 0 otherwise.
qint64 localStatus(const OfflineOrder& order);
// The payload's "is_pre_order" is the boolean true.
bool isPreOrderPayload(const OfflineOrder& order);

// The list row: what the payload gives, up to the first unreadable value.
Order toOrder(const OfflineOrder& order);
// The list row of an order the back office does not have yet; nothing for a
// synced order or a pre-order.
std::optional<Order> unsyncedRow(const OfflineOrder& order);

// Finds a cached customer by the payload's "customer_id".
using CustomerLookup = std::function<std::optional<QJsonObject>(const QJsonValue& customerId)>;
// The full order rebuilt from the payload, or nothing when it does not read.
std::optional<OrderDetails> toOrderDetails(const OfflineOrder& order, const CustomerLookup& customers);
// The full order of a list row: no lines, the row's own texts.
std::optional<OrderDetails> rowToOrderDetails(const Order& row);

// One line of the full order from a payload item; throws JsonKindError on
// a value of the wrong kind.
QJsonObject payloadItemToOrderItem(const QJsonObject& item);
// Money text with two decimals; a text that does not read comes back as it was.
std::optional<QString> twoDecimals(const QJsonValue& value);

} // namespace OfflineOrderRows
