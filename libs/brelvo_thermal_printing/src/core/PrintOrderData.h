#pragma once

#include <QString>
#include <QVariantMap>

// The order print map as the bill and KOT jobs read it.
namespace PrintOrderData {

// Copy of the data with "items" settled: "order_items" when "items" is
// absent, else an empty list.
QVariantMap withItems(const QVariantMap& orderData);
// Removes top-level customisation summaries ("item_variations": "Large",
// "modifiers: …", JSON-looking texts); note keys always stay.
void removeCustomisationSummaries(QVariantMap& data);
// The order's identifier for copy numbers and tracking: "order_serial_no",
// else "order_number", as text; empty when neither is there.
QString orderIdentifier(const QVariantMap& data);
// The first of the keys present (not null), as text.
QString firstText(const QVariantMap& data, const QStringList& keys);

} // namespace PrintOrderData
