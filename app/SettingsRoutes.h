#pragma once

#include <QVariant>
#include <QVariantMap>

// The branch details route: the page's two controllers, scoped to the route.
namespace SettingsRoutes {
QVariantMap branchDetailsProperties(const QVariant& arguments);
}
