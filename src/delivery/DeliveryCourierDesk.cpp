/*
 * Connects the orders screen's courier button to the delivery controller, holding no booking state
 * but the cancel that waits for confirmation. bookingControl() derives the button from the
 * controller's rows, and press() reads the action back from it: booking opens the modal, while
 * cancelling stores the order and emits cancelAsked(). confirmCancel() then does the cancelling.
 * Once the controller is gone, the calls that need it do nothing or return an empty map.
 */
#include "DeliveryCourierDesk.h"

#include "DeliveryOrderCards.h"
#include "DeliveryOrdersController.h"

DeliveryCourierDesk::DeliveryCourierDesk(DeliveryOrdersController* controller, QObject* parent)
    : OrdersCourierDesk(parent)
    , m_controller(controller)
{
    if (m_controller)
        connect(m_controller, &DeliveryOrdersController::cardsChanged, this, &OrdersCourierDesk::controlsChanged);
}

QUrl DeliveryCourierDesk::overlay() const
{
    return QUrl(QStringLiteral("qrc:/Brelvo/Delivery/qml/DeliveryCourierOverlay.qml"));
}

void DeliveryCourierDesk::fetchRatesForOrders(const QList<Order>& orders, bool onlyMissing)
{
    if (m_controller)
        m_controller->fetchRatesForOrders(orders, onlyMissing);
}

QVariantMap DeliveryCourierDesk::bookingControl(const Order& order) const
{
    if (!m_controller || !order.id)
        return {};
    const auto& rows = m_controller->bookingRows();
    const auto found = rows.constFind(*order.id);
    return DeliveryOrderCards::bookingButton(
        DeliveryOrdersController::isBooked(order), found == rows.cend() ? nullptr : &*found);
}

void DeliveryCourierDesk::press(const Order& order, Changed onChanged)
{
    if (!m_controller || !order.id)
        return;
    // A busy button carries an empty action, so pressing it matches neither branch.
    const QString action = bookingControl(order).value(QStringLiteral("action")).toString();
    const auto after = [onChanged]() -> QCoro::Task<> {
        if (onChanged)
            onChanged();
        co_return;
    };
    if (action == QLatin1String("book")) {
        m_controller->openBookModal(order, after);
    } else if (action == QLatin1String("cancel")) {
        m_cancelOrder = order;
        m_cancelChanged = std::move(onChanged);
        emit cancelAsked();
    }
}

void DeliveryCourierDesk::confirmCancel()
{
    if (!m_controller || !m_cancelOrder)
        return;
    const Order order = *m_cancelOrder;
    const Changed changed = std::move(m_cancelChanged);
    // Cleared before the call, so a second confirmation finds no order and returns.
    m_cancelOrder.reset();
    m_controller->cancelOrderDelivery(order, [changed]() -> QCoro::Task<> {
        if (changed)
            changed();
        co_return;
    });
}
