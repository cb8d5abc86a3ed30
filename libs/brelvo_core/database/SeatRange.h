#pragma once

#include <QChar>
#include <QVariant>

#include <optional>

// The seat layout of one screen (seating hall): rows rowFrom..rowTo and an
// optional highest seat number per row.
struct SeatRange {
    QChar rowFrom = QLatin1Char('A');
    QChar rowTo = QLatin1Char('Z');
    std::optional<int> maxNumber;

    // One entry of the POS setting "seat_screen_ranges"; nothing unless it is
    // a map with valid rows ("row_from" default "A", "row_to" default "Z").
    static std::optional<SeatRange> fromJson(const QVariant& value);
};
