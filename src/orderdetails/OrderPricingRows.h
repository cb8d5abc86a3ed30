#pragma once

#include "OrderDetails.h"

#include <QJsonValue>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The pricing card of the order page, the delivery platforms' charges, the
// pre-order panel and the loyalty card, as the back office sent them. Rows:
//   { kind: "price", icon, label, amount, discount, total }
//   { kind: "heading", label }
//   { kind: "hybrid", amount, platform, yours }
namespace OrderPricingRows {

// Every number with three or more decimals inside the text at two decimals.
QString tidyAmount(const QString& text);
// A number as is, a numeric text read; anything else 0.
double parseChargeAmount(const QJsonValue& value);
QString paymentMethodLabel(const QString& method);
QString aggregatorChargeLabel(const std::optional<QString>& type);
QString aggregatorChargeIcon(const std::optional<QString>& type);

// Subtotal to the platform charges; currency is the company's symbol.
QVariantList pricingRows(const OrderDetails& order, const QString& currency);
// The delivery platform's charges, discounts and deductions.
QVariantList aggregatorChargeRows(const QList<QJsonObject>& charges);
// Total, and Rounded Total when there was a round-off.
QVariantList totalRows(const OrderDetails& order);

bool showsPreOrderPanel(const OrderDetails& order);
// { shown, scheduledFor, advancePaid, balancePaid, balanceDue, shipment: [{label, value}],
//   payments: [{ text, ref, paidAt }] }; absent keys show no line.
QVariantMap preOrderPanel(const OrderDetails& order);
// "150.50" for two balance payments, the sent text for one, empty for none.
QString balancePaidText(const QList<QJsonObject>& transactions);

// [{label, value}]; empty when nothing was earned or redeemed.
QVariantList loyaltyRows(const OrderDetails& order);
// Shortest exact form with at least one decimal: 50.0, 12.5.
QString pointsText(double points);

} // namespace OrderPricingRows
