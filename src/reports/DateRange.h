#pragma once

#include <QDateTime>

// A report's range: two local date-times, end not before start.
struct DateRange {
    QDateTime start;
    QDateTime end;

    // Today 00:00:00.000 to 23:59:59.000 (no milliseconds) by the clock:
    // the first range of the sales summary, the counter sales report and
    // the dashboard.
    static DateRange todayRange();
    static DateRange todayRange(const QDateTime& now);

    bool operator==(const DateRange&) const = default;
};
