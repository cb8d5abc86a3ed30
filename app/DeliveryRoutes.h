#pragma once

#include <QVariant>
#include <QVariantMap>

// The delivery desk's route: its controller, found in the registry or made
// there once and kept for the life of the terminal.
namespace DeliveryRoutes {
QVariantMap deliveryOrdersProperties(const QVariant& arguments);
}
