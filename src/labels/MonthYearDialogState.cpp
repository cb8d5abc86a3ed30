/*
 * Keeps a year and month choice inside a date range. start() has to run first, as it sets the
 * range the other methods check against. Changing the year can move the month, because the first
 * and last years may be only partly allowed, while choosing a month never moves the year.
 */
#include "MonthYearDialogState.h"

#include <algorithm>

namespace labelprint {

MonthYearDialogState::MonthYearDialogState(QObject* parent)
    : QObject(parent)
{
}

void MonthYearDialogState::start(
    const QDateTime& initial, const QDateTime& first, const QDateTime& last)
{
    m_first = first.date();
    m_last = last.date();
    // std::clamp needs an upper bound not below the lower one, so a last date before the first
    // falls back to the first year.
    m_year = std::clamp(
        initial.date().year(), m_first.year(), std::max(m_first.year(), m_last.year()));
    m_month = initial.date().month();
    keepMonthInRange();
    emit rangeChanged();
    emit choiceChanged();
}

void MonthYearDialogState::chooseYear(int year)
{
    if (year < m_first.year() || year > m_last.year())
        return;
    m_year = year;
    // With a range ending in June 2027, going from November 2026 to 2027 moves the month to June.
    keepMonthInRange();
    emit choiceChanged();
}

void MonthYearDialogState::chooseMonth(int month)
{
    if (month < 1 || month > 12 || !monthAllowed(month))
        return;
    m_month = month;
    emit choiceChanged();
}

bool MonthYearDialogState::monthAllowed(int month) const
{
    // Only the two edge years limit the month; when both dates share a year, both checks apply.
    if (m_year == m_first.year() && month < m_first.month())
        return false;
    if (m_year == m_last.year() && month > m_last.month())
        return false;
    return true;
}

void MonthYearDialogState::keepMonthInRange()
{
    if (m_year == m_first.year() && m_month < m_first.month())
        m_month = m_first.month();
    if (m_year == m_last.year() && m_month > m_last.month())
        m_month = m_last.month();
}

QVariantList MonthYearDialogState::years() const
{
    QVariantList out;
    // Gives an empty list when the last year is before the first.
    for (int y = m_first.year(); y <= m_last.year(); ++y)
        out << y;
    return out;
}

QStringList MonthYearDialogState::monthNames() const
{
    return { QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
        QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December") };
}

QVariantList MonthYearDialogState::months() const
{
    QVariantList out;
    const QStringList names = monthNames();
    for (int m = 1; m <= 12; ++m)
        out << QVariantMap { { QStringLiteral("name"), names.at(m - 1) },
            { QStringLiteral("allowed"), monthAllowed(m) } };
    return out;
}

QDateTime MonthYearDialogState::lastDayOfMonth(int year, int month)
{
    // December needs its own case, since QDate has no month 13. Stepping back a day from the next
    // month's first yields the month's length: 1 March 2024 gives 29 February.
    const QDate firstOfNext = month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1);
    return firstOfNext.addDays(-1).startOfDay();
}

} // namespace labelprint
