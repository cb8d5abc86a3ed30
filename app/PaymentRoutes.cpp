/*
 * Makes the payment screen's controller for the route and returns it with the order-type
 * controllers as the page's properties.
 */
#include "PaymentRoutes.h"

#include "AppNavigator.h"
#include "CartController.h"
#include "CartPanelWiring.h"
#include "ContactController.h"
#include "PaymentController.h"
#include "PaymentScreenController.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_CustomersPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_PaymentScreenPlugin)

namespace PaymentRoutes {

QVariantMap paymentScreenProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    PaymentScreenPeers peers;
    peers.replaceRoute = [](const QString& route) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->replace(route);
    };
    // Pushed, not replaced as above, so the screen beneath stays in the history.
    peers.openOrderSuccess = [] {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(QStringLiteral("/orderSuccess"));
    };
    peers.isFnB = [] { return StoreInfoManager::isFnB(); };
    // Registered without the permanent option, so it goes with the route. The cart and payment
    // lookups give null when nothing is registered.
    auto* controller = registry.put(new PaymentScreenController(
        registry.find<CartController>(), registry.find<PaymentController>(),
        &ContactController::shared(), std::move(peers)));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) },
        { QStringLiteral("orderTypeControllers"), CartPanelWiring::slotControllers() } };
}

QVariantMap paymentSettingsProperties(const QVariant&)
{
    // This page gets no controller from here, hence the empty map.
    return {};
}

}
