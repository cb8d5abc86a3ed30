#pragma once

#include "OrderStates.h"

#include <QObject>
#include <QString>

// The order type the menu filters products by, as the order-type controller
// holds it. Filled by the composition root; the menu falls back to takeaway.
class MenuOrderType : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // 5 delivery, 10 takeaway, 15 counter sale, 20 dine-in.
    virtual int orderTypeValue() const = 0;

signals:
    void orderTypeChanged();
};

// The least order type: takeaway, never changing.
class TakeawayOrderType : public MenuOrderType {
    Q_OBJECT
public:
    using MenuOrderType::MenuOrderType;
    int orderTypeValue() const override { return wire(OrderTypeCode::Takeaway); }
};
