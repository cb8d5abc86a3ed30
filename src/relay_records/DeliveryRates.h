/*
 * Holds the courier rates of a relayed order: two groups, each with a list of offers and at most
 * one air and one surface offer. Optionals keep "not given" apart from zero.
 */
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One courier offer of a relayed order.
struct CourierOption {
    std::optional<qint64> courierId;
    QString courierName = QStringLiteral("Courier");
    std::optional<double> rate;
    QString estimatedDays;
    QString group;
    std::optional<QString> mode;
    // Takes the value of the rate when the answer gives no readable fee.
    std::optional<double> customerFee;

    static CourierOption fromJson(
        const QVariantMap& map, const QString& group, std::optional<QString> mode = std::nullopt);
    QString deliveryLabel() const;
};

struct RateGroup {
    QString group;
    QString reason;
    QList<CourierOption> couriers;
    // Kept apart from the couriers list, so hasAnyCourier() does not count it.
    std::optional<CourierOption> air;
    std::optional<CourierOption> surface;

    static RateGroup fromJson(const QVariant& value, const QString& group);
};

// The courier rates of one relayed order, read from the whole answer.
struct DeliveryRates {
    RateGroup normal;
    RateGroup hyperlocal;
    QString currencySymbol;
    std::optional<QString> customerSpeed;
    std::optional<double> paidDeliveryCharge;

    static DeliveryRates fromJson(const QVariantMap& envelope);
    bool hasAnyCourier() const { return !normal.couriers.isEmpty() || !hyperlocal.couriers.isEmpty(); }
};
