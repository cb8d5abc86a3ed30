#pragma once

#include <QVariant>
#include <QVariantMap>

// The orders list's route: the one orders controller (made and kept when
// missing) and a screen controller that goes with the screen.
namespace OrdersRoutes {
QVariantMap ordersListProperties(const QVariant& arguments);
}
