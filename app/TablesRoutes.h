#pragma once

#include <QVariant>
#include <QVariantMap>

// The dine-in floor's route ("/tables-list"), its split screen and the
// cart's way to the floor.
namespace TablesRoutes {
// The floor's controller, scoped to the route, over the registered (or a
// new) sections controller; opening a table replaces the floor by "/menu".
QVariantMap floorProperties(const QVariant& arguments);
// The bookings calendar ("/appointments") over the registered (or a new)
// bookings controller; seating or starting a booking opens the floor.
QVariantMap appointmentsProperties(const QVariant& arguments);
// "/table-split": the split screen's controller, scoped to the route; it
// goes back with its result.
QVariantMap splitProperties(const QVariant& arguments);
// Registers the order type's navigator: the floor or the seat picker.
void registerCartNavigator();
}
