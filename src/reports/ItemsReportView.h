#pragma once

#include "ItemsReportData.h"

#include <QVariantMap>

// What the items report screen shows of a report above its item list, as
// ready texts:
//  cards [{label, value, glyph, accent}];
//  categories [{name, quantity}] for the category chart;
//  types {vegQuantity, vegItems, nonVegQuantity, nonVegItems} for the ring;
//  topItems [{rank, name, category, type, quantityText}], every one given.
namespace ItemsReportView {
QVariantMap of(const ItemsReportData& report);
}
