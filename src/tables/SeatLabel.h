#pragma once

#include "SeatRange.h"

#include <QList>
#include <QString>

#include <optional>

// How a seat-bound order is named: the seat label (row letter and number)
// and the seat display text that stands where a table name would.
namespace SeatLabel {

// The row letters of a range, A to Z without one.
QList<QChar> seatRowsFor(const std::optional<SeatRange>& range);
// "C" and "12" give "C12"; empty unless both parts are given.
QString composeSeatLabel(const QString& row, const QString& number);
// Screen and label, trimmed, empty ones left out, joined by " · ".
QString seatDisplay(const QString& screen, const QString& label);

} // namespace SeatLabel
