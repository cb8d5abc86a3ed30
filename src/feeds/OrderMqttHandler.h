#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AlertSound;
class DatabaseService;
class FeedSettings;
class MqttService;
struct PrintJobResult;

// What the order handler needs from subsystems above it; app/ fills them.
struct OrderFeedHooks {
    // OrdersController.fetchOrders started without waiting; empty while no
    // orders controller is registered.
    std::function<void()> fetchOrders;
    // PrinterManager.printKOT of one KOT-shaped order map.
    std::function<QCoro::Task<PrintJobResult>(QVariantMap)> printKot;
    // The local store; null: nothing is stored or restored.
    std::function<DatabaseService*()> database;
};

// The branch's order feed on the shared MQTT connection. On a Primary Print
// Terminal it subscribes the orders topic, routes its messages, rings for
// new orders and keeps the incoming list (stored across restarts); order
// updates show notices. It also holds the reservation count of the app bar.
class OrderMqttHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList incomingOrders READ incomingOrders NOTIFY countsChanged)
    Q_PROPERTY(int incomingOrderCount READ incomingOrderCount NOTIFY countsChanged)
    Q_PROPERTY(int reservationCount READ reservationCount NOTIFY countsChanged)
    Q_PROPERTY(bool pendingOrdersAutoOpen READ pendingOrdersAutoOpen NOTIFY countsChanged)
public:
    static constexpr int readyChecks = 10;
    static constexpr qint64 readyCheckMs = 500;
    static constexpr qint64 cancelNoticeMs = 8000;
    static constexpr qint64 changeNoticeMs = 30000;

    // settings and sound may be null (no switches: not the Primary Print
    // Terminal, sound on; no player: silent).
    OrderMqttHandler(MqttService* mqtt, OrderFeedHooks hooks = {},
        std::shared_ptr<FeedSettings> settings = {}, std::shared_ptr<AlertSound> sound = {},
        QObject* parent = nullptr);
    ~OrderMqttHandler() override;

    // Restores the stored incoming orders, then subscribes the orders topic
    // when this is the Primary Print Terminal (branch 0: nothing). Never throws.
    QCoro::Task<> initialize();
    // The "Primary Print Terminal" switch turned on / off.
    QCoro::Task<> subscribeToOrdersIfEnabled();
    QCoro::Task<> unsubscribeFromOrders();
    void onClose();

    MqttService* mqtt() const { return m_mqtt; }
    QVariantList incomingOrders() const { return m_incoming; }
    int incomingOrderCount() const { return int(m_incoming.size()); }
    int reservationCount() const { return m_reservations; }
    bool pendingOrdersAutoOpen() const { return m_autoOpen; }
    // True while the current client holds the orders topic.
    bool subscribedToOrders() const { return m_subscribedToOrders; }
    QString ordersTopic() const { return m_ordersTopic; }

    // One order dealt with: every listed record of that id goes, and its
    // stored entry; the alert stops when none is left.
    Q_INVOKABLE void markOrderAsRead(const QString& orderId);
    Q_INVOKABLE void stopNotificationSound();
    Q_INVOKABLE void resumeNotificationSound();
    Q_INVOKABLE void clearReservationCount();
    Q_INVOKABLE void clearPendingOrdersAutoOpen();
    // One new reservation or appointment message.
    void countNewReservation();
    // Records back from the local store: listed silently, and the app bar
    // is asked to open the incoming-orders panel.
    void restoreIncomingOrders(const QVariantList& records);

    // The orders topic's payload text, as the listener hands it on.
    void handleOrderMessage(const QString& payload);

signals:
    void countsChanged();

private:
    QCoro::Task<bool> waitForConnection();
    QCoro::Task<> subscribeToOrders(qint64 branchId);
    void subscribeOrdersNow();
    void onMessage(const QString& topic, const QByteArray& payload);
    void handleNewOrder(const QJsonObject& message);
    void handleOrderUpdate(const QJsonObject& message);
    void printChangeSlip(const QString& serial, const QVariantList& changes, bool applied);
    void ring();
    void loadPersistedOrders();
    void listOrder(const QJsonObject& message, bool store);

    QPointer<MqttService> m_mqtt;
    OrderFeedHooks m_hooks;
    std::shared_ptr<FeedSettings> m_settings;
    std::shared_ptr<AlertSound> m_sound;
    QVariantList m_incoming;
    int m_reservations = 0;
    bool m_autoOpen = false;
    bool m_wantOrders = false; // the switch asked for the topic
    bool m_subscribedToOrders = false;
    QString m_ordersTopic;
};
