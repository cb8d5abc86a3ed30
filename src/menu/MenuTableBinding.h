#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The table binding of the order being built, as the category panel and the
// order search use it. Filled by the composition root; without one no order
// counts as bound.
class MenuTableBinding : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString orderId() const = 0; // empty: no server order bound
    virtual bool isPaid() const = 0;
    virtual bool isDelivered() const = 0;
    virtual int statusCode() const = 0;
    // Sets the named values given ("orderId", "orderNumber", "ordertype",
    // "tableNumber", "tableValue", "isOccupied", "paymentStatus",
    // "orderStatus", "statusCode"), as TableService.updateTableInfo does.
    virtual void updateTableInfo(const QVariantMap& values) = 0;
    // The whole binding, and putting it back, so a failed load changes nothing.
    virtual QVariantMap snapshot() const = 0;
    virtual void restore(const QVariantMap& snapshot) = 0;

signals:
    void changed();
};
