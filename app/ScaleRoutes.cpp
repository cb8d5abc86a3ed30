/*
 * Supplies the weight screen with the shared scale controller and builds a new panel for each
 * weighed product. The scale controller is made once and stays registered for good. The panel
 * reaches the cart and the navigator through callbacks that search the registry when called, so it
 * holds no pointers to them.
 */
#include "ScaleRoutes.h"

#include "ApiService.h"
#include "AppNavigator.h"
#include "CartController.h"
#include "ItemAvailabilityCheck.h"
#include "Product.h"
#include "ScaleController.h"
#include "SellingWiring.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "WeightProductPanelController.h"

#include <QPointer>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_PeripheralsPlugin)

namespace ScaleRoutes {

QVariantMap weightScreenProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* scale = registry.find<ScaleController>();
    if (!scale)
        scale = registry.put(new ScaleController, { .permanent = true });
    return { { QStringLiteral("controller"), QVariant::fromValue(scale) },
        { QStringLiteral("navigator"), QVariant::fromValue(registry.find<AppNavigator>()) } };
}

QObject* weightPanel(const Product& product)
{
    WeightPanelServices s;
    // Without a client at this moment checkAvailability stays unset for this panel, even if one is
    // registered later.
    if (auto* api = ServiceRegistry::instance().find<ApiService>()) {
        // The panel can outlive the client, so the callback holds a QPointer and checks it on each
        // call.
        QPointer<ApiService> client(api);
        s.checkAvailability = [client](qint64 itemId, int quantity) -> QCoro::Task<QString> {
            if (!client)
                co_return QStringLiteral("Error in direct check: no back-office client");
            const ItemAvailability answer = co_await ItemAvailabilityCheck::ask(
                *client, StoreInfoManager::branchId(), SellingWiring::selectedCustomerId(), itemId, quantity, std::nullopt);
            if (!answer.answered)
                co_return QStringLiteral("Error in direct check: ") + answer.message;
            // The outcome is told only by the text: canAdd with the message "5 left" gives "✅ Item
            // can be added: 5 left".
            co_return (answer.canAdd ? QStringLiteral("✅ Item can be added: ") : QStringLiteral("🚫 Item cannot be added: "))
                + answer.message;
        };
    }
    // Without a cart the quantity is 0.
    s.cartQuantity = [](const QString& id) {
        const auto* cart = ServiceRegistry::instance().find<CartController>();
        return cart ? cart->getItemQuantity(id) : 0.0;
    };
    s.addToCart = [](const Product& p, const QJsonObject& map, const QString& price) {
        if (auto* cart = ServiceRegistry::instance().find<CartController>())
            cart->addToCartWithCustomizations(p, map, price);
    };
    s.openWeightScreen = [] {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(QStringLiteral("/weight-screen"));
    };
    auto* panel = new WeightProductPanelController(product, std::move(s));
    // The panel is made without a parent, so the QML engine deletes it once nothing there refers
    // to it. C++ code must not hold on to the pointer.
    QQmlEngine::setObjectOwnership(panel, QQmlEngine::JavaScriptOwnership);
    return panel;
}

}
