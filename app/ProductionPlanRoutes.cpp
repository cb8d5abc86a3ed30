/*
 * Builds the property map for the plans screen around one controller kept in the registry. Only
 * the ApiService pointer is looked up at construction; the branch, the user and the peer services
 * are handed over as functions that search the registry on each call. A login, a logout or a late
 * registration therefore shows up without rebuilding the controller.
 */
#include "ProductionPlanRoutes.h"

#include "ApiService.h"
#include "AuthController.h"
#include "PrintTrackingService.h"
#include "PrinterManager.h"
#include "ProductionPlanController.h"
#include "ServiceRegistry.h"
#include "SyncService.h"

namespace {
ServiceRegistry& services()
{
    return ServiceRegistry::instance();
}

// The logged-in staff member's branch; 0 before a login.
qint64 staffBranch()
{
    const AuthController* auth = services().find<AuthController>();
    if (!auth || !auth->user())
        return 0;
    return auth->user()->branchId.value_or(0);
}

ProductionPlanTicket::Peers ticketPeers()
{
    ProductionPlanTicket::Peers peers;
    peers.printerManager = [] { return services().find<PrinterManager>(); };
    peers.tracking = [] { return services().find<PrintTrackingService>(); };
    peers.sync = [] { return services().find<SyncService>(); };
    peers.userName = [] {
        const AuthController* auth = services().find<AuthController>();
        return auth ? auth->userName() : QString();
    };
    // Nobody logged in gives nullopt here, where staffBranch() gives 0 for the same case, so the
    // two must be tested differently.
    peers.userId = []() -> std::optional<qint64> {
        const AuthController* auth = services().find<AuthController>();
        if (!auth || !auth->user())
            return std::nullopt;
        return auth->user()->id;
    };
    return peers;
}
}

namespace ProductionPlanRoutes {

QVariantMap plansProperties(const QVariant&)
{
    // The registry keeps one already registered (with its filter and list);
    // a new one fetches once on registration.
    auto* controller = services().put(
        new ProductionPlanController(services().find<ApiService>(), &staffBranch, ticketPeers()));
    return { { QStringLiteral("controller"), QVariant::fromValue(controller) } };
}

}
