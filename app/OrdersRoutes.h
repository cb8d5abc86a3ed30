#pragma once

#include <QVariant>
#include <QVariantMap>

// The orders list's and the order page's routes: the one orders controller
// (made and kept when missing) and a controller that goes with the screen.
namespace OrdersRoutes {
QVariantMap ordersListProperties(const QVariant& arguments);
QVariantMap orderDetailsProperties(const QVariant& arguments);
}
