#pragma once

#include "SalesSummaryReport.h"

#include <QVariantMap>

// What the sales summary screen shows of a report, as ready texts; amounts
// are the symbol and two decimals, never grouped:
//  cards [{label, value, glyph, accent}];
//  orderTypes [{name, amount, count}], payments [{name, amount}] for the charts;
//  topItems [{rank, name, sku (empty when "N/A"), revenue, quantity}], the first 10;
//  aggregators [{name, orders, revenue, commission, net}];
//  discounts [{label, value}], sourceCount; taxes [{name, value}].
namespace SalesSummaryView {
QVariantMap of(const SalesSummaryReport& report, const QString& currencySymbol);
QString money(double amount, const QString& currencySymbol);
}
