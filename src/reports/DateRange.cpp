/*
 * Builds today's range and the current month's from a clock reading, and writes a range as text.
 * The forms without an argument pass the clock's time to the forms with one, which take the
 * calendar day in local time.
 */
#include "DateRange.h"

#include "Clock.h"
#include "RequestDates.h"

#include <QLocale>

DateRange DateRange::todayRange()
{
    return todayRange(Clock::instance().now());
}

DateRange DateRange::todayRange(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    return { QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59)) };
}

DateRange DateRange::currentMonth()
{
    return currentMonth(Clock::instance().now());
}

DateRange DateRange::currentMonth(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    // The last day is the 1st of the next month less one day, which handles any month length:
    // February 2028 goes to 1 March and back to the 29th.
    return { QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(0, 0)) };
}

QString DateRange::spanText() const
{
    // A fixed locale keeps the month names English whatever the system's language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("dd MMM yyyy");
    return english.toString(start.date(), pattern) + QStringLiteral(" - ") + english.toString(end.date(), pattern);
}

QString DateRange::calendarText() const
{
    return RequestDates::calendarDate(start) + QStringLiteral(" - ") + RequestDates::calendarDate(end);
}
