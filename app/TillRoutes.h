#pragma once

#include <QVariant>
#include <QVariantMap>

// The till opening route: its state, scoped to the route, whose way on
// replaces the whole stack; the dashboard route with its controllers.
namespace TillRoutes {
QVariantMap tillOpeningProperties(const QVariant& arguments);
// {"controller", "popularController"}: the dashboard's, and the popular
// items panel's that "/items" shows too.
QVariantMap dashboardProperties(const QVariant& arguments);
// The till opening screen gives way only to the login, or to another
// screen once the till is open (or no longer managed), whatever dialog
// asks over it.
bool openingGivesWayTo(const QString& route);
}
