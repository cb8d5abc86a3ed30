#pragma once

#include <QVariant>
#include <QVariantMap>

// The delivery desk's route: its controller, found in the registry or made
// there once and kept for the life of the terminal.
class DeliveryOrdersController;

namespace DeliveryRoutes {
QVariantMap deliveryOrdersProperties(const QVariant& arguments);
// The registered desk controller, registered for good when first asked for
// (its loads start then).
DeliveryOrdersController* deskController();
// The cloud-kitchen settings card over the permanent relay controller (made,
// not started, when none is registered yet), the card scoped to its page.
QVariantMap cloudKitchenSettingsProperties(const QVariant& arguments);
// The page of one relayed order ({"orderId"}), its controller registered
// under a tag of its own opening and gone with the page.
QVariantMap cloudKitchenOrderProperties(const QVariant& arguments);
}
