#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The answer of lines added to a running order, or of a changed draft. Only
// the id and serial number are kept; every other key is tested for its kind.
struct OrderResponse {
    qint64 id = 0;
    QString orderSerialNo;

    // The full reading of an order answer; throws JsonKindError.
    static OrderResponse read(const QJsonObject& data);
    static std::optional<OrderResponse> fromJson(const QJsonObject& data, QString* error = nullptr);

    // The stricter reading of a draft update: true whole numbers only, "id"
    // required; throws JsonKindError.
    static OrderResponse readDraftUpdate(const QJsonObject& data);
    static std::optional<OrderResponse> fromDraftUpdateJson(
        const QJsonObject& data, QString* error = nullptr);

    // Nothing gives 0; a whole number, or text holding one, gives itself;
    // anything else 0.
    static qint64 _parseIntValue(const QJsonValue& value);
};
