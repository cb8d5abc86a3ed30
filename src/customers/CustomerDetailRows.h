#pragma once

#include "ApiOutcome.h"
#include "Order.h"
#include "OrderListResponse.h"

#include <QList>

// The answer's first rows as orders (a customer's orders, or their dues);
// one row that does not read fails them all, its reason kept as the
// answer's message.
bool readCustomerDetailRows(ApiOutcome<OrderListResponse>& answer, int limit, QList<Order>& rows);
