#include "SeatRange.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

std::optional<QVariantMap> mapOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    if (value.typeId() == QMetaType::QJsonValue && value.toJsonValue().isObject())
        return value.toJsonValue().toObject().toVariantMap();
    return std::nullopt;
}

std::optional<QChar> rowLetter(const QVariant& value, QChar fallback)
{
    const QString text = value.isValid() && !value.isNull() ? value.toString().trimmed().toUpper()
                                                            : QString(fallback);
    if (text.size() != 1 || text[0] < QLatin1Char('A') || text[0] > QLatin1Char('Z'))
        return std::nullopt;
    return text[0];
}

std::optional<int> positiveWhole(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        if (d != std::floor(d) || d < 1 || d > 1e9)
            return std::nullopt;
        return int(d);
    }
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

} // namespace

std::optional<SeatRange> SeatRange::fromJson(const QVariant& value)
{
    const auto map = mapOf(value);
    if (!map)
        return std::nullopt;
    const auto from = rowLetter(map->value(QStringLiteral("row_from")), QLatin1Char('A'));
    const auto to = rowLetter(map->value(QStringLiteral("row_to")), QLatin1Char('Z'));
    if (!from || !to || *from > *to)
        return std::nullopt;
    SeatRange range;
    range.rowFrom = *from;
    range.rowTo = *to;
    range.maxNumber = positiveWhole(map->value(QStringLiteral("max_number")));
    return range;
}
