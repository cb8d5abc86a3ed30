#pragma once

#include <QVariant>
#include <QVariantMap>

// The till opening route: its state, scoped to the route, whose way on
// replaces the whole stack.
namespace TillRoutes {
QVariantMap tillOpeningProperties(const QVariant& arguments);
}
