#pragma once

#include "JsonKinds.h"

#include <initializer_list>

// The reading rules the order details and their records share, beside the
// strict readers of JsonKinds.
namespace OrderReadRules {

// Text form of any value; nothing for null or absent.
inline std::optional<QString> anyText(const QJsonObject& o, const QString& key)
{
    return JsonKinds::textForm(o, key);
}

// The value as decoded, null for absent.
inline QJsonValue raw(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isUndefined() ? QJsonValue() : v;
}

// A number or numeric text; other text gives nothing; any other kind fails.
inline std::optional<double> quantity(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (JsonKinds::isNull(v))
        return std::nullopt;
    if (v.isString())
        return JsonKinds::lenientDecimal(v);
    if (!v.isDouble())
        JsonKinds::fail(key, QStringLiteral("a number or text"), v);
    return v.toDouble();
}

inline bool trueOnly(const QJsonObject& o, const QString& key)
{
    return o.value(key) == QJsonValue(true);
}

inline bool trueOrOne(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v == QJsonValue(true) || (v.isDouble() && v.toDouble() == 1);
}

inline std::optional<bool> flagIfBoolean(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

inline std::optional<QJsonArray> listCopyIfList(
    const QJsonObject& o, const QString& key, std::optional<QJsonArray> fallback)
{
    const QJsonValue v = o.value(key);
    return v.isArray() ? std::optional<QJsonArray>(v.toArray()) : fallback;
}

// Keys validated for their kind but not kept.
inline void checkIntegers(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        JsonKinds::integer(o, QString::fromLatin1(key));
}
inline void checkTexts(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        JsonKinds::text(o, QString::fromLatin1(key));
}
inline void checkObjects(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        JsonKinds::object(o, QString::fromLatin1(key));
}

} // namespace OrderReadRules
