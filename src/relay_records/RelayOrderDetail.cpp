/*
 * Answers questions about one full order by looking them up in the raw map it holds. Nothing is
 * parsed ahead or cached, and a value of the wrong kind shows up only in the getter that asks for
 * it. Several getters know more than one place for a value, and their order of preference is part
 * of the result: mostly the order's own key first, then a nested object such as "user" or
 * "branch".
 */
#include "RelayOrderDetail.h"

#include "RelayRead.h"

namespace {
// None means there is no object here, which callers can tell from an empty one.
std::optional<QVariantMap> relayDetailMap(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// Keeps "not given" as none, where RelayRead::text would give an empty text.
std::optional<QString> relayDetailOptionalText(const QVariantMap& map, const QString& key)
{
    if (!RelayRead::present(map, key))
        return std::nullopt;
    return map.value(key).toString();
}

// Strict on purpose of kind: a number or a text such as "true" counts as false, as does a missing
// key.
bool relayDetailTrue(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}
}

qint64 RelayOrderDetail::id() const
{
    return RelayRead::number(m_order.value(QStringLiteral("id"))).value_or(0);
}

qint64 RelayOrderDetail::status() const
{
    return RelayRead::number(m_order.value(QStringLiteral("status"))).value_or(0);
}

std::optional<QDateTime> RelayOrderDetail::placedAt() const
{
    // The first key present decides. If its value is no readable date the result is none, and the
    // later keys are not tried.
    for (const char* key : { "placed_at", "created_at", "order_datetime" }) {
        if (RelayRead::present(m_order, QLatin1String(key)))
            return RelayRead::dateTime(m_order.value(QLatin1String(key)));
    }
    return std::nullopt;
}

std::optional<qint64> RelayOrderDetail::source() const
{
    return RelayRead::number(m_order.value(QStringLiteral("source")));
}

QString RelayOrderDetail::sourceText() const
{
    return RelayRead::text(m_order.value(QStringLiteral("source_text")));
}

QString RelayOrderDetail::orderSerialNo() const
{
    return RelayRead::text(m_order.value(QStringLiteral("order_serial_no")));
}

QString RelayOrderDetail::collectionCode() const
{
    return RelayRead::text(m_order.value(QStringLiteral("collection_code")));
}

// Hands back the value in the kind it was sent, number or text, so a caller must convert it; the
// fallback is the text "0.00".
QVariant RelayOrderDetail::total() const
{
    if (RelayRead::present(m_order, QStringLiteral("total")))
        return m_order.value(QStringLiteral("total"));
    if (RelayRead::present(m_order, QStringLiteral("total_currency_price")))
        return m_order.value(QStringLiteral("total_currency_price"));
    return QStringLiteral("0.00");
}

QString RelayOrderDetail::totalDisplay() const
{
    // The rounded price goes first. With "105" rounded and "104.60" exact the display is "105";
    // without the rounded one it is "104.60".
    for (const char* key : { "rounded_total_currency_price", "total_currency_price" }) {
        if (RelayRead::present(m_order, QLatin1String(key)))
            return RelayRead::text(m_order.value(QLatin1String(key)));
    }
    // Reached only when neither price key is present, so this is the plain "total" or "0.00".
    return total().toString();
}

std::optional<QVariantMap> RelayOrderDetail::customer() const
{
    return relayDetailMap(m_order.value(QStringLiteral("user")));
}

QString RelayOrderDetail::customerName() const
{
    if (RelayRead::present(m_order, QStringLiteral("customer_name")))
        return RelayRead::text(m_order.value(QStringLiteral("customer_name")));
    // With no "user" object the lookup runs on an empty map and ends as an empty text, so no
    // separate check is needed.
    return RelayRead::text(customer().value_or(QVariantMap()).value(QStringLiteral("name")));
}

QString RelayOrderDetail::customerPhone() const
{
    if (RelayRead::present(m_order, QStringLiteral("customer_phone")))
        return RelayRead::text(m_order.value(QStringLiteral("customer_phone")));
    return RelayRead::text(customer().value_or(QVariantMap()).value(QStringLiteral("phone")));
}

std::optional<QVariantMap> RelayOrderDetail::orderAddress() const
{
    return relayDetailMap(m_order.value(QStringLiteral("order_address")));
}

// Trimmed, unlike customerName(), so a name of spaces only comes back empty.
QString RelayOrderDetail::recipientName() const
{
    return RelayRead::text(orderAddress().value_or(QVariantMap()).value(QStringLiteral("recipient_name")))
        .trimmed();
}

QString RelayOrderDetail::recipientPhone() const
{
    return RelayRead::text(orderAddress().value_or(QVariantMap()).value(QStringLiteral("phone"))).trimmed();
}

QVariantList RelayOrderDetail::items() const
{
    // Once "items" is present it is used even if it is not a list, which gives no lines;
    // "order_items" serves only when it is absent or null.
    if (RelayRead::present(m_order, QStringLiteral("items")))
        return RelayRead::maps(m_order.value(QStringLiteral("items")));
    return RelayRead::maps(m_order.value(QStringLiteral("order_items")));
}

QVariantList RelayOrderDetail::taxBreakdown() const
{
    return RelayRead::maps(m_order.value(QStringLiteral("tax_breakdown")));
}

std::optional<QString> RelayOrderDetail::businessLicenseNumber() const
{
    return relayDetailOptionalText(m_order, QStringLiteral("business_license_number"));
}

std::optional<QString> RelayOrderDetail::gstNumber() const
{
    return relayDetailOptionalText(m_order, QStringLiteral("gst_number"));
}

std::optional<QString> RelayOrderDetail::foodLicenseNumber() const
{
    return relayDetailOptionalText(m_order, QStringLiteral("food_license_number"));
}

std::optional<QVariantMap> RelayOrderDetail::branch() const
{
    return relayDetailMap(m_order.value(QStringLiteral("branch")));
}

QString RelayOrderDetail::branchName() const
{
    // The order's own name for the branch has priority over the nested object's.
    if (RelayRead::present(m_order, QStringLiteral("branch_name")))
        return RelayRead::text(m_order.value(QStringLiteral("branch_name")));
    return RelayRead::text(branch().value_or(QVariantMap()).value(QStringLiteral("name")));
}

qint64 RelayOrderDetail::branchId() const
{
    // Here the fallback depends on reading a number, not on presence: a "branch_id" that is text
    // is passed over for the nested branch's id, and 0 is the result when neither is a number.
    if (const auto id = RelayRead::number(m_order.value(QStringLiteral("branch_id"))))
        return *id;
    return RelayRead::number(branch().value_or(QVariantMap()).value(QStringLiteral("id"))).value_or(0);
}

std::optional<qint64> RelayOrderDetail::orderType() const
{
    return RelayRead::number(m_order.value(QStringLiteral("order_type")));
}

bool RelayOrderDetail::canBookDelivery() const
{
    return relayDetailTrue(m_order, QStringLiteral("can_book_delivery"));
}

bool RelayOrderDetail::requiresManualAccept() const
{
    // A missing flag reads as false here, while RelayOrder takes true as its default.
    return relayDetailTrue(m_order, QStringLiteral("requires_manual_accept"));
}

// None when the order has no shipment object.
std::optional<ShipmentInfo> RelayOrderDetail::shipment() const
{
    return ShipmentInfo::tryParse(m_order.value(QStringLiteral("shipment")));
}
