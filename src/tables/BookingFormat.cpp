/*
 * Stateless helpers that turn booking dates, "HH:mm" times and status codes into fixed English
 * text, colours and minute counts. Most input that cannot be read falls back to a plain value,
 * such as the original text or 0, so callers need no error handling. The screen controller builds
 * its labels and colours from them and uses dayText() as the key for a day's bookings.
 */
#include "BookingFormat.h"

#include <QStringList>

namespace BookingFormat {

QString dayText(const QDate& date)
{
    // Month and day are padded to two digits, so month 3 becomes "03"; the year is not padded.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString fmtTime(const std::optional<QString>& time)
{
    if (!time || time->isEmpty())
        return {};
    const QStringList parts = time->split(QLatin1Char(':'));
    // Text without a colon is not a time this can split, so it is shown as it came.
    if (parts.size() < 2)
        return *time;
    const int h = parts[0].toInt(); // 0 when not a number
    // Hours 0 and 12 both show as 12; 15 shows as 3. Anything after the minutes is dropped, so
    // "09:05:00" gives "9:05 AM".
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2 %3").arg(shown).arg(parts[1], h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString weekday(const QDate& date)
{
    static const char* const names[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    // Qt counts Monday as 1 to Sunday as 7, so Monday gives (1 + 6) % 7 = 0. The modulo keeps the
    // index inside the table even for the 0 of an invalid date.
    return QString::fromLatin1(names[(date.dayOfWeek() + 6) % 7]);
}

QString monthName(int month)
{
    static const char* const names[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QString dateRangeLabel(const QDate& date)
{
    // Three days on, because the range covers four days with both ends included.
    const QDate end = date.addDays(3);
    const QString dash = QStringLiteral(" \u2013 ");
    // A range within one month names it once; one from 30 September ends on 3 October and reads
    // "Sep – Oct". The year comes from the first day.
    const QString months = date.month() == end.month()
        ? monthName(date.month())
        : monthName(date.month()) + dash + monthName(end.month());
    return weekday(date) + QLatin1Char(' ') + QString::number(date.day()) + dash + weekday(end)
        + QLatin1Char(' ') + QString::number(end.day()) + QLatin1Char(' ') + months
        + QLatin1Char(' ') + QString::number(date.year());
}

QString formatDateShort(const QString& day)
{
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid())
        return day;
    return QString::number(date.day()) + QLatin1Char(' ') + monthName(date.month());
}

QString hourLabel(int hour)
{
    // 24 counts as midnight, like 0; without this case it would come out as "12 PM".
    if (hour == 0 || hour == 24)
        return QStringLiteral("12 AM");
    if (hour == 12)
        return QStringLiteral("12 PM");
    return hour > 12 ? QStringLiteral("%1 PM").arg(hour - 12) : QStringLiteral("%1 AM").arg(hour);
}

QString statusLabel(const QString& status)
{
    if (status == QLatin1String("confirmed"))
        return QStringLiteral("Confirmed");
    if (status == QLatin1String("waiting"))
        return QStringLiteral("Waiting");
    if (status == QLatin1String("seated"))
        return QStringLiteral("Seated");
    if (status == QLatin1String("in_progress"))
        return QStringLiteral("In Progress");
    if (status == QLatin1String("completed"))
        return QStringLiteral("Completed");
    if (status == QLatin1String("cancelled"))
        return QStringLiteral("Cancelled");
    if (status == QLatin1String("no_show"))
        return QStringLiteral("No Show");
    // Unknown codes are shown unchanged instead of being hidden.
    return status;
}

// Returns opaque ARGB, in a lighter shade for the dark theme. Seated and in progress share a
// colour, as do cancelled and no-show; unknown codes get the blue-grey at the end.
quint32 statusColor(const QString& status, bool dark)
{
    if (status == QLatin1String("confirmed"))
        return dark ? 0xFF64B5F6 : 0xFF1E88E5;
    if (status == QLatin1String("waiting"))
        return dark ? 0xFFFFB74D : 0xFFFF9800;
    if (status == QLatin1String("seated") || status == QLatin1String("in_progress"))
        return dark ? 0xFFCE93D8 : 0xFF8E24AA;
    if (status == QLatin1String("completed"))
        return dark ? 0xFF81C784 : 0xFF43A047;
    if (status == QLatin1String("cancelled") || status == QLatin1String("no_show"))
        return dark ? 0xFFBDBDBD : 0xFF9E9E9E;
    return dark ? 0xFF90A4AE : 0xFF607D8B;
}

int minutesOf(const QString& time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    // Missing or non-numeric parts count as 0: "09:30" gives 9 * 60 + 30 = 570, "9" gives 540 and
    // an empty text 0.
    const int hours = parts.value(0).toInt();
    const int minutes = parts.size() > 1 ? parts[1].toInt() : 0;
    return hours * 60 + minutes;
}

} // namespace BookingFormat
