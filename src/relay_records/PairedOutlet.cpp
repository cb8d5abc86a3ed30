/*
 * Reads the answer of the pairing call, the outlets it lists and the shipment of an order from
 * variant maps. Missing texts become empty and missing ids 0, so only a shipment can be reported
 * as absent.
 */
#include "PairedOutlet.h"

#include "RelayRead.h"

PairedOutlet PairedOutlet::fromJson(const QVariantMap& map)
{
    PairedOutlet o;
    // 0 stands for an id that is absent or no number.
    o.id = RelayRead::number(map.value(QStringLiteral("id"))).value_or(0);
    o.name = RelayRead::text(map.value(QStringLiteral("name")));
    o.branchCode = RelayRead::text(map.value(QStringLiteral("branch_code")));
    return o;
}

QJsonObject PairedOutlet::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("branch_code"), branchCode } };
}

std::optional<ShipmentInfo> ShipmentInfo::tryParse(const QVariant& value)
{
    // Absent, null or a list means no shipment, whereas an empty object still gives one, with all
    // its texts empty.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = value.toMap();
    ShipmentInfo s;
    s.status = RelayRead::text(m.value(QStringLiteral("status")));
    s.courierName = RelayRead::text(m.value(QStringLiteral("courier_name")));
    s.awbCode = RelayRead::text(m.value(QStringLiteral("awb_code")));
    s.deliveryType = RelayRead::text(m.value(QStringLiteral("delivery_type")));
    return s;
}

RelayPairResponse RelayPairResponse::fromJson(const QVariantMap& data)
{
    RelayPairResponse r;
    r.token = RelayRead::text(data.value(QStringLiteral("token")));
    r.deviceId = RelayRead::number(data.value(QStringLiteral("device_id"))).value_or(0);
    // Entries that are not objects are skipped, so branches may be shorter than the list sent.
    for (const QVariant& b : RelayRead::maps(data.value(QStringLiteral("branches"))))
        r.branches << PairedOutlet::fromJson(b.toMap());
    return r;
}
