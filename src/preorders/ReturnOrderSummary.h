#pragma once

#include "ReturnOrderItem.h"

#include <QList>

// The bill a return lookup found: its id (sent back as "order_id"), its
// number and its lines in the bill's order.
struct ReturnOrderSummary {
    qint64 id = 0;
    QString orderSerialNo;
    QList<ReturnOrderItem> items;

    // The lookup answer's data object ({"order", "items"}); none, with the
    // reason, when a member is missing or of another kind ("payment_method"
    // may be null or absent).
    static std::optional<ReturnOrderSummary> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
