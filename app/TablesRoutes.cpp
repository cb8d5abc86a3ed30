/*
 * Builds the controllers behind the floor, split and appointments routes and hands each to its
 * page as the "controller" property. Controllers reach navigation through callbacks that look up
 * AppNavigator when called, and do nothing if none is registered. A split runs as a round trip:
 * the floor's openSplit pushes "/table-split", splitProperties registers that route's controller,
 * and openTableSplit then finds it and waits for its finished signal.
 */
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
#include "TableManagementController.h"
#include "TableSplitController.h"

#include <QPointer>
#include <QCoro/QCoroSignal>

#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be referenced by name, or the linker may drop it and its
// types.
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

// Opens the split screen and waits until it closes with or without a result.
QCoro::Task<std::optional<bool>> openTableSplit(QVariantMap arguments)
{
    auto* navigator = ServiceRegistry::instance().find<AppNavigator>();
    if (!navigator || !navigator->push(QStringLiteral("/table-split"), arguments))
        co_return std::nullopt;
    // Looked up only after the push, since splitProperties registers this controller while the
    // route is being made.
    QPointer<TableSplitController> split = ServiceRegistry::instance().find<TableSplitController>();
    if (!split)
        co_return std::nullopt;
    const QVariant result = co_await qCoro(split.data(), &TableSplitController::finished);
    // An invalid variant means the screen closed without a result, which callers can tell apart
    // from an explicit false.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toBool();
}

} // namespace

QVariantMap TablesRoutes::splitProperties(const QVariant& arguments)
{
    TableSplitController::Peers peers;
    // The result isn't passed to pop(): openTableSplit takes it from the finished signal.
    peers.close = [](const QVariant&) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->pop();
    };
    // put() may return an instance that is already registered instead of the new one (TillRoutes
    // tests for this), so the page gets the returned pointer.
    auto* split = ServiceRegistry::instance().put(new TableSplitController(arguments, std::move(peers)));
    return { { QStringLiteral("controller"), QVariant::fromValue(split) } };
}

QVariantMap TablesRoutes::floorProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    FloorController::Peers peers;
    peers.openMenu = [](const QVariant& menuArguments) {
        if (auto* navigator = ServiceRegistry::instance().find<AppNavigator>())
            navigator->replace(QStringLiteral("/menu"), menuArguments);
    };
    peers.openSplit = [](QVariantMap splitArguments) { return openTableSplit(std::move(splitArguments)); };
    // Has to be set before the floor is made, because peers is moved into its constructor.
    peers.management = registry.put(new TableManagementController);
    auto* floor = registry.put(
        new FloorController(DiningSectionsController::ensureRegistered(), arguments, std::move(peers)));
    return { { QStringLiteral("controller"), QVariant::fromValue(floor) } };
}

QVariantMap TablesRoutes::appointmentsProperties(const QVariant&)
{
    AppointmentsScreenController::Peers peers;
    // Read once, as the route's properties are built, unlike the callbacks below, which look up
    // their targets on each call.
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
    // Registered under the CartNavigator interface, as the concrete class is visible only in this
    // source file.
    ServiceRegistry::instance().put<CartNavigator>(new FloorCartNavigator, { .permanent = true });
}
