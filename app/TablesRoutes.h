#pragma once

#include <QVariant>
#include <QVariantMap>

// The dine-in floor's route ("/tables-list") and the cart's way to it.
namespace TablesRoutes {
// The floor's controller, scoped to the route, over the registered (or a
// new) sections controller; opening a table replaces the floor by "/menu".
QVariantMap floorProperties(const QVariant& arguments);
// The bookings calendar ("/appointments") over the registered (or a new)
// bookings controller; seating or starting a booking opens the floor.
QVariantMap appointmentsProperties(const QVariant& arguments);
// Registers the order type's navigator: the floor or the seat picker.
void registerCartNavigator();
}
