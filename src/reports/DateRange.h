#pragma once

#include <QDateTime>
#include <QString>

// A report's range: two local date-times, end not before start.
struct DateRange {
    QDateTime start;
    QDateTime end;

    // Today 00:00:00.000 to 23:59:59.000 (no milliseconds) by the clock:
    // the first range of the sales summary, the counter sales report and
    // the dashboard.
    static DateRange todayRange();
    static DateRange todayRange(const QDateTime& now);

    // The clock's month: its 1st at 00:00 to its last day at 00:00.
    static DateRange currentMonth();
    static DateRange currentMonth(const QDateTime& now);

    // "01 Dec 2026 - 31 Dec 2026", for a report's header.
    QString spanText() const;
    // "2026-12-01 - 2026-12-31": the local calendar dates.
    QString calendarText() const;

    bool operator==(const DateRange&) const = default;
};
