/*
 * Supplies each items screen with its controller as a "controller" property, made when the route's
 * properties are requested.
 */
#include "ItemsRoutes.h"

#include "CategoryLayoutController.h"
#include "ItemsController.h"
#include "PopularItemsController.h"
#include "ServiceRegistry.h"

#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked QML plugin so that the linker keeps it; the macro belongs
// outside any namespace.
Q_IMPORT_QML_PLUGIN(Brelvo_ItemsPlugin)

namespace ItemsRoutes {

QVariantMap itemsListProperties(const QVariant&)
{
    // The registry keeps one already registered; its start-up loads the items.
    auto* controller = ServiceRegistry::instance().put(new ItemsController);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap popularItemsProperties(const QVariant&)
{
    auto* controller = ServiceRegistry::instance().put(new PopularItemsController);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap categoryLayoutProperties(const QVariant&)
{
    // put() may return an earlier controller, so load() is called on the returned one.
    auto* controller = ServiceRegistry::instance().put(CategoryLayoutController::forApplication());
    controller->load();
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

}
