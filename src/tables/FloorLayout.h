#pragma once

#include "AppointmentModel.h"
#include "TableModel.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

// The floor's arithmetic and texts, from the held tables and the route's
// arguments alone.
namespace FloorLayout {

// The floor's grids: one column per 200 of width, 1 to 12.
int floorColumns(double width);
// The picker sheet's grids: one column per 180 of width, 2 to 8.
int pickerColumns(double width);

struct Counts {
    int total = 0;
    int occupied = 0;
    int available = 0;
};
// Every held table once, merged or not; open bills do not count.
Counts countTables(const QMap<qint64, QList<TableModel>>& sectionTables);

// The booking the floor was opened for: the "appointment" entry, else the
// "reservation" one, of a map argument; none for any other argument.
std::optional<AppointmentModel> bookingOf(const QVariant& arguments);
// Only the "reservation" entry (the guest to seat when a table is opened).
std::optional<AppointmentModel> reservationOf(const QVariant& arguments);
bool hasAppointment(const QVariant& arguments);
// The teal strip's text; empty without a booking. seatLabel: "Table" or "Chair".
QString bannerText(const QVariant& arguments, const QString& seatLabel);

// The first table with that id, section by section.
std::optional<TableModel> findTable(const QMap<qint64, QList<TableModel>>& sectionTables, qint64 id);
// The table a tap opens: a merged member's primary when it is held, else itself.
TableModel openTarget(const QMap<qint64, QList<TableModel>>& sectionTables, const TableModel& table);

} // namespace FloorLayout
