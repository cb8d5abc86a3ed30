#include "OrderMqttHandler.h"

#include "MqttService.h"
#include "StoreInfoManager.h"

#include <QDebug>

OrderMqttHandler::OrderMqttHandler(MqttService* mqtt, QObject* parent)
    : QObject(parent)
    , m_mqtt(mqtt)
{
}

QCoro::Task<> OrderMqttHandler::initialize()
{
    try {
        // Nothing is kept across restarts until the incoming-orders list lands.
        if (StoreInfoManager::branchId() == 0) {
            qInfo().noquote() << "[OrderMqttHandler] Branch id is 0 - topics not subscribed";
            co_return;
        }
        qInfo().noquote() << "[OrderMqttHandler] Ready on the shared connection"
                          << (m_mqtt && m_mqtt->isReady() ? "(connected)" : "(not connected)");
    } catch (const std::exception& e) {
        qWarning().noquote() << "[OrderMqttHandler] initialize failed:" << e.what();
    }
    co_return;
}

void OrderMqttHandler::clearReservationCount()
{
    if (m_newReservations == 0)
        return;
    m_newReservations = 0;
    emit countsChanged();
}

void OrderMqttHandler::setPendingIncomingCount(int count)
{
    count = qMax(0, count);
    if (m_pendingIncoming == count)
        return;
    m_pendingIncoming = count;
    emit countsChanged();
}

void OrderMqttHandler::countNewReservation()
{
    ++m_newReservations;
    emit countsChanged();
}

void OrderMqttHandler::markRestoredOrders()
{
    if (m_restoredOrders)
        return;
    m_restoredOrders = true;
    emit countsChanged();
}

void OrderMqttHandler::clearRestoredOrders()
{
    if (!m_restoredOrders)
        return;
    m_restoredOrders = false;
    emit countsChanged();
}
