#pragma once

#include <QVariant>
#include <QVariantMap>

// The report screens: each registers its controller in the registry (scoped
// to the route) and hands the registered one to the screen.
namespace ReportsRoutes {
// {"controller", "clockOutMode"}: clock-out mode only for {"clockOutMode": true}.
QVariantMap endShiftReportProperties(const QVariant& arguments);
// {"controller"}: the sales summary report's.
QVariantMap salesReportProperties(const QVariant& arguments);
// {"controller"}: the items report's.
QVariantMap itemReportProperties(const QVariant& arguments);
// {"controller"}: the counter sales report's.
QVariantMap counterSalesReportProperties(const QVariant& arguments);
// {"controller"}: the location stock report's.
QVariantMap locationStockReportProperties(const QVariant& arguments);
}
