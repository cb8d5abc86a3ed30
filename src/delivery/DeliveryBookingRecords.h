#pragma once

#include "Order.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The courier aggregator's booking records: the air and surface offers of a
// parcel, the state of one order row and of the weight confirmation modal.
// Plain values, replaced as a whole on every change.

// One delivery speed as the rates answer offers it.
struct SpeedOption {
    double rate = 0;
    qint64 courierId = 0;
    QString courierName;
    qint64 estimatedDays = 0;
    std::optional<QString> etd;
    double customerFee = 0; // what the customer pays for this speed

    // None for anything but a map, or a map without "rate" or
    // "courier_id"; throws JsonKindError when a number arrives as text.
    static std::optional<SpeedOption> fromJson(const QJsonValue& value);
    // "1 day", "3 days", "By <etd>" or "Delivery time n/a".
    QString deliveryLabel() const;
};

// The chosen speed differs from the one the customer paid for.
struct SpeedChange {
    QString customerSpeed;
    QString speed;
    double paidFee = 0;
    double newFee = 0;
    double difference = 0; // newFee - paidFee, to the cent

    static QString nameOf(const QString& speed); // "Air" or "Surface"
    // The sentence staff read to the customer, amounts in rupees.
    QString message() const;
};

// The aggregator state of one order row.
struct DeliveryBookingRowState {
    bool loading = false;
    std::optional<double> rate;
    std::optional<qint64> courierId;
    std::optional<QString> courierName;
    std::optional<double> weightKg;
    std::optional<qint64> branchId;
    std::optional<QString> postcode;
    bool confirming = false;
    bool cancelling = false;
    std::optional<QString> error;
    std::optional<SpeedOption> airOption;
    std::optional<SpeedOption> surfaceOption;
    std::optional<QString> customerSpeed;
    std::optional<double> paidDeliveryCharge;
};

// The weight confirmation modal; the default value is the closed state.
struct WeightConfirmState {
    bool open = false;
    std::optional<Order> order;
    QString deliveryType = QStringLiteral("normal");
    double weightKg = 1.0;
    std::optional<double> rate;
    std::optional<qint64> courierId;
    std::optional<QString> courierName;
    bool checking = false;
    bool booking = false;
    std::optional<QString> error;
    std::optional<SpeedOption> airOption;
    std::optional<SpeedOption> surfaceOption;
    std::optional<QString> speed;
    std::optional<QString> customerSpeed;
    std::optional<double> paidDeliveryCharge;

    const std::optional<SpeedOption>& optionFor(const QString& speed) const
    {
        return speed == QLatin1String("air") ? airOption : surfaceOption;
    }
    // Set when the customer's speed and the chosen one are both known and
    // differ, and the chosen one is offered.
    std::optional<SpeedChange> speedChange() const;
    // The speed the modal picks by itself: the customer's air when offered,
    // else surface, else air; none without options.
    std::optional<QString> defaultSpeed() const;
};
