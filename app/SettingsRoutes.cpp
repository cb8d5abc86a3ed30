/*
 * Builds the property maps that settings pages receive from their routes. The functions find or
 * register the page's controllers in the service registry and return them under the names the QML
 * side reads. Where the registry already holds a controller it returns that one, so a caller must
 * go on with the result of put() and not with the object it passed in.
 */
#include "SettingsRoutes.h"

#include "DeliveryRoutes.h"
#include "PosSettingsController.h"
#include "PosSettingsWiring.h"

#include "AppNavigator.h"
#include "BannerSettingsWiring.h"
#include "BranchDetailsController.h"
#include "BranchInfoController.h"
#include "BranchMapController.h"
#include "CallerIdCardController.h"
#include "DeviceInfoController.h"
#include "DirectionsService.h"
#include "EnvironmentConfig.h"
#include "QtPositionProvider.h"
#include "ServiceRegistry.h"
#include "SettingsController.h"

#include <QtQml/qqmlextensionplugin.h>

// Keeps the statically linked settings module in the program, so that its QML files can be found
// at run time.
Q_IMPORT_QML_PLUGIN(Brelvo_SettingsPlugin)

namespace {
// Takes the reader as a function pointer so that the call, and what it throws, happens inside the
// try. The fallback replaces an exception only; an empty value that was read is returned as it is.
QString branchDetailsSetting(QString (*read)(), const QString& fallback)
{
    try {
        return read();
    } catch (const std::exception&) {
        return fallback; // no environment file loaded
    }
}
}

namespace SettingsRoutes {

QVariantMap branchDetailsProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* made = new BranchDetailsController(arguments);
    // The registry keeps one already registered; it loads when first registered.
    auto* details = registry.put(made);
    auto* navigator = registry.find<AppNavigator>();
    // Connects just the controller made here. One registered earlier has its connections, and a
    // second set would make one back request pop two pages.
    if (details == made && navigator) {
        QObject::connect(details, &BranchDetailsController::navigationRequested, navigator,
            [navigator](const QString& route) { navigator->replace(route); });
        QObject::connect(details, &BranchDetailsController::backRequested, navigator,
            [navigator] { navigator->pop(); });
    }
    BranchMapController::Services services;
    services.position = std::make_unique<QtPositionProvider>(
        branchDetailsSetting(&EnvironmentConfig::positionNmeaFile, QString()));
    services.directions = new DirectionsService(
        branchDetailsSetting(&EnvironmentConfig::mapsApiHost, QStringLiteral("https://maps.googleapis.com")),
        branchDetailsSetting(&EnvironmentConfig::mapsApiKey, QString()));
    services.mapsWebHost
        = branchDetailsSetting(&EnvironmentConfig::mapsWebHost, QStringLiteral("https://www.google.com"));
    // The map controller is built on the registered details controller, so both work on the same
    // branch. The services are moved because the position provider has a single owner.
    auto* map = registry.put(new BranchMapController(details, std::move(services)));
    return { { QStringLiteral("controller"), QVariant::fromValue(details) },
        { QStringLiteral("mapController"), QVariant::fromValue(map) } };
}

QVariantMap callerIdSettingsProperties(const QVariant&)
{
    auto* card = ServiceRegistry::instance().put(new CallerIdCardController);
    return { { QStringLiteral("controller"), QVariant::fromValue(card) } };
}

// Gathers three controllers for one page. The two helper functions return whole property maps,
// from which the "controller" value is taken, so renaming that key there would leave an invalid
// value here.
QVariantMap posSettingsProperties(const QVariant& arguments)
{
    return { { QStringLiteral("controller"), QVariant::fromValue(PosSettingsWiring::controller()) },
        { QStringLiteral("cloudKitchen"),
            DeliveryRoutes::cloudKitchenSettingsProperties(arguments).value(QStringLiteral("controller")) },
        { QStringLiteral("callerId"), callerIdSettingsProperties(arguments).value(QStringLiteral("controller")) } };
}

QVariantMap deviceInformationProperties(const QVariant&)
{
    // The registry keeps one already registered; a new one loads when registered.
    auto* controller = ServiceRegistry::instance().put(new DeviceInfoController);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap branchInformationProperties(const QVariant&)
{
    auto* controller = ServiceRegistry::instance().put(new BranchInfoController);
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap bannerSettingsProperties(const QVariant&)
{
    return { { QStringLiteral("controller"), QVariant::fromValue(BannerSettingsWiring::controller()) } };
}
}
