#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The answer of a new order (dine-in, counter, takeaway or delivery).
struct DiningOrderResponse {
    QString orderSerialNo;
    std::optional<qint64> id; // "id", else "order_id"
    std::optional<QString> message;
    QJsonObject responseData; // the whole "data" map; the order details on a merge
    // True only when a dine-in order's lines went into the table's running order.
    bool isExistingOrder = false;

    // Throws JsonKindError on a value of the wrong kind.
    static DiningOrderResponse read(const QJsonObject& data);
    static std::optional<DiningOrderResponse> fromJson(
        const QJsonObject& data, QString* error = nullptr);
    QJsonObject toJson() const;
};
