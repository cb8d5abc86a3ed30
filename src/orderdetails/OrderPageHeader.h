#pragma once

#include "OrderDetails.h"

#include <QStringList>

// The order page's frame: which header buttons an order shows, which body
// state shows, and the console block written when an order is shown.
namespace OrderPageHeader {

// In header order; "Print Log" is a place the print history may leave empty.
QStringList headerButtons(const OrderDetails* order);
// "loading", "empty" or "order"; loading wins over a selected order.
QString bodyState(bool loading, bool hasOrder);
// The body's sections in the right-hand column that show for this order.
bool showsLoyalty(const OrderDetails& order);
void logOrderDisplay(const OrderDetails& order);

} // namespace OrderPageHeader
