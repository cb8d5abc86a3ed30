#pragma once

#include "OrderDetails.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The payment card of the order page and the amounts its payment routes
// read from the order; nothing here computes money of its own.
namespace OrderPaymentRows {

// "Paid", "Unpaid", "Refunded", else "Pending".
QString statusLabel(const std::optional<qint64>& paymentStatus);
// The badge colour of a label, compared lower-cased; orange for any other.
QString statusColor(const QString& label);
// "Cash", "Card", "Mobile Banking", "Other", else "N/A".
QString methodLabel(const std::optional<qint64>& code);
// The leading run of the total that is neither digits nor a point, else the
// company symbol.
QString currencySymbol(const OrderDetails& order, const QString& companySymbol);
QString transactionAmount(const OrderDetails& order, const QString& companySymbol);

// { badge: {text, color, icon}, rows: [{label, value} | {label, badge}],
//   banner (empty: none), buttons: ["Pay Now"?, "Link / QR"?, "Change Method"],
//   watch (an unpaid order with an id) }.
QVariantMap card(const OrderDetails& order, const QString& companySymbol);

// A money text read with only its digits and its point kept: "₹1,250.00"
// gives 1250; nothing when the rest does not read as a number.
std::optional<double> readAmount(const QString& text);
// The total of a single-method payment ("0" when absent).
std::optional<double> payableTotal(const OrderDetails& order);
// The rounded total, else the total, else "0".
std::optional<double> splitTotal(const OrderDetails& order);
// The shortest decimal form with at least one decimal: 150.0, 99.5.
QString amountText(double amount);

} // namespace OrderPaymentRows
