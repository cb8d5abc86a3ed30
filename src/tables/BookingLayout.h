#pragma once

#include "AppointmentModel.h"

#include <QList>
#include <QRectF>

#include <optional>

// One day's bookings placed on the hour grid: 07:00 at the top, 22:00 at
// the bottom, 80 px an hour; overlapping bookings share their group's width.
namespace BookingLayout {

constexpr double kPxPerMinute = 4.0 / 3.0;
constexpr int kGridTopMinute = 7 * 60;
constexpr double kGridHeight = 1200;
constexpr double kMinHeight = 38;

struct Placed {
    int index = 0; // into the day's list
    int column = 0;
    int columns = 1;
};

int startMin(const AppointmentModel& booking);
int endMin(const AppointmentModel& booking);

// Bookings with a start time, sorted by start (ties keep their order),
// in overlap groups, each in the first column free at its start.
QList<Placed> layout(const QList<AppointmentModel>& day);

// The drawn rectangle within the grid, none when the booking starts before
// 07:00 or at 22:00 or later.
std::optional<QRectF> blockRect(
    const AppointmentModel& booking, const Placed& placed, int dayIndex, double dayWidth);

} // namespace BookingLayout
