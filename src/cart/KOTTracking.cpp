/*
 * Turns a kitchen record into JSON and back, lenient about the number's kind but strict about
 * quantity and time.
 */
#include "KOTTracking.h"

#include "OrderedJson.h"

QJsonObject KOTTracking::toJson() const
{
    return QJsonObject { { QStringLiteral("kotNumber"), kotNumber },
        { QStringLiteral("firedQuantity"), firedQuantity },
        { QStringLiteral("firedAt"), firedAt.toString(Qt::ISODateWithMs) } };
}

std::optional<KOTTracking> KOTTracking::fromJson(const QJsonObject& json, QString* error)
{
    KOTTracking record;
    const QJsonValue number = json.value(QLatin1String("kotNumber"));
    // A numeric 12 becomes the text "12" and true becomes "true"; a missing key, null, list or
    // object becomes the text "null", not a failure.
    record.kotNumber = number.isString() ? number.toString()
        : number.isDouble()              ? OrderedJson::compact(number)
        : number.isBool()                ? OrderedJson::compact(number)
                                         : QStringLiteral("null");
    const QJsonValue quantity = json.value(QLatin1String("firedQuantity"));
    if (!quantity.isDouble()) {
        if (error)
            *error = QStringLiteral("firedQuantity is not a number");
        return std::nullopt;
    }
    record.firedQuantity = quantity.toDouble();
    // A local time is written without an offset and read back as local; a missing or non-text
    // value gives an empty string, which fails the check below.
    record.firedAt = QDateTime::fromString(
        json.value(QLatin1String("firedAt")).toString(), Qt::ISODateWithMs);
    if (!record.firedAt.isValid()) {
        if (error)
            *error = QStringLiteral("firedAt is not a date-time");
        return std::nullopt;
    }
    return record;
}
