#include "JsonRead.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>
#include <limits>

namespace JsonRead {

QString text(const QJsonValue& value, const QString& fallback)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return fallback;
    }
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::abs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

int toInt(const QJsonValue& value, int fallback)
{
    const auto n = integer(value);
    if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min())
        return fallback;
    return int(*n);
}

std::optional<double> real(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

double toReal(const QJsonValue& value, double fallback)
{
    return real(value).value_or(fallback);
}

bool flag(const QJsonValue& value, bool fallback)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
    }
    return fallback;
}

QJsonObject objectOrFirst(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject();
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        if (!list.isEmpty() && list.first().isObject())
            return list.first().toObject();
    }
    return {};
}

} // namespace JsonRead
