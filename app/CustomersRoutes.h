#pragma once

#include <QVariant>
#include <QVariantMap>

// The customers list's routes ("/people-screen" and "/customers").
namespace CustomersRoutes {
// The customers table, scoped to the route (a registered one stays in use),
// with the customer forms and the navigator.
QVariantMap peopleProperties(const QVariant& arguments);
}
