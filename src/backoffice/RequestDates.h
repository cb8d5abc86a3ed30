#pragma once

#include <QDateTime>
#include <QString>

// How the report and dashboard requests write their dates.
namespace RequestDates {

// The local calendar date: "2025-03-01".
inline QString calendarDate(const QDateTime& time)
{
    return time.toLocalTime().date().toString(Qt::ISODate);
}

// The UTC instant with milliseconds: "2025-02-28T18:30:00.000Z".
inline QString utcInstant(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace RequestDates
