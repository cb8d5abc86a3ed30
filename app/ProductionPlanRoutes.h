#pragma once

#include <QVariant>
#include <QVariantMap>

// The production plans screen: its controller is registered on the first
// opening (scoped to that route) and reused while it stays registered.
namespace ProductionPlanRoutes {
// {"controller"}: the registered production plan controller.
QVariantMap plansProperties(const QVariant& arguments);
}
