/*
 * Reads single values out of loosely typed answers without ever reporting an error: what cannot be
 * read becomes an empty value or none. The record types build on these, so a change in what counts
 * as readable here reaches them all.
 */
#include "RelayRead.h"

#include "VariantRead.h"

#include <cmath>

namespace RelayRead {
bool present(const QVariantMap& map, const QString& key)
{
    return VariantRead::present(map.value(key));
}

QString text(const QVariant& value)
{
    return VariantRead::present(value) ? value.toString() : QString();
}

std::optional<qint64> number(const QVariant& value)
{
    return VariantRead::integer(value);
}

std::optional<qint64> numberOrText(const QVariant& value)
{
    if (VariantRead::isNumber(value))
        return VariantRead::integer(value);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    // " 3.7 " is trimmed, parsed as 3.7 and cut to 3. The finite check is needed because Qt also
    // parses "inf" and "nan".
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    // Clamped to the qint64 range as a number would be.
    return VariantRead::integer(d);
}

std::optional<double> decimalText(const QVariant& value)
{
    if (!VariantRead::present(value))
        return std::nullopt;
    bool ok = false;
    // Going through text lets the number 49.5 and the text "49.50" both read as 49.5.
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QVariantMap map(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QVariantList maps(const QVariant& value)
{
    QVariantList out;
    if (value.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant& entry : value.toList()) {
        // Other entries are dropped, so callers can use toMap() on each one without a check.
        if (entry.typeId() == QMetaType::QVariantMap)
            out << entry;
    }
    return out;
}

std::optional<QDateTime> dateTime(const QVariant& value)
{
    if (!VariantRead::present(value))
        return std::nullopt;
    const QString t = value.toString().trimmed();
    // Tried with milliseconds first, then without.
    QDateTime when = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(t, Qt::ISODate);
    return when.isValid() ? std::optional<QDateTime>(when) : std::nullopt;
}
}
