#include "DateRange.h"

#include "Clock.h"

DateRange DateRange::todayRange()
{
    return todayRange(Clock::instance().now());
}

DateRange DateRange::todayRange(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    return { QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59)) };
}
