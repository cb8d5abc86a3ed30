/*
 * Holds the state of a calendar for picking a date range: the month shown, the start, the end, and
 * whether a second tap is awaited. A first tap sets the start and a second completes the range,
 * while a preset sets both ends at once; only a completed range emits rangeSelected. Cells, title
 * and status text are computed from this state when asked for, so each change to it is followed by
 * changed().
 */
#include "DateRangePickerModel.h"

#include "Clock.h"

#include <QVariantMap>

namespace {
constexpr qint64 kDaySeconds = 86400;

QDate pickerFirstOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

QDateTime pickerMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0));
}
}

DateRangePickerModel::DateRangePickerModel(QObject* parent)
    : QObject(parent)
    , m_currentMonth(pickerFirstOfMonth(Clock::instance().now().date()))
{
}

// An end without a valid start is dropped, so an end never stands alone. The calendar opens at the
// clock's month, even when the start lies in another one.
void DateRangePickerModel::open(const QDateTime& start, const QDateTime& end)
{
    m_start = start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
    m_end = start.isValid() && end.isValid() ? std::optional<QDateTime>(end) : std::nullopt;
    m_currentMonth = pickerFirstOfMonth(Clock::instance().now().date());
    m_awaitingEndDate = false;
    emit changed();
}

void DateRangePickerModel::openEmpty()
{
    open({}, {});
}

void DateRangePickerModel::previousMonth()
{
    // m_currentMonth is kept at the 1st of its month, so stepping never has to shorten the day as
    // it would from the 31st.
    m_currentMonth = m_currentMonth.addMonths(-1);
    emit changed();
}

void DateRangePickerModel::nextMonth()
{
    m_currentMonth = m_currentMonth.addMonths(1);
    emit changed();
}

int DateRangePickerModel::dayOfCell(int index) const
{
    // Weeks start on Monday: a month starting on a Monday fills the first cell.
    const int day = index + 2 - m_currentMonth.dayOfWeek();
    // dayOfWeek() is 1 for Monday to 7 for Sunday. For a month starting on Wednesday, cell 2 gives
    // 2 + 2 - 3 = 1, and cell 0 gives -1, hence a blank 0. Six weeks are always enough: a 31-day
    // month starting on Sunday ends in cell 36.
    return index >= 0 && index < 42 && day >= 1 && day <= m_currentMonth.daysInMonth() ? day : 0;
}

void DateRangePickerModel::tapCell(int index)
{
    const int day = dayOfCell(index);
    if (day == 0)
        return;
    const QDateTime tapped
        = pickerMidnight(QDate(m_currentMonth.year(), m_currentMonth.month(), day));
    // The first tap drops any earlier range and waits; rangeSelected is held back until there is
    // an end.
    if (!m_awaitingEndDate) {
        m_start = tapped;
        m_end.reset();
        m_awaitingEndDate = true;
        emit changed();
        return;
    }
    // The ends are put in order here: tapping the 20th and then the 5th gives 5 to 20. Tapping the
    // same day twice gives a range with equal ends.
    if (m_start && tapped < *m_start) {
        m_end = m_start;
        m_start = tapped;
    } else {
        m_end = tapped;
    }
    m_awaitingEndDate = false;
    emit changed();
    // Both ends are set by now: the flag is raised only together with m_start, and each branch
    // above sets m_end.
    emit rangeSelected(*m_start, *m_end);
}

// The presets keep the clock's time of day, except for the midnight that starts "thisMonth". At
// 15:00 on 10 March, "last7" normally runs from 15:00 on 4 March to 15:00 on the 10th. An unknown
// key changes nothing and emits nothing.
void DateRangePickerModel::selectPreset(const QString& key)
{
    // Fixed multiples of a day, not calendar days: today is one of the seven.
    const QDateTime now = Clock::instance().now();
    if (key == QLatin1String("today"))
        selectPresetRange(now, now);
    else if (key == QLatin1String("yesterday"))
        selectPresetRange(now.addSecs(-kDaySeconds), now.addSecs(-kDaySeconds));
    else if (key == QLatin1String("last7"))
        selectPresetRange(now.addSecs(-6 * kDaySeconds), now);
    else if (key == QLatin1String("last30"))
        selectPresetRange(now.addSecs(-29 * kDaySeconds), now);
    else if (key == QLatin1String("thisMonth"))
        selectPresetRange(pickerMidnight(pickerFirstOfMonth(now.date())), now);
}

// Replaces a half-finished selection as well, and turns the calendar to the month of the start.
void DateRangePickerModel::selectPresetRange(const QDateTime& start, const QDateTime& end)
{
    m_start = start;
    m_end = end;
    m_currentMonth = pickerFirstOfMonth(start.date());
    m_awaitingEndDate = false;
    emit changed();
    emit rangeSelected(start, end);
}

QString DateRangePickerModel::monthTitle() const
{
    static const char* const names[] = { "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December" };
    return QLatin1String(names[m_currentMonth.month() - 1]) + QLatin1Char(' ')
        + QString::number(m_currentMonth.year()).rightJustified(4, QLatin1Char('0'));
}

// Day, month and year without leading zeros: 5/3/2026 is 5 March.
QString DateRangePickerModel::dateText(const QDateTime& time)
{
    const QDate d = time.date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QString DateRangePickerModel::statusText() const
{
    // Must be tested first, since m_start is already set while the end is awaited.
    if (m_awaitingEndDate)
        return QStringLiteral("Select end date");
    if (!m_start)
        return QStringLiteral("Select start date");
    QString text = QStringLiteral("Selected: ") + dateText(*m_start);
    if (m_end)
        text += QStringLiteral(" - ") + dateText(*m_end);
    return text;
}

QVariantList DateRangePickerModel::cells() const
{
    // Marked by the exact instant: an end with a time of day marks no cell.
    const QDate today = Clock::instance().now().date();
    QVariantList out;
    // Blank cells are included with day 0 and no other keys, so the list always has 42 entries and
    // its index is the one tapCell takes.
    for (int i = 0; i < 42; ++i) {
        const int day = dayOfCell(i);
        QVariantMap cell { { QStringLiteral("day"), day } };
        if (day > 0) {
            const QDate date(m_currentMonth.year(), m_currentMonth.month(), day);
            const QDateTime midnight = pickerMidnight(date);
            // After taps on the 5th and the 8th, those two cells are end points and the 6th and
            // 7th are in range; the comparisons for inRange are strict, so no cell is both.
            const bool endPoint = (m_start && midnight == *m_start) || (m_start && m_end && midnight == *m_end);
            cell.insert(QStringLiteral("endPoint"), endPoint);
            cell.insert(QStringLiteral("inRange"),
                m_start && m_end && midnight > *m_start && midnight < *m_end);
            cell.insert(QStringLiteral("today"), date == today);
        }
        out << cell;
    }
    return out;
}

// Starts on Monday to match the columns dayOfCell lays out.
QStringList DateRangePickerModel::weekDays() const
{
    return { QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
        QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su") };
}

// The keys must stay the same as those selectPreset compares with, or the button would do nothing.
QVariantList DateRangePickerModel::presets() const
{
    auto preset = [](const char* key, const char* label, const QString& glyph) {
        return QVariantMap { { QStringLiteral("key"), QLatin1String(key) },
            { QStringLiteral("label"), QLatin1String(label) }, { QStringLiteral("glyph"), glyph } };
    };
    return { preset("today", "Today", QStringLiteral("☀")), preset("yesterday", "Yesterday", QStringLiteral("↶")),
        preset("last7", "Last 7 Days", QStringLiteral("▦")), preset("last30", "Last 30 Days", QStringLiteral("▤")),
        preset("thisMonth", "This Month", QStringLiteral("◷")) };
}
