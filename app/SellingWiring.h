#pragma once

#include <QVariant>
#include <QVariantMap>

// The selling route "/menu": its controller over the terminal's cart, order
// type, table binding, payment flow, printing, stock and customisation
// dialogs, beside the cart column.
namespace SellingWiring {
// The route's properties: the screen controller (scoped to the route) and
// the cart column's properties.
QVariantMap sellingScreenProperties(const QVariant& arguments);
// The customer selected for the cart; 0 when none is.
int selectedCustomerId();
}
