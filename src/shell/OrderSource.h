#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The source filter values of the orders list, in declaration order.
namespace OrderSourceNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(OrderSource)
enum OrderSource { all, web, app, pos, kiosk, waiter, qrmenu, aggregator, aiAgent, manualEntry };
Q_ENUM_NS(OrderSource)
}
using OrderSource = OrderSourceNs::OrderSource;

struct OrderSourceInfo {
    OrderSource value;
    int code; // the back office's order-source code; 0 for all (no filter)
    QString key; // upper-case key
    QString label; // shown upper-cased on the filter button
};

namespace OrderSources {
const QList<OrderSourceInfo>& all();
const OrderSourceInfo& info(OrderSource source);
// "OrderSource." followed by the value's name.
QString toText(OrderSource source);
}
