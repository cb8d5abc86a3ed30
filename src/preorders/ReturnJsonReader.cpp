/*
 * Reads typed members out of a JSON object, noting each mismatch instead of stopping at the first.
 * Every getter passes its kind test to check(), which records the problem and makes the getter
 * return nothing. Callers can therefore read all members in a row, then ask ok() once and take the
 * joined text from error().
 */
#include "ReturnJsonReader.h"

#include "VariantRead.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

ReturnJsonReader::ReturnJsonReader(const QJsonObject& object, QString where)
    : m_object(object)
    , m_where(std::move(where))
{
}

bool ReturnJsonReader::check(const QString& key, bool ofKind, const char* kind)
{
    if (ofKind)
        return true;
    // A key that is present but null counts as the wrong kind, not as missing: a null "quantity"
    // gives "quantity" is not an integer.
    m_problems << (m_object.contains(key)
            ? QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(kind))
            : QStringLiteral("\"%1\" is missing").arg(key));
    return false;
}

std::optional<qint64> ReturnJsonReader::integer(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    const double d = v.toDouble();
    // 2^63 is where the largest qint64 written out lands; beyond it no integer.
    const bool whole = v.isDouble() && std::trunc(d) == d && std::abs(d) <= 9223372036854775808.0;
    if (!check(key, whole, "an integer"))
        return std::nullopt;
    // Taken from the JSON value rather than from d, because a double cannot hold every large
    // integer: 9007199254740993 would come back as 9007199254740992.
    return v.toInteger(VariantRead::wholePart(d).value_or(std::numeric_limits<qint64>::max()));
}

std::optional<double> ReturnJsonReader::number(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (!check(key, v.isDouble(), "a number"))
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> ReturnJsonReader::text(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (!check(key, v.isString(), "a text"))
        return std::nullopt;
    return v.toString();
}

std::optional<bool> ReturnJsonReader::flag(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (!check(key, v.isBool(), "a boolean"))
        return std::nullopt;
    return v.toBool();
}

std::optional<QJsonObject> ReturnJsonReader::object(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (!check(key, v.isObject(), "an object"))
        return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> ReturnJsonReader::list(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (!check(key, v.isArray(), "a list"))
        return std::nullopt;
    return v.toArray();
}

void ReturnJsonReader::optionalInteger(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return;
    // Called for its check alone; the value is dropped and a wrong kind lands in the problem list.
    integer(key);
}

void ReturnJsonReader::optionalText(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return;
    text(key);
}

QString ReturnJsonReader::error() const
{
    if (m_problems.isEmpty())
        return QString();
    // For example: return item: "item_name" is missing, "unit_price" is not a number.
    return m_where + QStringLiteral(": ") + m_problems.join(QStringLiteral(", "));
}
