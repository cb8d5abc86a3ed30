/*
 * Turns the rates answer of a relayed order into typed offers. DeliveryRates reads the envelope
 * and hands each of its two groups to RateGroup, which in turn has CourierOption read every offer.
 * The group name is passed down from the top, since the offers are not asked for it.
 */
#include "DeliveryRates.h"

#include "RelayRead.h"

CourierOption CourierOption::fromJson(const QVariantMap& m, const QString& group, std::optional<QString> mode)
{
    CourierOption c;
    // The first of the three keys that is present wins, in this order; the later ones are then not
    // looked at.
    for (const char* key : { "estimated_days", "etd", "estimated_delivery_days" }) {
        if (RelayRead::present(m, QLatin1String(key))) {
            c.estimatedDays = RelayRead::text(m.value(QLatin1String(key)));
            break;
        }
    }
    c.rate = RelayRead::decimalText(m.value(QStringLiteral("rate")));
    c.customerFee = RelayRead::decimalText(m.value(QStringLiteral("customer_fee")));
    // A fee that is missing or does not parse becomes the rate, so it stays none only when the
    // rate is none too.
    if (!c.customerFee)
        c.customerFee = c.rate;
    if (const auto id = RelayRead::decimalText(m.value(QStringLiteral("courier_id"))))
        c.courierId = qint64(*id);
    // Without this check an absent name would replace the default "Courier" with an empty text.
    if (RelayRead::present(m, QStringLiteral("courier_name")))
        c.courierName = RelayRead::text(m.value(QStringLiteral("courier_name")));
    c.group = group;
    c.mode = std::move(mode);
    return c;
}

QString CourierOption::deliveryLabel() const
{
    bool ok = false;
    const int n = estimatedDays.trimmed().toInt(&ok);
    // "1" gives "1 day" and "3" gives "3 days". A number below 1, such as "0", parses but matches
    // no branch and ends as "Delivery time n/a", as an empty text does. Text that is no whole
    // number is taken as a date: "4 Mar" gives "By 4 Mar".
    if (ok && n == 1)
        return QStringLiteral("1 day");
    if (ok && n >= 2)
        return QString::number(n) + QStringLiteral(" days");
    if (!ok && !estimatedDays.isEmpty())
        return QStringLiteral("By ") + estimatedDays;
    return QStringLiteral("Delivery time n/a");
}

RateGroup RateGroup::fromJson(const QVariant& value, const QString& group)
{
    const QVariantMap m = RelayRead::map(value);
    RateGroup g;
    g.group = group;
    g.reason = RelayRead::text(m.value(QStringLiteral("reason")));
    for (const QVariant& c : RelayRead::maps(m.value(QStringLiteral("couriers"))))
        g.couriers << CourierOption::fromJson(c.toMap(), group);
    const QVariantMap modes = RelayRead::map(m.value(QStringLiteral("modes")));
    // Only an object makes an offer; for null or any other kind the mode stays none. These offers
    // carry their mode, while those of the "couriers" list have none.
    if (modes.value(QStringLiteral("air")).typeId() == QMetaType::QVariantMap)
        g.air = CourierOption::fromJson(modes.value(QStringLiteral("air")).toMap(), group, QStringLiteral("air"));
    if (modes.value(QStringLiteral("surface")).typeId() == QMetaType::QVariantMap)
        g.surface = CourierOption::fromJson(
            modes.value(QStringLiteral("surface")).toMap(), group, QStringLiteral("surface"));
    return g;
}

DeliveryRates DeliveryRates::fromJson(const QVariantMap& envelope)
{
    const QVariantMap payload = RelayRead::map(envelope.value(QStringLiteral("data")));
    DeliveryRates r;
    r.normal = RateGroup::fromJson(payload.value(QStringLiteral("normal")), QStringLiteral("normal"));
    r.hyperlocal = RateGroup::fromJson(payload.value(QStringLiteral("hyperlocal")), QStringLiteral("hyperlocal"));
    // The currency symbol sits beside "data" in the envelope, not inside it.
    r.currencySymbol = RelayRead::text(envelope.value(QStringLiteral("currency_symbol")));
    if (RelayRead::present(payload, QStringLiteral("customer_speed")))
        r.customerSpeed = RelayRead::text(payload.value(QStringLiteral("customer_speed")));
    r.paidDeliveryCharge = RelayRead::decimalText(payload.value(QStringLiteral("paid_delivery_charge")));
    return r;
}
