#include "CustomerFormsHost.h"

#include "CustomersWiring.h"

CustomerFormsHost* CustomerFormsHost::create(QQmlEngine*, QJSEngine*)
{
    return new CustomerFormsHost;
}

CustomerForms* CustomerFormsHost::forms() const
{
    return CustomersWiring::customerForms();
}
