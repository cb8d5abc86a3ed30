#include "DeliveryRoutes.h"

#include "AppNavigator.h"
#include "CloudKitchenCardController.h"
#include "CloudKitchenOrderDetailController.h"
#include "CloudKitchenOrderPage.h"
#include "DeliveryOrdersController.h"
#include "OrdersController.h"
#include "OutletRelayWiring.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDesktopServices>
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

QVariantMap cloudKitchenOrderProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    const qint64 orderId = arguments.toMap().value(QStringLiteral("orderId")).toLongLong();
    // A tag per opening: two pages on one order each own their controller.
    static quint64 openings = 0;
    const QString tag = QString::number(orderId) + u'#' + QString::number(++openings);
    auto* controller = registry.put(new CloudKitchenOrderDetailController(orderId), { .tag = tag });
    auto* page = registry.put(new CloudKitchenOrderPage(controller, [](const QUrl& url) { return QDesktopServices::openUrl(url); }),
        { .tag = tag });
    return { { QStringLiteral("page"), QVariant::fromValue(page) },
        { QStringLiteral("navigator"), QVariant::fromValue(registry.find<AppNavigator>()) } };
}

QVariantMap cloudKitchenSettingsProperties(const QVariant&)
{
    auto* card = ServiceRegistry::instance().put(
        new CloudKitchenCardController(outletRelayController(), StoreInfoManager::branchId()));
    return { { QStringLiteral("controller"), QVariant::fromValue(card) } };
}

}
