#include "TablesRoutes.h"

#include "AppNavigator.h"
#include "AppointmentsController.h"
#include "AppointmentsScreenController.h"
#include "CartPeers.h"
#include "DiningSectionsController.h"
#include "FloorController.h"
#include "FloorSheets.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Brelvo_TablesPlugin)

namespace {

// Dine-in chosen with nothing bound: the floor, or the seat picker.
class FloorCartNavigator : public CartNavigator {
public:
    void openRoute(const QString& route) override
    {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(route);
    }
    QCoro::Task<bool> showSeatPicker() override { return FloorSheets::instance().showSeatPicker(); }
};

} // namespace

QVariantMap TablesRoutes::floorProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    FloorController::Peers peers;
    peers.openMenu = [](const QVariant& menuArguments) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->replace(QStringLiteral("/menu"), menuArguments);
    };
    auto* floor = registry.put(
        new FloorController(DiningSectionsController::ensureRegistered(), arguments, std::move(peers)));
    return { { QStringLiteral("controller"), QVariant::fromValue(floor) } };
}

QVariantMap TablesRoutes::appointmentsProperties(const QVariant&)
{
    AppointmentsScreenController::Peers peers;
    peers.salon = StoreInfoManager::isSalon();
    peers.reloadFloor = [] { return DiningSectionsController::ensureRegistered().fetchDiningSections(); };
    peers.openRoute = [](const QString& route, const QVariantMap& arguments) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->push(route, arguments);
    };
    auto* screen = ServiceRegistry::instance().put(
        new AppointmentsScreenController(AppointmentsController::ensureRegistered(), std::move(peers)));
    return { { QStringLiteral("controller"), QVariant::fromValue(screen) } };
}

void TablesRoutes::registerCartNavigator()
{
    ServiceRegistry::instance().put<CartNavigator>(new FloorCartNavigator, { .permanent = true });
}
