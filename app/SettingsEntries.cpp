/*
 * Describes the settings shell: which pages its sidebar offers, and how the properties of a page
 * are made. An entry pairs a title and icon with a page, whose property function runs when the
 * page is asked for and not while the list is built. Pages that have a route of their own borrow
 * its screen through routed(), the others name their QML file here. shellProperties registers the
 * shell controller for the route and links its navigation requests to the navigator.
 */
#include "SettingsEntries.h"

#include "AppNavigator.h"
#include "AppRoutes.h"
#include "BannerSettingsWiring.h"
#include "DataSyncController.h"
#include "ItemsRoutes.h"
#include "MenuViewModel.h"
#include "ServiceRegistry.h"
#include "SettingsRoutes.h"
#include "StoreInfoManager.h"
#include "SyncService.h"
#include "ThemeController.h"

#include <QPointer>

namespace {
SettingsPage page(const QString& url, std::function<QVariantMap()> properties = {})
{
    return SettingsPage { url, std::move(properties) };
}

// The page a route shows, made as the route makes it.
SettingsPage routed(const char* route)
{
    // The screen is copied into the function below, so that function does not depend on the
    // pointer found here. An unknown route gives an empty page, and a screen without a property
    // function gives an empty map.
    const RoutePage* found = AppRoutes::find(QLatin1String(route));
    if (!found)
        return {};
    const RouteScreen screen = found->screen;
    return page(screen.url,
        [screen] { return screen.properties ? screen.properties(QVariant()) : QVariantMap(); });
}

// Reloads categories, products and outlet menus one after the other. The model can be deleted
// while a fetch is suspended, so the guarded pointer is tested again before each step.
QCoro::Task<> reloadMenu()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (!registry.isRegistered<MenuViewModel>())
        co_return;
    QPointer<MenuViewModel> menu = registry.find<MenuViewModel>();
    if (menu)
        co_await menu->fetchCategories();
    if (menu)
        co_await menu->fetchProducts();
    if (menu)
        co_await menu->fetchEligibleOutletMenus();
}
}

namespace SettingsEntries {

// List order is sidebar order. The outlet type is read on each call: a retail outlet gets eight
// entries, another outlet nine, with the scale between Printer Settings and Support.
QList<SettingsEntry> entries()
{
    QList<SettingsEntry> list {
        { QStringLiteral("Appearance"), QStringLiteral("◐"),
            page(QStringLiteral("qrc:/Brelvo/Settings/qml/AppearanceSettingsScreen.qml"),
                &appearanceProperties) },
        { QStringLiteral("Branch Information"), QStringLiteral("⌂"),
            routed("/branch-information") },
        { QStringLiteral("Data Sync"), QStringLiteral("⟳"),
            page(QStringLiteral("qrc:/Brelvo/Settings/qml/DataSyncScreen.qml"),
                &dataSyncProperties) },
        { QStringLiteral("Device Information"), QStringLiteral("▣"),
            routed("/device-information") },
        { QStringLiteral("POS Settings"), QStringLiteral("☰"),
            page(QStringLiteral("qrc:/Brelvo/Settings/qml/PosSettingsScreen.qml"),
                [] { return SettingsRoutes::posSettingsProperties(QVariant()); }) },
        { QStringLiteral("Printer Settings"), QStringLiteral("⎙"), routed("/printer-settings") },
    };
    if (!StoreInfoManager::isRetail())
        list.append({ QStringLiteral("Weight Scale Settings"), QStringLiteral("⚖"),
            routed("/weight-screen") });
    list.append({ QStringLiteral("Support"), QStringLiteral("✆"), routed("/support") });
    list.append({ QStringLiteral("About"), QStringLiteral("ⓘ"), routed("/about-application") });
    return list;
}

QVariantMap shellProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // The start-up one is kept; without it one is registered for this route.
    BannerSettingsWiring::controller();
    // The shell gets the function and not a finished list, so it can ask for the entries again.
    auto* made = new SettingsShellController(&entries, registry.find<ThemeController>());
    auto* shell = registry.put(made);
    // The registry may return a shell registered earlier. That one is already set up, and
    // connecting it again would make one request navigate twice.
    if (shell == made) {
        shell->setSubPages({ { QStringLiteral("Category Layout"),
            page(QStringLiteral("qrc:/Brelvo/Items/qml/CategoryLayoutScreen.qml"),
                [] { return ItemsRoutes::categoryLayoutProperties(QVariant()); }) } });
        if (auto* navigator = registry.find<AppNavigator>())
            QObject::connect(shell, &SettingsShellController::navigationRequested, navigator,
                [navigator](const QString& route) { navigator->replace(route); });
    }
    return { { QStringLiteral("controller"), QVariant::fromValue(shell) } };
}

QVariantMap appearanceProperties()
{
    return { { QStringLiteral("theme"),
        QVariant::fromValue(ServiceRegistry::instance().find<ThemeController>()) } };
}

// Scoped to the route: the registry keeps the one made on the first visit
// of the page while Settings stays open.
QVariantMap dataSyncProperties()
{
    // The sync service may be absent, and the controller is then made with null. reloadMenu is
    // handed over as a function for the controller to run.
    ServiceRegistry& registry = ServiceRegistry::instance();
    SyncService* sync
        = registry.isRegistered<SyncService>() ? registry.find<SyncService>() : nullptr;
    auto* controller = registry.put(new DataSyncController(sync, &reloadMenu));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}
}
