#pragma once

#include "DeliveryCustomers.h"

#include <functional>

// The customer sheet's list: every customer but the walk-in one whose name
// (any case) or phone contains the search text, sorted by name in plain
// character-code order.
QList<DeliveryCustomer> filterCustomers(const QList<DeliveryCustomer>& customers, const QString& search,
    const std::function<bool(const DeliveryCustomer&)>& isDefault);
