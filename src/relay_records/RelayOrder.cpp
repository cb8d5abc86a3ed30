/*
 * Builds an order of the relay feed from a variant map and derives the texts shown for it. Reading
 * is tolerant: a field that is missing or of another kind keeps a default or stays none, and the
 * order is still returned. A caller that needs a real order therefore checks the id, which is 0
 * when none was read.
 */
#include "RelayOrder.h"

#include "Clock.h"
#include "OrderStates.h"
#include "RelayRead.h"
#include "ScheduledLabel.h"

#include <QLocale>

namespace {
// Blank text counts as not given, so a value of spaces only gives none.
std::optional<QString> relayTrimmedText(const QVariantMap& map, const QString& key)
{
    const QString t = RelayRead::text(map.value(key)).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The choice is made on presence alone. If the first key holds a value that later fails to parse,
// the second is not tried.
QVariant relayFirstPresent(const QVariantMap& map, const char* first, const char* second)
{
    const QVariant a = map.value(QLatin1String(first));
    return RelayRead::present(map, QLatin1String(first)) ? a : map.value(QLatin1String(second));
}
}

RelayOrder RelayOrder::fromJson(const QVariantMap& m)
{
    RelayOrder o;
    o.id = RelayRead::number(m.value(QStringLiteral("id"))).value_or(0);
    o.orderSerialNo = RelayRead::text(m.value(QStringLiteral("order_serial_no")));
    o.collectionCode = RelayRead::text(m.value(QStringLiteral("collection_code")));
    o.branchId = RelayRead::number(m.value(QStringLiteral("branch_id"))).value_or(0);
    o.branchName = RelayRead::text(m.value(QStringLiteral("branch_name")));
    o.source = RelayRead::number(m.value(QStringLiteral("source")));
    o.sourceText = RelayRead::text(m.value(QStringLiteral("source_text")));
    // The platform's name stands in only when the order has no source text of its own.
    if (o.sourceText.isEmpty()) {
        const QVariant platform = m.value(QStringLiteral("aggregator_platform"));
        if (platform.typeId() == QMetaType::QVariantMap)
            o.sourceText = RelayRead::text(platform.toMap().value(QStringLiteral("platform_name")));
    }
    o.status = RelayRead::number(m.value(QStringLiteral("status"))).value_or(0);
    // The check keeps the default "0.00" when there is no total.
    if (RelayRead::present(m, QStringLiteral("total")))
        o.total = RelayRead::text(m.value(QStringLiteral("total")));
    if (RelayRead::present(m, QStringLiteral("total_formatted")))
        o.totalFormatted = RelayRead::text(m.value(QStringLiteral("total_formatted")));
    // The first flag present decides, even when it is false; the second is then ignored. With
    // neither, the default true stays and the order waits for a manual accept.
    if (RelayRead::present(m, QStringLiteral("requires_manual_accept")))
        o.requiresManualAccept = m.value(QStringLiteral("requires_manual_accept")).toBool();
    else if (RelayRead::present(m, QStringLiteral("requires_acceptance")))
        o.requiresManualAccept = m.value(QStringLiteral("requires_acceptance")).toBool();
    o.placedAt = RelayRead::dateTime(relayFirstPresent(m, "placed_at", "created_at"));
    o.deliveryTime = relayTrimmedText(m, QStringLiteral("delivery_time"));
    o.deliveryMode = relayTrimmedText(m, QStringLiteral("delivery_mode"));
    // Unlike the status above, the type and the item count are also accepted as text, so "2" reads
    // as 2.
    o.orderType = RelayRead::numberOrText(m.value(QStringLiteral("order_type")));
    o.itemsCount = RelayRead::numberOrText(relayFirstPresent(m, "items_count", "item_count"));
    // Only a JSON true counts; 1 or "true" leaves booking off.
    o.canBookDelivery = m.value(QStringLiteral("can_book_delivery")).typeId() == QMetaType::Bool
        && m.value(QStringLiteral("can_book_delivery")).toBool();
    o.shipment = ShipmentInfo::tryParse(m.value(QStringLiteral("shipment")));
    return o;
}

// Returns a changed copy; the order it is called on keeps its status.
RelayOrder RelayOrder::withStatus(qint64 value) const
{
    RelayOrder copy = *this;
    copy.status = value;
    return copy;
}

RelayOrder RelayOrder::withBranchName(const QString& value) const
{
    RelayOrder copy = *this;
    copy.branchName = value;
    return copy;
}

QString RelayOrder::totalDisplay() const
{
    // A formatted total that is present but empty also falls back to the plain one.
    return totalFormatted && !totalFormatted->isEmpty() ? *totalFormatted : total;
}

std::optional<QString> RelayOrder::scheduledLabel(const QDate& today) const
{
    // No delivery time means no label at all, which differs from a time that cannot be read as a
    // date.
    if (!deliveryTime)
        return std::nullopt;
    return ScheduledLabel::of(*deliveryTime, today);
}

std::optional<QString> RelayOrder::scheduledLabel() const
{
    // Takes today from the shared clock at each call, so the label can change when the date does.
    return scheduledLabel(Clock::instance().now().date());
}

QString RelayOrderLabels::orderTypeLabel(const RelayOrder& order)
{
    switch (order.orderType.value_or(0)) {
    case wire(OrderTypeCode::Delivery):
        return QStringLiteral("Delivery");
    case wire(OrderTypeCode::Takeaway):
        return QStringLiteral("Pick-up");
    default:
        return {};
    }
}
