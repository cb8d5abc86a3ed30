/*
 * Prepares the report screens: each function makes a controller, offers it to the registry and
 * returns the registered one in the screen's property map. What put() returns can be an earlier
 * controller, so the new object's pointer must not be used after the call. The services are looked
 * up when the function runs and passed to the constructor.
 */
#include "ReportsRoutes.h"

#include "ApiService.h"
#include "AppRoutes.h"
#include "AuthController.h"
#include "CounterSalesReportController.h"
#include "EndShiftReportController.h"
#include "ItemReportController.h"
#include "LocationStockReportController.h"
#include "PrinterManager.h"
#include "ReportsController.h"
#include "ServiceRegistry.h"

#include <QtQml/qqmlextensionplugin.h>

// Pulls in the statically linked QML module, which the linker could otherwise leave out.
Q_IMPORT_QML_PLUGIN(Brelvo_ReportsPlugin)

namespace {
// Looks the AuthController up when the clock-out runs, not when the screen opens. Without one the
// task simply finishes.
QCoro::Task<> completeClockOut()
{
    if (auto* auth = ServiceRegistry::instance().find<AuthController>())
        co_await auth->completeClockOut();
}
}

namespace ReportsRoutes {

QVariantMap endShiftReportProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // The registry keeps one already registered.
    auto* controller = registry.put(new EndShiftReportController(
        registry.find<ApiService>(), registry.find<PrinterManager>(), &completeClockOut));
    // The mode is read from the arguments at each opening, so it is right even when the controller
    // is reused.
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) },
        { QStringLiteral("clockOutMode"), AppRoutes::clockOutModeOf(arguments) } };
}

QVariantMap salesReportProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Registering starts the order list of today's range.
    auto* controller
        = registry.put(new ReportsController(registry.find<ApiService>(), registry.find<PrinterManager>()));
    // The map carries a plain pointer and does not keep the controller alive.
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap itemReportProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Registering starts the current month's report.
    auto* controller = registry.put(new ItemReportController(registry.find<ApiService>()));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap counterSalesReportProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Registering starts today's report.
    auto* controller = registry.put(
        new CounterSalesReportController(registry.find<ApiService>(), registry.find<PrinterManager>()));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

QVariantMap locationStockReportProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* controller = registry.put(
        new LocationStockReportController(registry.find<ApiService>(), registry.find<PrinterManager>()));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

}
