#pragma once

#include "OrderStates.h"

#include <QtQml/qqmlregistration.h>

// The order codes by name in QML (OrderStates.OrderStatus.Pending), from the
// one C++ header that numbers them.
namespace OrderStatesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(OrderStates)
QML_NAMED_ELEMENT(OrderStates)
} // namespace OrderStatesForeign
