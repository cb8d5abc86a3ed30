#pragma once

#include "RelayOrder.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

// What a followed brand's topic carries, read before the relay acts on it.
namespace RelayFeedMessage {
// The payload as a JSON object; none (logged) when it is not one.
std::optional<QVariantMap> read(const QString& text);
// A "new_order"'s order, with the brand as its branch and the lines'
// count when the order does not say; none without an order or its id.
std::optional<RelayOrder> newOrder(qint64 brandId, const QVariantMap& message);
// An "order_update"'s order id and new status; none (logged when they are
// no numbers) without both.
std::optional<std::pair<qint64, qint64>> statusUpdate(const QVariantMap& message);
}
