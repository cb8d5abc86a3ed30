#include "StockReceivingRoutes.h"

#include "ApiService.h"
#include "AppNavigator.h"
#include "IncomingTransfersController.h"
#include "ReceiveIncomingTransferState.h"
#include "ReceiveStockIssueState.h"
#include "ServiceRegistry.h"
#include "StockIssuesController.h"

namespace {
StockIssuesController* issueController()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* found = registry.find<StockIssuesController>())
        return found;
    return registry.put(new StockIssuesController(registry.find<ApiService>()));
}

IncomingTransfersController* transferController()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (auto* found = registry.find<IncomingTransfersController>())
        return found;
    return registry.put(new IncomingTransfersController(registry.find<ApiService>()));
}

// A new key for each opening, so two pages of one kind never share a state.
QString openingTag()
{
    static quint64 openings = 0;
    return QStringLiteral("opening:%1").arg(++openings);
}

QVariant navigator()
{
    return QVariant::fromValue(ServiceRegistry::instance().find<AppNavigator>());
}
} // namespace

namespace StockReceivingRoutes {

QVariantMap stockIssuesProperties(const QVariant&)
{
    return { { QStringLiteral("issueController"), QVariant::fromValue(issueController()) },
        { QStringLiteral("transferController"), QVariant::fromValue(transferController()) },
        { QStringLiteral("navigator"), navigator() } };
}

QVariantMap receiveStockIssueProperties(const QVariant& arguments)
{
    auto* form = ServiceRegistry::instance().put(
        new ReceiveStockIssueState(issueController(), arguments), { .tag = openingTag() });
    return { { QStringLiteral("form"), QVariant::fromValue(form) }, { QStringLiteral("navigator"), navigator() } };
}

QVariantMap receiveIncomingTransferProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* form = registry.put(
        new ReceiveIncomingTransferState(transferController(), arguments, registry.find<ApiService>()),
        { .tag = openingTag() });
    return { { QStringLiteral("form"), QVariant::fromValue(form) }, { QStringLiteral("navigator"), navigator() } };
}
}
