#include "CustomersRoutes.h"

#include "ApiService.h"
#include "AppNavigator.h"
#include "CustomerDetailController.h"
#include "CustomerDuesController.h"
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

QVariantMap CustomersRoutes::detailProperties(const QVariant& arguments)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Tagged with the customer, so an opening for another customer never
    // finds this one.
    auto* detail = new CustomerDetailController(registry.find<ApiService>(), arguments);
    const QString tag = QStringLiteral("customer:%1").arg(detail->customerId());
    detail = registry.put(detail, { .tag = tag });
    return { { QStringLiteral("controller"), QVariant::fromValue(detail) },
        { QStringLiteral("navigator"), QVariant::fromValue(registry.find<AppNavigator>()) } };
}

QVariantMap CustomersRoutes::duesProperties(const QVariant&)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    auto* dues = registry.put(new CustomerDuesController(registry.find<ApiService>()));
    return { { QStringLiteral("controller"), QVariant::fromValue(dues) },
        { QStringLiteral("navigator"), QVariant::fromValue(registry.find<AppNavigator>()) } };
}
