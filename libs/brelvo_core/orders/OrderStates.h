#pragma once

#include <QObject>
#include <QString>

// The back office's codes by name (order status, payment status, payment
// method, order type, order source, entity status, item type, unit type), with
// the numbers they travel as. Compare a stored code with a name:
// `order.status == OrderStatus::Draft`, also for an optional code (an absent
// one equals no name) and for a code kept as its text (`product.status ==
// EntityStatus::Active`). QML reads the same names (OrderStates.OrderStatus.Pending).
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

// How an order was paid ("payment_method" as a number).
enum class PaymentMethodCode : int {
    Cash = 1,
    Card = 2,
    Online = 3, // UPI, mobile banking
    Other = 4,
    CashOnDelivery = 5,
};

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

// An entity's status (an employee, a customer, an item and its choices).
enum class EntityStatus : int {
    Active = 5,
    Inactive = 10,
};
Q_ENUM_NS(EntityStatus)

// An item's food type ("item_type").
enum class ItemType : int {
    Veg = 5,
    NonVeg = 10,
};
Q_ENUM_NS(ItemType)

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
using OrderStates::ItemType;
using OrderStates::OrderSourceCode;
using OrderStates::OrderStatus;
using OrderStates::OrderTypeCode;
using OrderStates::PaymentMethodCode;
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
    || std::same_as<E, UnitType> || std::same_as<E, PaymentMethodCode> || std::same_as<E, ItemType>;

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

// A code kept as its text ("5"): equal only to the number's own text.
template <OrderStateCode E>
bool operator==(const QString& code, E state)
{
    return code == QString::number(static_cast<int>(state));
}
} // namespace OrderStates

using OrderStates::wire;
#endif
