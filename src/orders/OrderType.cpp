/*
 * Maps order types to their code and texts through one table: fromValue() searches it by code, the
 * other methods index it by enum value.
 */
#include "OrderType.h"

#include <array>

namespace {
struct Entry {
    OrderType::Value value;
    int code;
    const char* serviceKey;
    const char* name;
};
constexpr std::array<Entry, 4> kTypes { {
    { OrderType::delivery, 5, "DELIVERY", "delivery" },
    { OrderType::takeaway, 10, "TAKEAWAY", "takeaway" },
    { OrderType::pos, 15, "POS", "pos" },
    { OrderType::diningTable, 20, "DINEIN", "diningTable" },
} };

const Entry& entry(OrderType::Value value)
{
    // The value is the row index, so kTypes must follow the enum's numeric order.
    return kTypes[size_t(value)];
}
} // namespace

OrderType OrderType::fromValue(qint64 code)
{
    for (const Entry& e : kTypes) {
        if (e.code == code)
            return e.value;
    }
    // An unlisted code, such as 7, becomes takeaway.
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
