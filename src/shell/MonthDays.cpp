#include "MonthDays.h"

#include "Clock.h"

#include <QLocale>
#include <QVariantMap>

namespace {
// The grid's first day for the month that starts on first.
QDate gridStart(QDate first, Qt::DayOfWeek firstWeekday)
{
    const int before = (first.dayOfWeek() - firstWeekday + 7) % 7;
    return first.addDays(before == 0 ? -7 : -before);
}
}

MonthDays::MonthDays(QObject* parent)
    : QObject(parent)
{
    const QDate today = Clock::instance().now().date();
    m_first = QDate(today.year(), today.month(), 1);
}

void MonthDays::setMonth(int month)
{
    show(year(), month);
}

void MonthDays::setYear(int year)
{
    show(year, month());
}

void MonthDays::show(int year, int month)
{
    // A month out of 0..11 is left alone, as MonthGrid leaves it.
    const QDate first(year, month + 1, 1);
    if (!first.isValid() || first == m_first)
        return;
    m_first = first;
    emit changed();
}

QVariantList MonthDays::cells() const
{
    QVariantList out;
    const QDate start = gridStart(m_first, QLocale().firstDayOfWeek());
    for (int i = 0; i < 42; ++i) {
        const QDate day = start.addDays(i);
        out << QVariantMap { { QStringLiteral("date"), day },
            { QStringLiteral("year"), day.year() }, { QStringLiteral("month"), day.month() - 1 },
            { QStringLiteral("day"), day.day() },
            { QStringLiteral("inMonth"), day.month() == m_first.month() } };
    }
    return out;
}

QString MonthDays::title() const
{
    return QLocale().standaloneMonthName(m_first.month()) + QLatin1Char(' ')
        + QString::number(year());
}
