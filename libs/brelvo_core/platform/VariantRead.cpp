#include "VariantRead.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VariantRead {

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isReal(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isNumber(const QVariant& value)
{
    return isInteger(value) || isReal(value);
}

QVariant lenientNumber(const QVariant& value)
{
    if (isNumber(value))
        return value;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double decimal = text.toDouble(&ok);
        if (ok)
            return decimal;
    }
    return 0;
}

namespace {
    // Casting a NaN or an out-of-range double is undefined; clamp instead.
    std::optional<qint64> clampedInteger(double number)
    {
        if (std::isnan(number))
            return std::nullopt;
        if (number >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (number <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
}

std::optional<qint64> wholePart(double number)
{
    const double whole = std::trunc(number);
    // 2^63 itself is already beyond qint64; NaN fails both tests.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        return std::nullopt;
    return qint64(whole);
}

std::optional<qint64> exactInteger(double number)
{
    const std::optional<qint64> whole = wholePart(number);
    return whole && double(*whole) == number ? whole : std::nullopt;
}

int clampedInt(double number)
{
    if (std::isnan(number))
        return 0;
    return int(std::clamp(
        number, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

std::optional<qint64> integer(const QVariant& value)
{
    if (!isNumber(value))
        return std::nullopt;
    if (isReal(value))
        return clampedInteger(value.toDouble());
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return qint64(std::min<qulonglong>(
            value.toULongLong(), qulonglong(std::numeric_limits<qint64>::max())));
    return value.toLongLong();
}

std::optional<qint64> looseInteger(const QVariant& value)
{
    if (!present(value))
        return std::nullopt;
    bool ok = false;
    if (value.typeId() == QMetaType::QString) {
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    if (isNumber(value))
        return integer(value);
    const double d = value.toDouble(&ok);
    return ok ? clampedInteger(d) : std::nullopt;
}

bool present(const QVariant& value)
{
    return value.isValid() && !value.isNull();
}

}
