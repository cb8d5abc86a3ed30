/*
 * Reads single values out of JSON objects and raises Unreadable, carrying the key, when a value
 * has the wrong kind. The optional readers treat null like a missing key and return nothing, while
 * requiredText and number throw for both. textOf and trueOrOne contain no throw of their own.
 */
#include "OfferFields.h"

#include "JsonRead.h"

#include <cmath>

namespace OfferFields {

QString textOf(const QJsonValue& value, const QString& absentText)
{
    return isAbsent(value) ? absentText : JsonRead::text(value, absentText);
}

std::optional<QString> optionalText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        throw Unreadable(key);
    return v.toString();
}

QString requiredText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString())
        throw Unreadable(key);
    return v.toString();
}

bool trueOrOne(const QJsonValue& value)
{
    return value == QJsonValue(true) || (value.isDouble() && value.toDouble() == 1);
}

std::optional<qint64> optionalInteger(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (isAbsent(v))
        return std::nullopt;
    // Comparing with the truncated value rejects fractions: 2.0 reads as 2, while 2.5 throws.
    if (!v.isDouble() || std::trunc(v.toDouble()) != v.toDouble())
        throw Unreadable(key);
    return v.toInteger();
}

std::optional<double> optionalReal(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (isAbsent(v))
        return std::nullopt;
    // A number is passed on unchanged; a value of another kind is turned into text first, and what
    // real cannot parse ends in the throw below.
    const auto parsed = JsonRead::real(v.isDouble() ? v : QJsonValue(JsonRead::text(v)));
    if (!parsed)
        throw Unreadable(key);
    return parsed;
}

double number(const QJsonValue& value, const char* key)
{
    if (!value.isDouble())
        throw Unreadable(key);
    return value.toDouble();
}

}
