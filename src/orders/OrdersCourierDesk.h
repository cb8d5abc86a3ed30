#pragma once

#include "Order.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the orders screen uses of the delivery desk: the courier booking
// control of a delivery order, its rates, and the weight confirmation laid
// over the screen. The delivery subsystem provides one; without it the
// screen has no courier controls.
class OrdersCourierDesk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the delivery desk")
    Q_PROPERTY(QUrl overlay READ overlay CONSTANT)
public:
    using QObject::QObject;
    using Changed = std::function<void()>;

    // The QML laid over the screen; it takes this object as its "desk".
    virtual QUrl overlay() const = 0;
    // Prices the delivery orders among them, those already priced or being
    // priced skipped with onlyMissing; not waited for.
    virtual void fetchRatesForOrders(const QList<Order>& orders, bool onlyMissing) = 0;
    // The control of one order: {label, spinner, enabled, danger, action}.
    virtual QVariantMap bookingControl(const Order& order) const = 0;
    // Opens the booking, or asks to cancel a booked one; onChanged runs once
    // the booking changed.
    virtual void press(const Order& order, Changed onChanged) = 0;

signals:
    void controlsChanged();
};
