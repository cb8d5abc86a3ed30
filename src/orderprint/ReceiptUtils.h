#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Order fields as bills and KOTs print them.
namespace ReceiptUtils {
// A number as is, or text read as a number; anything else 0.
double number(const QVariant& value);
// "Dine In", "Takeaway", "Delivery", "POS", or the value's own text.
QString formatOrderType(const QVariant& value);
// One address line of a map ("apartment", "address", "city", "post_code")
// or a text; the fallback when nothing is left.
QString formatDeliveryAddress(const QVariant& value, const QString& fallback = {});
// An empty, "walking customer", "walk-in customer" or "guest" name, or the
// walk-in customer's placeholder e-mail (its domain, the word "walking", or
// the placeholder address itself).
bool isWalkInCustomer(const QVariant& name, const QVariant& email);
// A quantity in its shortest decimal form with at least one decimal: 2 as
// "2.0", 1.5 as "1.5".
QString decimalText(double value);
} // namespace ReceiptUtils

// A local number "POS-<device>-<date>-<seq>" as printed: the terminal index,
// the date and the sequence of at least three digits; server numbers unchanged.
QString displayOrderNumber(const QString& number, std::optional<int> terminalIndex);
QString displayOrderNumber(const QString& number);
// "D3-42" prints as "42"; other tokens unchanged.
QString displayToken(const QString& token);

namespace ReceiptItemLabels {
// Grams of 1000 or more as kilograms ("1250 gm" → "1.25 kg"); anything else unchanged.
QString weight(const QString& text);
// One extra as a map: a text as its "name"; an unnamed add-on named after
// "addon_item_name" and its variation names.
QVariantMap extraLine(const QVariant& extra);
// One "item_extras" element: "name" (with " - " and the variation names),
// "price" and "quantity" where given.
QVariantMap addonLine(const QVariant& extra);
} // namespace ReceiptItemLabels

// "lat ; lng" with up to six decimals; none for unreadable, 0/0 or out of range.
std::optional<QString> gpsText(const QVariant& latitude, const QVariant& longitude);

namespace ReceiptTaxFormat {
// Two decimals, halves (and a hair below) away from zero; never "-0.00".
QString amount(double value);
// Copies of tax rows with "tax_amount" rounded and "tax_amount_formatted" set.
QVariantList breakdown(const QVariantList& rows);
} // namespace ReceiptTaxFormat
