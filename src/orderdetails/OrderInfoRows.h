#pragma once

#include "OrderDetails.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The order page's read-only description of an order: its information card
// with the status badge, the customer card, the rider card and the date
// formats the reprints share. Rows are maps for the QML to draw:
// { label, value } or { label, badge: true }, "gapBefore" where a gap opens.
namespace OrderInfoRows {

// The status row's text: the label of the code, else status_name, else "N/A".
QString statusLabel(const OrderDetails& order);
// { text (upper case), color, icon } from the lower-cased label.
QVariantMap statusBadge(const QString& label, bool dark);
// order_type_text, else the label of the code, else "Unknown".
QString orderTypeLabel(const OrderDetails& order);
// order_type_text naming delivery (any case), or type 5.
bool isDeliveryOrder(const OrderDetails& order);

QVariantList infoRows(const OrderDetails& order);
QVariantList userRows(const OrderDetails& order);

// The rider card: { status, statusColor (none without a current status),
// rows: [{label, value}], timeline: [{label, time, current}] }.
QVariantMap riderCard(const orderdetails::RiderInfo& rider);
QString riderStatusColor(const QString& currentStatus);
// "05 Mar 2024  14:37" in local time; the text itself when it does not read.
QString formatRiderTimestamp(const QString& text);

// "5 Mar 2024, 2:07 PM", "5 Mar 2024" without a time; what was given,
// joined, when it does not read.
QString formatOrderDateTime(const std::optional<QString>& date, const std::optional<QString>& time);

// One label–value row, logged as it is built.
QVariantMap infoRow(const QString& label, const QString& value);

} // namespace OrderInfoRows
