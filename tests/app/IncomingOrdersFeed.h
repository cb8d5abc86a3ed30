#pragma once

#include "OrderMqttHandler.h"

#include <QString>

// Makes the order handler list exactly `count` website orders, as the feed
// would (ids "w1", "w2", …), removing the others as staff would.
inline void listWebsiteOrders(OrderMqttHandler* orders, int count)
{
    while (orders->incomingOrderCount() > count)
        orders->markOrderAsRead(orders->incomingOrders().last().toMap().value("order").toMap().value("id").toString());
    for (int n = orders->incomingOrderCount() + 1; n <= count; ++n)
        orders->handleOrderMessage(
            QStringLiteral(R"({"message_type":"new_order","order":{"id":%1,"source":5}})").arg(n));
}
