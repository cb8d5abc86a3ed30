#pragma once

#include <QObject>

// The back office's codes by name (order status, payment status, order type,
// order source, entity status, unit type), with the numbers they travel as. Compare a stored code with a name:
// `order.status == OrderStatus::Draft`, also for an optional code (an absent
// one equals no name). QML reads the same names (OrderStates.OrderStatus.Pending).
namespace OrderStates {
Q_NAMESPACE

enum class OrderStatus : int {
    Pending = 1,
    Accept = 4,
    Processing = 7,
    OutForDelivery = 10,
    Delivered = 13,
    Canceled = 16,
    Rejected = 19,
    Returned = 22,
    Prepared = 25,
    OutOfStock = 28,
    Ready = 31,
    Draft = 34,
    RiderAssigned = 37,
    PreOrder = 40,
};
Q_ENUM_NS(OrderStatus)

enum class PaymentStatus : int {
    Paid = 5,
    Unpaid = 10,
    Refunded = 15,
    Partial = 20,
};
Q_ENUM_NS(PaymentStatus)

enum class OrderTypeCode : int {
    Delivery = 5,
    Takeaway = 10,
    Pos = 15,
    DineIn = 20,
};
Q_ENUM_NS(OrderTypeCode)

// The order feed's own order types, which a feed's KOT message carries in
// place of the back office's codes.
enum class FeedOrderType : int {
    DineIn = 1,
    Takeaway = 2,
    Delivery = 3,
    DriveThru = 4,
};

// Where an order was placed (an order's "source").
enum class OrderSourceCode : int {
    Website = 5,
    MobileApp = 10,
    Terminal = 15,
    Kiosk = 20,
    CaptainApp = 25,
    QrMenu = 30,
    DeliveryPlatform = 35,
    AiAgent = 40,
    DeliveryPlatformIntegration = 45,
    HubRise = 46,
    ManualEntry = 50,
};

// An entity's status (an employee, a customer).
enum class EntityStatus : int {
    Active = 5,
    Inactive = 10,
};

// How an item is sold: by the piece, by weight or by volume. Weight and
// volume items are both sold by measure; a volume item is weighed only
// with a volume unit.
enum class UnitType : int {
    Piece = 1,
    Weight = 2,
    Volume = 3,
};
} // namespace OrderStates

using OrderStates::EntityStatus;
using OrderStates::FeedOrderType;
using OrderStates::OrderSourceCode;
using OrderStates::OrderStatus;
using OrderStates::OrderTypeCode;
using OrderStates::PaymentStatus;
using OrderStates::UnitType;

// moc (Qt 6.4) cannot read concepts; the headers it reads need only the names.
#ifndef Q_MOC_RUN
#include <concepts>

// In the enums' namespace, so that a comparison made inside another
// namespace (std::optional's) finds them by argument.
namespace OrderStates {
template <typename E>
concept OrderStateCode
    = std::same_as<E, OrderStatus> || std::same_as<E, PaymentStatus> || std::same_as<E, OrderTypeCode>
    || std::same_as<E, FeedOrderType> || std::same_as<E, OrderSourceCode> || std::same_as<E, EntityStatus>
    || std::same_as<E, UnitType>;

// The code's number on the wire.
template <OrderStateCode E>
constexpr int wire(E state)
{
    return static_cast<int>(state);
}

template <OrderStateCode E, std::integral N>
constexpr bool operator==(N code, E state)
{
    return code == static_cast<int>(state);
}
} // namespace OrderStates

using OrderStates::wire;
#endif
