#pragma once

#include "OrderDetails.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The order print map of a stored order's bill printed again: the flat map
// the bill template reads, built from the order as the back office keeps it.
namespace BillReprintMap {

// What the order does not carry: the branding logo of the back office and
// the name under which its first bill was printed.
struct Extras {
    std::optional<QString> brandingLogo;
    std::optional<QString> firstBillPrinter;
};

QVariantMap build(const OrderDetails& order, const Extras& extras);

// Currency signs, commas and blanks dropped; "0.00" for nothing left.
QString cleanCurrencyValue(const std::optional<QString>& text);
// "Paid", "Unpaid", "Refunded", "Pending", "Partially Paid", else the code.
QString paymentStatusText(const std::optional<qint64>& status);
// Type 5, or a type text naming delivery.
bool isDelivery(const OrderDetails& order);

} // namespace BillReprintMap
