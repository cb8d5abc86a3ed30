#pragma once

#include <QString>

// The order types by their back-office code, with the service key the cart's
// order-type selection knows each by.
class OrderType {
public:
    enum Value { delivery, takeaway, pos, diningTable };

    constexpr OrderType(Value value = takeaway)
        : m_value(value)
    {
    }

    // The type of a code; a code no type carries is a takeaway.
    static OrderType fromValue(qint64 code);

    Value value() const { return m_value; }
    int code() const;
    QString serviceKey() const; // "DELIVERY", "TAKEAWAY", "POS", "DINEIN"
    QString toString() const; // "OrderType." and the value's name

    bool operator==(const OrderType&) const = default;

private:
    Value m_value;
};
