#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class MqttService;

// The order feed on the shared MQTT connection: what the app bar reads of it
// (pending incoming orders, new reservations, the restored-orders flag).
// The topics and the incoming-orders list join with the live feeds.
class OrderMqttHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingIncomingCount READ pendingIncomingCount NOTIFY countsChanged)
    Q_PROPERTY(int newReservationCount READ newReservationCount NOTIFY countsChanged)
    Q_PROPERTY(bool restoredOrders READ restoredOrders NOTIFY countsChanged)
public:
    explicit OrderMqttHandler(MqttService* mqtt, QObject* parent = nullptr);

    // Restores the pending incoming orders; stops there for branch 0.
    // Never throws.
    QCoro::Task<> initialize();

    MqttService* mqtt() const { return m_mqtt; }
    int pendingIncomingCount() const { return m_pendingIncoming; }
    int newReservationCount() const { return m_newReservations; }
    bool restoredOrders() const { return m_restoredOrders; }
    Q_INVOKABLE void clearReservationCount();
    Q_INVOKABLE void clearRestoredOrders();
    // Pending incoming orders came back from the local store.
    void markRestoredOrders();
    // The incoming-orders list's size after each change of it.
    void setPendingIncomingCount(int count);
    // One new reservation or appointment message.
    void countNewReservation();

signals:
    void countsChanged();

private:
    QPointer<MqttService> m_mqtt;
    int m_pendingIncoming = 0;
    int m_newReservations = 0;
    bool m_restoredOrders = false;
};
