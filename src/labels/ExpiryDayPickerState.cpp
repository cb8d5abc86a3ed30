/*
 * Keeps the state behind a calendar picker: an allowed range, the chosen day and the month on
 * show. Calling start sets the range and the choice, after which chooseDay and the previous and
 * next steps move within it. The month is stored as its first day, so months can be compared as
 * dates. The grid depends on both the choice and the month, so either signal also triggers
 * cellsChanged.
 */
#include "ExpiryDayPickerState.h"

#include "Clock.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace labelprint {

namespace {

    QDate firstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

    QLocale usLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

} // namespace

ExpiryDayPickerState::ExpiryDayPickerState(QObject* parent)
    : QObject(parent)
{
    connect(this, &ExpiryDayPickerState::shownChanged, this, &ExpiryDayPickerState::cellsChanged);
    connect(this, &ExpiryDayPickerState::choiceChanged, this, &ExpiryDayPickerState::cellsChanged);
    // Today until started, so the grid always has a month to draw.
    const QDate today = Clock::instance().now().date();
    m_first = m_last = m_chosen = today;
    m_shown = firstOfMonth(today);
}

void ExpiryDayPickerState::start(
    const QDateTime& initial, const QDateTime& first, const QDateTime& last)
{
    m_first = first.date();
    // A last date before the first is raised to it, because std::clamp below needs its lower bound
    // not to exceed its upper one.
    m_last = std::max(m_first, last.date());
    m_chosen = std::clamp(initial.date(), m_first, m_last);
    emit choiceChanged();
    // Signals even when the month stays the same, which is needed here: the previous and next
    // flags depend on the new range and are notified through shownChanged.
    show(m_chosen);
}

void ExpiryDayPickerState::show(QDate month)
{
    m_shown = firstOfMonth(month);
    emit shownChanged();
}

void ExpiryDayPickerState::showPrevious()
{
    if (canShowPrevious())
        show(m_shown.addMonths(-1));
}

void ExpiryDayPickerState::showNext()
{
    if (canShowNext())
        show(m_shown.addMonths(1));
}

bool ExpiryDayPickerState::canShowPrevious() const
{
    // Compares month starts, so with a range beginning on April 14 the grid can go back to April
    // but not to March.
    return m_shown.isValid() && m_shown > firstOfMonth(m_first);
}

bool ExpiryDayPickerState::canShowNext() const
{
    return m_shown.isValid() && m_shown < firstOfMonth(m_last);
}

bool ExpiryDayPickerState::dayAllowed(int year, int month, int day) const
{
    const QDate date(year, month, day);
    return date.isValid() && date >= m_first && date <= m_last;
}

void ExpiryDayPickerState::chooseDay(int year, int month, int day)
{
    if (!dayAllowed(year, month, day))
        return;
    m_chosen = QDate(year, month, day);
    emit choiceChanged();
    // The grid also holds days of the neighbouring months; choosing one of them moves the grid to
    // that day's month.
    if (firstOfMonth(m_chosen) != m_shown)
        show(m_chosen);
}

QVariantList ExpiryDayPickerState::cells() const
{
    QVariantList out;
    if (!m_shown.isValid())
        return out;
    // Qt counts Monday as 1 and Sunday as 7.
    const QDate start = m_shown.addDays(-(m_shown.dayOfWeek() % 7));
    // Six full weeks fit any month, as 31 days after at most 6 leading ones need 37 cells. The
    // fixed count keeps the grid's height the same from month to month.
    for (int i = 0; i < 42; ++i) {
        const QDate day = start.addDays(i);
        out << QVariantMap { { QStringLiteral("year"), day.year() },
            { QStringLiteral("month"), day.month() }, { QStringLiteral("day"), day.day() },
            { QStringLiteral("inMonth"), day.month() == m_shown.month() },
            { QStringLiteral("allowed"), day >= m_first && day <= m_last },
            { QStringLiteral("chosen"), day == m_chosen } };
    }
    return out;
}

QString ExpiryDayPickerState::shownTitle() const
{
    return m_shown.isValid() ? usLocale().toString(m_shown, QStringLiteral("MMMM yyyy")) : QString();
}

QString ExpiryDayPickerState::chosenText() const
{
    return m_chosen.isValid() ? usLocale().toString(m_chosen, QStringLiteral("ddd, MMM d, yyyy"))
                              : QString();
}

} // namespace labelprint
