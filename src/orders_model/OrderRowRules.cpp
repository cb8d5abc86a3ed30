/*
 * Reads single values of a listing row by key and writes optional ones back. The reading of text
 * and decimals is handed to JsonKinds; whole and numberFromText add their own parsing and answer
 * nothing when it fails.
 */
#include "OrderRowRules.h"

#include "JsonKinds.h"

#include <cmath>

namespace OrderRowRules {

std::optional<qint64> whole(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (JsonKinds::isInteger(v))
        return v.toInteger();
    if (v.isString()) {
        bool ok = false;
        // The whole trimmed text must be a base-ten integer: " 42 " gives 42, while "4.5", an
        // empty text or a value beyond 64 bits gives nothing.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<QString> text(const QJsonObject& o, const QString& key)
{
    return JsonKinds::text(o, key);
}

std::optional<QString> anyText(const QJsonObject& o, const QString& key)
{
    return JsonKinds::textForm(o, key);
}

std::optional<double> numberFromText(const QJsonObject& o, const QString& key)
{
    const std::optional<QString> t = anyText(o, key);
    if (!t)
        return std::nullopt;
    bool ok = false;
    const double n = t->trimmed().toDouble(&ok);
    return ok && std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

std::optional<double> decimal(const QJsonObject& o, const QString& key)
{
    return JsonKinds::lenientDecimal(o.value(key));
}

void put(QJsonObject& o, const QString& key, const std::optional<QString>& value)
{
    if (value)
        o.insert(key, *value);
}

void put(QJsonObject& o, const QString& key, const std::optional<qint64>& value)
{
    if (value)
        o.insert(key, *value);
}

void put(QJsonObject& o, const QString& key, const std::optional<double>& value)
{
    if (value)
        o.insert(key, *value);
}

} // namespace OrderRowRules
