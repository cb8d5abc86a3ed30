#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AlertSound;
class ApiService;
class DatabaseService;
class FeedSettings;
class FailedKotList;
class MqttService;
struct PrintJobResult;
enum class KotOrderCodes;
struct KotPrintContext;

// The logged-in staff member as the decisions and the KOT print record
// read them.
struct FeedStaff {
    QString authToken;
    QString userName;
    QVariant userId; // null when nobody is logged in
};

// What the order handler needs from subsystems above it; app/ fills them.
struct OrderFeedHooks {
    // OrdersController.fetchOrders started without waiting; empty while no
    // orders controller is registered.
    std::function<void()> fetchOrders;
    // PrinterManager.printKOT of one KOT-shaped order map.
    std::function<QCoro::Task<PrintJobResult>(QVariantMap)> printKot;
    // The local store; null: nothing is stored or restored.
    std::function<DatabaseService*()> database;
    // PrinterManager.printKOTsByKitchen of one KOT map; empty: no KOT prints.
    std::function<QCoro::Task<QList<PrintJobResult>>(QVariantMap)> printKotsByKitchen;
    // The customer bill alone (PrinterProvider.printOrderReceipt without
    // KOTs); throws when it does not print.
    std::function<QCoro::Task<>(QVariantMap)> printBill;
    // Empty: nobody is logged in.
    std::function<FeedStaff()> staff;
    // AppointmentsController.fetchAppointments started without waiting;
    // empty or a no-op while no bookings controller is registered.
    std::function<void()> reloadBookings;
    // SyncService.syncItemStocks started without waiting.
    std::function<void()> syncItemStocks;
    // The bookings calendar opened unless it is the current route.
    std::function<void()> openBookings;
};

// An "order_update" message as read before its notice shows.
struct OrderUpdateMessage {
    QString updateType;
    std::optional<int> status;
    QString serial = QStringLiteral("N/A");
    // Only for "aggregator_items_changed".
    bool applied = false;
    QVariantList changes;
    QString summary;
};

// A new reservation's notice, read from its message's data.
struct ReservationNotice {
    QString title;
    QString message;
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
    Q_PROPERTY(QVariantMap manualCancellation READ manualCancellation NOTIFY manualCancellationChanged)
public:
    static constexpr int readyChecks = 10;
    static constexpr qint64 readyCheckMs = 500;
    static constexpr qint64 cancelNoticeMs = 8000;
    static constexpr qint64 changeNoticeMs = 30000;
    static constexpr qint64 decisionTimeoutMs = 30000;
    // A kitchen that never got its ticket stays on screen until tapped away.
    static constexpr qint64 kotFailureNoticeMs = 24 * 3600 * 1000;
    static constexpr qint64 reservationNoticeMs = 20000;
    static constexpr qint64 lowStockNoticeMs = 8000;
    static constexpr qint64 repeatWindowMs = 30000;
    static constexpr qint64 repeatKeepMs = 5 * 60 * 1000;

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

    MqttService* mqtt() const;
    // The feed's KOTs that did not print, kept until reprinted or dismissed.
    FailedKotList* failedKots() const { return m_failedKots; }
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
    // The reservation, stock and trigger topics' payload texts.
    void handleReservationMessage(const QString& payload);
    void handleStockReceivedMessage(const QString& payload);
    void handleTriggerNotification(const QString& payload);
    // The readers of the feed's payloads, applied before a message is acted
    // on; they throw std::runtime_error on a malformed message.
    static OrderUpdateMessage readOrderUpdate(const QJsonObject& message);
    // A followed topic's event object, at the top or inside "data".
    static QJsonObject readFollowedEvent(const QString& payload);
    static ReservationNotice readReservation(const QJsonObject& data);
    // A "low-stock-alert"'s notice line.
    static QString lowStockLine(const QJsonObject& data);
    // The order id an incoming record (listed or stored) is marked read by.
    static QString incomingOrderId(const QVariant& record);
    // The topics followed besides the orders topic, once subscribed.
    QStringList followedTopics() const;

    // KOT printing from the feed: one "new_kot" message, and the kitchen
    // groups of a message carrying "kot_data". Never throw.
    QCoro::Task<> handleNewKot(QJsonObject message);
    QCoro::Task<> autoPrintKot(QJsonObject message, KotOrderCodes codes);
    // The stored "receipt_template_config" when it is an object with a key.
    static std::optional<QVariantMap> loadReceiptTemplateConfig();

    // The staff's decision on an incoming order, told to the back office.
    // Online orders (sources 5, 10, 40) are acknowledged or cancelled, all
    // others accepted with a preparation time or rejected. onDone runs once
    // the back office has taken the decision. One decision per order at a
    // time: a second call while one runs returns at once. Never throw.
    QCoro::Task<> acceptOrder(QString orderId, QVariantMap record, std::function<void()> onDone,
        int preparationTimeMinutes = 20);
    QCoro::Task<> rejectOrder(QString orderId, QString serialNo, QString reason, std::function<void()> onDone,
        std::optional<int> source = std::nullopt);
    Q_INVOKABLE bool decisionRunning(const QString& orderId) const { return m_deciding.contains(orderId); }
    QVariantMap manualCancellation() const { return m_manualCancellation; }
    Q_INVOKABLE void dismissManualCancellation();
    // Tests wait less than the back office's 30 s.
    void setDecisionTimeout(qint64 ms) { m_decisionTimeout = ms; }

signals:
    void countsChanged();
    void decisionsChanged();
    void manualCancellationChanged();

private:
    // One kind of topic followed on every terminal: its topics (the new
    // form first) and whether the new form is held.
    struct FollowedKind {
        QString name; // "reservation", "stock", "trigger"
        QStringList topics;
        bool wanted = false;
        bool listening = false;
    };
    QCoro::Task<> followKind(FollowedKind* kind);
    void subscribeKindNow(FollowedKind& kind);
    bool routeFollowedMessage(const QString& topic, const QByteArray& payload);
    void playReservationSound();

    QCoro::Task<> subscribeToOrders(qint64 branchId);
    void subscribeOrdersNow();
    void onMessage(const QString& topic, const QByteArray& payload);
    void handleNewOrder(const QJsonObject& message);
    void handleOrderUpdate(const QJsonObject& message);
    void printChangeSlip(const QString& serial, const QVariantList& changes, bool applied);
    void ring();
    void loadPersistedOrders();
    // False, with a log line, for an order that cannot be decided.
    bool listOrder(const QJsonObject& message, bool store);
    struct KotFailure {
        QString kitchen;
        QString reason;
        QVariantMap ticket; // the map that went to the printer; empty when none was built
    };
    void reportKotFailures(const QString& orderNo, const QList<KotFailure>& failures);
    KotPrintContext kotContext() const;
    QCoro::Task<> acknowledgeOnlineOrder(QString orderId, std::function<void()> onDone);
    QCoro::Task<> rejectOnlineOrder(QString orderId, QString serialNo, QString reason, std::function<void()> onDone);
    QCoro::Task<QJsonObject> decide(QByteArray method, QString orderId, QString action, std::optional<QJsonObject> body);
    QCoro::Task<> printAccepted(QJsonObject order);
    bool beginDecision(const QString& orderId);
    void endDecision(const QString& orderId);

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
    QSet<QString> m_deciding;
    QVariantMap m_manualCancellation;
    qint64 m_decisionTimeout = decisionTimeoutMs;
    std::unique_ptr<ApiService> m_api;
    FollowedKind m_reservationKind;
    FollowedKind m_stockKind;
    FollowedKind m_triggerKind;
    QHash<QString, qint64> m_recentEventTimes; // key -> epoch ms
    FailedKotList* m_failedKots;
};
