#include "TillRoutes.h"

#include "AppNavigator.h"
#include "ServiceRegistry.h"
#include "TillOpeningState.h"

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
}
