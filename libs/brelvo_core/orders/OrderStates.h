#pragma once

// The back office's order status, payment status and order type codes by
// name, with the numbers they travel as. Compare a stored code with a name:
// `order.status == OrderStatus::Draft`, also for an optional code (an absent
// one equals no name).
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

enum class PaymentStatus : int {
    Paid = 5,
    Unpaid = 10,
    Partial = 20,
};

enum class OrderTypeCode : int {
    Delivery = 5,
    Takeaway = 10,
    Pos = 15,
    DineIn = 20,
};

// moc (Qt 6.4) cannot read concepts; the headers it reads need only the names.
#ifndef Q_MOC_RUN
#include <concepts>

template <typename E>
concept OrderStateCode
    = std::same_as<E, OrderStatus> || std::same_as<E, PaymentStatus> || std::same_as<E, OrderTypeCode>;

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
#endif
