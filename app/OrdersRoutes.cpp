#include "OrdersRoutes.h"

#include "AppNavigator.h"
#include "AuthController.h"
#include "OrdersController.h"
#include "OrdersRelayTab.h"
#include "OrdersScreenController.h"
#include "ServiceRegistry.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_OrdersPlugin)

namespace OrdersRoutes {

QVariantMap ordersListProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* orders = registry.find<OrdersController>();
    if (!orders)
        orders = registry.put(new OrdersController, { .permanent = true });
    OrdersScreenController::Navigation navigation;
    navigation.push = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(route);
    };
    navigation.replaceAll = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->replaceAll(route);
    };
    navigation.login = [] {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(QStringLiteral("/login"));
    };
    // Scoped to the route: the registry deletes it when the screen closes.
    auto* screen = registry.put(new OrdersScreenController(orders, registry.find<AuthController>(),
        registry.find<OrdersRelayTab>(), std::move(navigation)));
    return { { QStringLiteral("controller"), QVariant::fromValue(screen) } };
}

}
