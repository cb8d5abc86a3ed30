#include "SeatRange.h"

#include "JsonRead.h"

#include <QJsonObject>

namespace {

std::optional<QChar> rowLetter(const QJsonValue &value, QChar fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    const QString text = JsonRead::text(value).trimmed().toUpper();
    if (text.size() != 1 || text.at(0) < QLatin1Char('A') || text.at(0) > QLatin1Char('Z'))
        return std::nullopt;
    return text.at(0);
}

} // namespace

std::optional<SeatRange> SeatRange::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const auto from = rowLetter(json.value(QLatin1String("row_from")), QLatin1Char('A'));
    const auto to = rowLetter(json.value(QLatin1String("row_to")), QLatin1Char('Z'));
    if (!from || !to || *from > *to)
        return std::nullopt;
    SeatRange range;
    range.rowFrom = *from;
    range.rowTo = *to;
    const QJsonValue max = json.value(QLatin1String("max_number"));
    const auto number = JsonRead::real(max);
    if (number && *number == qint64(*number) && *number > 0 && *number <= 1e9)
        range.maxNumber = int(*number);
    return range;
}
