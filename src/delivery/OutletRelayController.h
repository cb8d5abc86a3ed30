#pragma once

#include "OutletRelayApi.h"
#include "RelayOrder.h"
#include "RelayOrderDetail.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AlertSound;
class FeedSettings;

// Runs the cloud-kitchen relay: the pairing, the other brands' orders from
// the relay and their MQTT topics, the ring while orders wait, accepting,
// rejecting and printing accepted orders. One permanent service.
class OutletRelayController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPaired READ isPaired NOTIFY pairingChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY pairingChanged)
    Q_PROPERTY(bool isAlerting READ isAlerting NOTIFY alertingChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY soundEnabledChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY ordersChanged)
public:
    static constexpr qint64 kRefreshMs = 120000;
    static constexpr qint64 kReadyPollMs = 500;
    static constexpr int kReadyPolls = 20;
    static inline const QString kAlertAsset = QStringLiteral("sounds/notification.mp3");

    // sound: the looping alert; settings: the aggregator sound switch (on
    // when none).
    explicit OutletRelayController(std::shared_ptr<AlertSound> sound = {},
        std::shared_ptr<FeedSettings> settings = {}, QObject* parent = nullptr);
    ~OutletRelayController() override;

    OutletRelayApi api;

    bool isPaired() const { return m_paired; }
    QString deviceName() const { return m_deviceName; }
    bool isAlerting() const { return m_alerting; }
    bool soundEnabled() const { return m_soundEnabled; }
    QList<RelayOrder> orders() const { return m_orders; }
    QList<PairedOutlet> outlets() const { return m_outlets; }
    QSet<qint64> busyIds() const { return m_busy; }
    QSet<qint64> newOrderIds() const { return m_new; }
    QStringList topics() const { return m_topics.keys(); }

    int pendingCount() const;
    QList<RelayOrder> pendingOrders() const;
    bool hasActionableOrders() const;
    // An accepted order's print is under way: it goes on after the accept's
    // answer, and whoever ends the printers waits for it.
    bool isPrinting() const { return m_printsRunning > 0; }

    QCoro::Task<> start();
    QCoro::Task<std::optional<QString>> pair(QString code, QString deviceName);
    QCoro::Task<> unpair();
    QCoro::Task<> reconcile();
    QCoro::Task<std::optional<QString>> acceptOrder(qint64 orderId);
    QCoro::Task<std::optional<QString>> rejectOrder(qint64 orderId, QString reason);
    QCoro::Task<> printAcceptedOrder(
        qint64 orderId, std::optional<RelayOrderDetail> fallback = std::nullopt, bool force = false);
    void acknowledgeNew(qint64 orderId);
    Q_INVOKABLE void stopAlert();
    Q_INVOKABLE void resumeAlert();
    Q_INVOKABLE void setSoundEnabled(bool value);
    void _updateStatus(qint64 orderId, qint64 status);
    void onClose();

    // A feed message of a brand topic (also what the MQTT listener calls).
    void _handlePayload(qint64 brandId, const QString& text);

signals:
    void pairingChanged();
    void alertingChanged();
    void soundEnabledChanged();
    void ordersChanged();
    void busyChanged();

private:
    static bool needsAttention(const RelayOrder& order, const QSet<qint64>& newIds);
    static bool waitsForAccept(const RelayOrder& order);
    bool isOwnBrand(qint64 id) const;
    QCoro::Task<> subscribeTopics();
    QCoro::Task<> confirmUpdate(qint64 orderId, qint64 status);
    QCoro::Task<std::optional<QString>> act(qint64 orderId, bool accept, QString reason);
    QCoro::Task<> stop();
    void scheduleRefresh();
    void handleNewOrder(qint64 brandId, const QVariantMap& message);
    RelayOrder withBrandName(const RelayOrder& order) const;
    void upsert(const RelayOrder& order);
    void sortOrders();
    void announce(const RelayOrder& order);
    void ring();
    void snack(const QString& title, const QString& message);
    void printProblem(const QString& text);
    void setAlerting(bool value);
    void stopIfNothingPending();

    std::shared_ptr<AlertSound> m_sound;
    std::shared_ptr<FeedSettings> m_settings;
    QList<RelayOrder> m_orders;
    QList<PairedOutlet> m_outlets;
    bool m_paired = false;
    QString m_deviceName;
    bool m_alerting = false;
    bool m_soundEnabled = true;
    bool m_started = false;
    QSet<qint64> m_busy;
    QSet<qint64> m_new;
    QSet<qint64> m_announced;
    QSet<qint64> m_printed;
    int m_printsRunning = 0;
    QHash<QString, qint64> m_topics;
    QMetaObject::Connection m_listener;
    quint64 m_refreshTimer = 0;
    // Bumped by every stop, so a refresh scheduled before it never runs.
    quint64 m_generation = 0;
};
