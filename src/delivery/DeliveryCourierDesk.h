#pragma once

#include "DeliveryOrdersController.h"
#include "OrdersCourierDesk.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The delivery desk's courier controls for the orders screen: the booking
// state and weight confirmation are the desk controller's own, so a
// booking started on the orders screen shows on the desk and back.
class DeliveryCourierDesk : public OrdersCourierDesk {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the orders route")
    Q_PROPERTY(DeliveryOrdersController* controller READ controller CONSTANT)
public:
    explicit DeliveryCourierDesk(DeliveryOrdersController* controller, QObject* parent = nullptr);

    DeliveryOrdersController* controller() const { return m_controller; }
    QUrl overlay() const override;
    void fetchRatesForOrders(const QList<Order>& orders, bool onlyMissing) override;
    QVariantMap bookingControl(const Order& order) const override;
    void press(const Order& order, Changed onChanged) override;

    // "Yes, Cancel" of the asked cancel; not waited for.
    Q_INVOKABLE void confirmCancel();

signals:
    // A booked order's control was pressed: the overlay asks to confirm.
    void cancelAsked();

private:
    QPointer<DeliveryOrdersController> m_controller;
    std::optional<Order> m_cancelOrder;
    Changed m_cancelChanged;
};
