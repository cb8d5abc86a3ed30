#include "TillRoutes.h"

#include "AppNavigator.h"
#include "DashboardController.h"
#include "PopularItemsController.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TillController.h"
#include "TillOpeningState.h"
#include "TillRuleWait.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_TillPlugin)

namespace TillRoutes {

QVariantMap tillOpeningProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* made = new TillOpeningState;
    auto* state = registry.put(made);
    // One shared with a page still leaving is already connected.
    auto* navigator = registry.find<AppNavigator>();
    if (state == made && navigator)
        QObject::connect(state, &TillOpeningState::navigationRequested, navigator,
            [navigator](const QString& route) { navigator->replaceAll(route); });
    return { { QStringLiteral("controller"), QVariant::fromValue(state) } };
}

bool openingGivesWayTo(const QString& route)
{
    if (route == QLatin1String("/till-opening") || route == QLatin1String("/login"))
        return true;
    // Nothing sells while the branch has not said whether the till comes first.
    if (TillRuleWait::instance().waiting())
        return false;
    if (!StoreInfoManager::tillManagementEnabled())
        return true;
    const auto* till = ServiceRegistry::instance().find<TillController>();
    return till && till->hasActiveSession();
}

QVariantMap dashboardProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // A registered dashboard is kept with its figures; a new one loads today.
    auto* controller = registry.put(new DashboardController);
    auto* popular = registry.put(new PopularItemsController);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) },
        { QStringLiteral("popularController"), QVariant::fromValue(popular) } };
}
}
