#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The texts and colours the bookings calendar and its sheet show.
namespace BookingFormat {

// 2025-03-07: the key of a day and the text sent to the back office.
QString dayText(const QDate& date);
// "14:05:00" -> "2:05 PM"; a text without ":" comes back unchanged.
QString fmtTime(const std::optional<QString>& time);
// "Mon 3 – Thu 6 Mar 2025" for the four days from the date.
QString dateRangeLabel(const QDate& date);
// "7 Mar"; a text that is no date comes back unchanged.
QString formatDateShort(const QString& day);
QString hourLabel(int hour);
QString weekday(const QDate& date);
QString monthName(int month);
QString statusLabel(const QString& status);
// ARGB.
quint32 statusColor(const QString& status, bool dark);
// Minutes from midnight; an unreadable part counts as 0.
int minutesOf(const QString& time);

} // namespace BookingFormat
