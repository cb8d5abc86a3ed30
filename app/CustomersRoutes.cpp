#include "CustomersRoutes.h"

#include "ApiService.h"
#include "AppNavigator.h"
#include "CustomerForms.h"
#include "CustomersWiring.h"
#include "ServiceRegistry.h"
#include "UserListController.h"

QVariantMap CustomersRoutes::peopleProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* table = registry.put(new UserListController(registry.find<ApiService>()));
    return { { QStringLiteral("controller"), QVariant::fromValue(table) },
        { QStringLiteral("forms"), QVariant::fromValue(CustomersWiring::customerForms()) },
        { QStringLiteral("navigator"), QVariant::fromValue(registry.find<AppNavigator>()) } };
}
