/*
 * Turns one day's bookings into rectangles in pixels. layout() sorts the timed ones by start,
 * gathers chains of overlapping bookings into groups and hands out columns; blockRect() then takes
 * one Placed and divides the day's width by its column count. Both read the times through
 * startMin() and endMin(), so columns and heights rest on the same minutes.
 */
#include "BookingLayout.h"

#include "BookingFormat.h"

#include <algorithm>

namespace BookingLayout {

int startMin(const AppointmentModel& booking)
{
    return booking.reservedTime ? BookingFormat::minutesOf(*booking.reservedTime) : 0;
}

int endMin(const AppointmentModel& booking)
{
    // An end text without a ":" counts as missing, and the booking then lasts 30 minutes from its
    // start.
    if (booking.endTime && booking.endTime->split(QLatin1Char(':')).size() >= 2)
        return BookingFormat::minutesOf(*booking.endTime);
    return startMin(booking) + 30;
}

QList<Placed> layout(const QList<AppointmentModel>& day)
{
    struct Timed {
        int index;
        int start;
        int end;
    };
    QList<Timed> sorted;
    for (int i = 0; i < day.size(); ++i)
        if (day[i].reservedTime)
            sorted.append({ i, startMin(day[i]), endMin(day[i]) });
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Timed& a, const Timed& b) { return a.start < b.start; });

    QList<Placed> out;
    for (qsizetype first = 0; first < sorted.size();) {
        qsizetype last = first + 1;
        int groupEnd = sorted[first].end;
        // Overlap is chained: 9:00–10:00, 9:30–10:30 and 10:00–11:00 form one group. The third
        // finds column 0 ending at 600, its own start, and reuses it, so each gets two columns.
        while (last < sorted.size() && sorted[last].start < groupEnd) {
            groupEnd = std::max(groupEnd, sorted[last].end);
            ++last;
        }
        QList<int> columnEnds;
        const qsizetype groupStart = out.size();
        for (qsizetype i = first; i < last; ++i) {
            int column = 0;
            while (column < columnEnds.size() && columnEnds[column] > sorted[i].start)
                ++column;
            if (column == columnEnds.size())
                columnEnds.append(sorted[i].end);
            else
                columnEnds[column] = sorted[i].end;
            out.append({ sorted[i].index, column, 0 });
        }
        for (qsizetype i = groupStart; i < out.size(); ++i)
            out[i].columns = int(columnEnds.size());
        first = last;
    }
    return out;
}

std::optional<QRectF> blockRect(
    const AppointmentModel& booking, const Placed& placed, int dayIndex, double dayWidth)
{
    const int start = startMin(booking);
    const double top = (start - kGridTopMinute) * kPxPerMinute;
    if (top < 0 || top >= kGridHeight)
        return std::nullopt;
    // A 20 minute booking would be about 27 px high; it is raised to 38 and drawn 36 high after
    // the gap.
    const double height = std::max((endMin(booking) - start) * kPxPerMinute, kMinHeight);
    const double columnWidth = (dayWidth - 4) / placed.columns;
    return QRectF(dayIndex * dayWidth + placed.column * columnWidth + 2, top + 1,
        columnWidth - 2, height - 2);
}

} // namespace BookingLayout
