#pragma once

#include "OrderDetails.h"

#include <QDateTime>
#include <QVariantMap>

// The kitchen ticket of a complimentary replacement: a zero-value order
// print map headed by the replacement note, with the one "[COMP]" line.
namespace OrderCompTicket {

// Whether a line of the order offers "Add Comp Replacement".
bool offersComp(const OrderDetails& order, const orderdetails::OrderItem& line);

// The order as the back office answered, the replaced line, the chosen
// product's name and the reason, printed at `at` (local time).
QVariantMap printMap(const OrderDetails& answered, const orderdetails::OrderItem& replaced,
    const QString& productName, const QString& reason, const QDateTime& at);

} // namespace OrderCompTicket
