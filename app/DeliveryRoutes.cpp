#include "DeliveryRoutes.h"

#include "AppNavigator.h"
#include "CloudKitchenCardController.h"
#include "DeliveryOrdersController.h"
#include "OrdersController.h"
#include "OutletRelayWiring.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_DeliveryPlugin)

namespace {
// An order number tapped on the desk opens the order details page, which
// the orders controller fills.
void openDeliveryOrderDetails(const Order& order)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* navigator = registry.find<AppNavigator>())
        navigator->push(QStringLiteral("/order-details"));
    if (auto* orders = registry.find<OrdersController>())
        orders->viewOrderDetails(order);
}
}

namespace DeliveryRoutes {

DeliveryOrdersController* deskController()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* controller = registry.find<DeliveryOrdersController>();
    if (!controller) {
        controller = registry.put(new DeliveryOrdersController, { .permanent = true });
        controller->setDetailsOpener(&openDeliveryOrderDetails);
    }
    return controller;
}

QVariantMap deliveryOrdersProperties(const QVariant&)
{
    return { { QStringLiteral("controller"), QVariant::fromValue(deskController()) } };
}

QVariantMap cloudKitchenSettingsProperties(const QVariant&)
{
    auto* card = ServiceRegistry::instance().put(
        new CloudKitchenCardController(outletRelayController(), StoreInfoManager::branchId()));
    return { { QStringLiteral("controller"), QVariant::fromValue(card) } };
}

}
