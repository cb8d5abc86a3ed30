/*
 * Turns the JSON of a delivery fee quote into typed values. A field of the wrong type becomes
 * empty or takes its default and raises no error, so a partly filled answer still yields a usable
 * ShippingInfo.
 */
#include "ShippingInfo.h"

namespace {
// Keeps "no number" apart from 0: a rate sent as the text "45" gives none, and the caller then
// sets no fee.
std::optional<double> number(const QJsonValue& v)
{
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
std::optional<QString> text(const QJsonValue& v)
{
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
}

std::optional<DeliverySpeedQuote> DeliverySpeedQuote::fromJson(const QJsonValue& json)
{
    // A missing or non-object option becomes an empty object here and fails the rate test.
    const QJsonObject o = json.toObject();
    if (!o.value(QLatin1String("rate")).isDouble())
        return std::nullopt;
    // toInt takes whole numbers only, so 2.5 days becomes 0 and the label falls back to etd.
    return DeliverySpeedQuote { o.value(QLatin1String("rate")).toDouble(),
        o.value(QLatin1String("estimated_days")).toInt(0), text(o.value(QLatin1String("etd"))) };
}

QString DeliverySpeedQuote::deliveryLabel() const
{
    if (estimatedDays == 1)
        return QStringLiteral("1 day");
    if (estimatedDays > 1)
        return QString::number(estimatedDays) + QStringLiteral(" days");
    // Reached only when the day count is 0 or negative.
    if (etd && !etd->isEmpty())
        return QStringLiteral("By ") + *etd;
    return QStringLiteral("Delivery time n/a");
}

ShippingInfo ShippingInfo::fromJson(const QJsonObject& json)
{
    ShippingInfo info;
    info.provider = text(json.value(QLatin1String("provider"))).value_or(QStringLiteral("unknown"));
    info.rate = number(json.value(QLatin1String("rate")));
    info.serviceable = json.value(QLatin1String("serviceable")).toBool(false);
    info.message = text(json.value(QLatin1String("message")));
    info.deliveryClassification
        = text(json.value(QLatin1String("delivery_classification"))).value_or(QStringLiteral("normal"));
    info.totalWeightKg = number(json.value(QLatin1String("total_weight_kg")));
    const QJsonObject options = json.value(QLatin1String("options")).toObject();
    info.air = DeliverySpeedQuote::fromJson(options.value(QLatin1String("air")));
    info.surface = DeliverySpeedQuote::fromJson(options.value(QLatin1String("surface")));
    info.selectedSpeed = text(json.value(QLatin1String("selected_speed")));
    return info;
}
