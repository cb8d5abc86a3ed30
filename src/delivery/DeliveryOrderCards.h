#pragma once

#include "DeliveryBookingRecords.h"
#include "Order.h"

#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What one delivery order card shows, worked out from the order, the
// desk's mode and the company settings; the screen only draws it.
struct DeliveryCardContext {
    bool shiprocketMode = true;
    bool courierBooking = false;
    std::optional<QString> courierProvider;
    const DeliveryBookingRowState* row = nullptr; // the order's aggregator row, if any
    bool busy = false; // a partner call for the order runs
};

namespace DeliveryOrderCards {
QVariantMap card(const Order& order, const DeliveryCardContext& context);

// {label, spinner, enabled, danger, action: "book"|"cancel"|""}
QVariantMap bookingButton(bool booked, const DeliveryBookingRowState* row);
// {text, color, background}
QVariantMap statusChip(const Order& order, const DeliveryCardContext& context);
QVariantMap courierDeliveryBadge(const Order& order, bool courierBooking);
QVariantMap deliveryPartnerBadge(const Order& order, const QString& fallback);
// [{label, action, enabled, danger}]
QVariantList partnerActions(const Order& order, const DeliveryCardContext& context);
}
