/*
 * Adapts the relay controller to the interface of the incoming-orders panel: calls are forwarded,
 * and orders become card maps on each request, with nothing cached.
 */
#include "RelayIncomingSource.h"

#include "CloudKitchenOrders.h"
#include "OutletRelayController.h"

// The controller is not owned and is used without a null check, so it must outlive this object.
RelayIncomingSource::RelayIncomingSource(OutletRelayController* relay)
    : m_relay(relay)
{
    connect(relay, &OutletRelayController::ordersChanged, this, &IncomingRelaySource::changed);
}

QVariantList RelayIncomingSource::pendingOrders() const
{
    QVariantList orders;
    for (const RelayOrder& order : m_relay->pendingOrders())
        orders << CloudKitchenOrders::panelCard(order);
    return orders;
}

int RelayIncomingSource::pendingCount() const
{
    return m_relay->pendingCount();
}

void RelayIncomingSource::stopAlert()
{
    m_relay->stopAlert();
}

void RelayIncomingSource::resumeAlert()
{
    m_relay->resumeAlert();
}

QUrl RelayIncomingSource::card() const
{
    return QUrl(QStringLiteral("qrc:/Brelvo/Delivery/qml/CloudKitchenPanelCard.qml"));
}
