/*
 * Maps order types to their codes, service keys and names through one constant table, searched by
 * code in fromValue and indexed by enum value elsewhere.
 */
#include "OrderType.h"

#include "OrderStates.h"

#include <array>

namespace {
struct Entry {
    OrderType::Value value;
    int code;
    const char* serviceKey;
    const char* name;
};
// The rows must follow the order of OrderType::Value, since entry() uses the enum value as the
// index: pos is 2 and so reads the third row.
constexpr std::array<Entry, 4> kTypes { {
    { OrderType::delivery, wire(OrderTypeCode::Delivery), "DELIVERY", "delivery" },
    { OrderType::takeaway, wire(OrderTypeCode::Takeaway), "TAKEAWAY", "takeaway" },
    { OrderType::pos, wire(OrderTypeCode::Pos), "POS", "pos" },
    { OrderType::diningTable, wire(OrderTypeCode::DineIn), "DINEIN", "diningTable" },
} };

const Entry& entry(OrderType::Value value)
{
    return kTypes[size_t(value)];
}
} // namespace

OrderType OrderType::fromValue(qint64 code)
{
    for (const Entry& e : kTypes) {
        if (e.code == code)
            return e.value;
    }
    return takeaway;
}

int OrderType::code() const
{
    return entry(m_value).code;
}

QString OrderType::serviceKey() const
{
    return QString::fromLatin1(entry(m_value).serviceKey);
}

QString OrderType::toString() const
{
    return QStringLiteral("OrderType.") + QString::fromLatin1(entry(m_value).name);
}
