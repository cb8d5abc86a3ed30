#pragma once

#include <QVariant>
#include <QVariantMap>

// The screens of the items administration and the popular items page: each
// registers its controller in the registry (scoped to the route) and hands
// the registered one to the screen.
namespace ItemsRoutes {
QVariantMap itemsListProperties(const QVariant& arguments);
QVariantMap popularItemsProperties(const QVariant& arguments);
QVariantMap categoryLayoutProperties(const QVariant& arguments);
}
