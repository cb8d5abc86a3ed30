#pragma once

#include <QChar>
#include <QJsonValue>

#include <optional>

// The seats of one seat-service screen: rows from/to (letters A to Z) and
// an optional highest seat number.
struct SeatRange
{
    QChar rowFrom = QLatin1Char('A');
    QChar rowTo = QLatin1Char('Z');
    std::optional<int> maxNumber;

    // Nothing unless the value is an object whose rows are single letters
    // with rowFrom not after rowTo.
    static std::optional<SeatRange> fromJson(const QJsonValue &value);
};
