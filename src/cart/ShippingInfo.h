#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One delivery speed of a fee quote; present only with a numeric "rate".
struct DeliverySpeedQuote {
    double rate = 0;
    int estimatedDays = 0;
    std::optional<QString> etd;

    static std::optional<DeliverySpeedQuote> fromJson(const QJsonValue& json);
    // "1 day", "3 days", "By <etd>" or "Delivery time n/a".
    QString deliveryLabel() const;
};

// The shipping data of a delivery fee quote.
struct ShippingInfo {
    QString provider = QStringLiteral("unknown");
    std::optional<double> rate;
    bool serviceable = false;
    std::optional<QString> message;
    QString deliveryClassification = QStringLiteral("normal");
    std::optional<double> totalWeightKg;
    std::optional<DeliverySpeedQuote> air;
    std::optional<DeliverySpeedQuote> surface;
    std::optional<QString> selectedSpeed;

    static ShippingInfo fromJson(const QJsonObject& json);
};
