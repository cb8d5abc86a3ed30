#pragma once

#include "OrderDetailsRecords.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// The orders-list answer: its rows as the back office sends them, the page
// block and the per-tab counts. The orders list reads the rows into its own
// order records.
struct OrderListResponse {
    QList<QJsonObject> rows; // "data"
    orderdetails::Meta meta; // 1, 1 and 0 when absent
    std::optional<QJsonObject> counts;

    // Throws JsonKindError when "data" is not a list of maps, or "meta" or
    // "counts" is not a map.
    static OrderListResponse read(const QJsonObject& answer);
    static std::optional<OrderListResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};
