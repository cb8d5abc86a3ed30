#pragma once

#include <QVariant>
#include <QVariantMap>

// The customers list's routes ("/people-screen" and "/customers"), a
// customer's detail page and the customer dues.
namespace CustomersRoutes {
// The customers table, scoped to the route (a registered one stays in use),
// with the customer forms and the navigator.
QVariantMap peopleProperties(const QVariant& arguments);
// A new detail controller for each opening, read from {"customerId": id}.
QVariantMap detailProperties(const QVariant& arguments);
// The dues controller, scoped to the route; its registration loads.
QVariantMap duesProperties(const QVariant& arguments);
}
