#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// What already went to the kitchen for one product of the cart.
struct KOTTracking {
    QString kotNumber;
    double firedQuantity = 0;
    QDateTime firedAt; // local time

    QJsonObject toJson() const;
    // None, with the reason, when "firedQuantity" is not a number or
    // "firedAt" is not an ISO-8601 date-time.
    static std::optional<KOTTracking> fromJson(const QJsonObject& json, QString* error = nullptr);
};
