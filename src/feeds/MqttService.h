#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "DeviceController.h"

#include <memory>

class CompletionWaiter;
struct MqttClientLink;

// The terminal's one MQTT v5 connection, shared by every feed. Each connect
// attempt builds a new client; a dropped link is repaired by the client's
// own reconnect (same client, same stream), a broker DISCONNECT by a new
// client 3 s later. Every CONNECT, the client's own reconnects too, tells
// the broker the largest packet the terminal takes. The connect, which
// resolves the host and opens the socket, runs on a thread of its own; the
// client's network loop then runs on libmosquitto's thread (it alone drives
// a TLS handshake); every callback is handed to the GUI thread, where all
// state lives.
class MqttService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY readyChanged)
public:
    static QString registryTag() { return QStringLiteral("orderMqtt"); }
    static constexpr qint64 connectLimitMs = 30000;
    static constexpr qint64 retryPauseMs = 5000;
    static constexpr qint64 reconnectPauseMs = 3000;
    static constexpr int keepAliveSeconds = 30;
    static constexpr int qos = 1;
    // A message larger than this is dropped as it arrives, before it is
    // copied, parsed or stored: an order is a few kilobytes.
    static constexpr int maxPayloadBytes = 1024 * 1024;
    // Announced at connect: the broker drops a larger packet instead of
    // sending it. Room for the longest topic and the header above the cap.
    static constexpr int maxPacketBytes = maxPayloadBytes + 64 * 1024 + 1024;

    explicit MqttService(DeviceController* device, QObject* parent = nullptr);
    ~MqttService() override;

    // The connect routine: builds a new client and connects it, waiting at
    // most 30 s; a failure waits 5 s and starts another attempt in the
    // background. Never throws.
    QCoro::Task<> initializeMqtt();

    bool isReady() const { return m_clientCreated && m_connected; }
    bool isConnected() const { return isReady(); }
    bool clientCreated() const { return m_clientCreated; }
    bool connectInProgress() const { return m_connectInProgress; }
    // Built once per service, then kept.
    QString clientId() const { return m_clientId; }
    int connectAttempts() const { return m_attempts; }
    // How many clients were built; a new one starts without subscriptions.
    int clientGeneration() const { return m_generation; }
    DeviceController* device() const { return m_device; }

    // QoS 1 on the current client; false (with the reason) when it is not
    // connected. A topic the client already holds is not sent again.
    bool subscribe(const QString& topic, QString* error = nullptr);
    void unsubscribe(const QString& topic);

    // The shared connection under registryTag(): made, registered and then
    // connected when none is registered and a DeviceController is; a second
    // caller meanwhile finds the registered one. Diagnostics carry logTag.
    static QCoro::Task<> ensureShared(QString logTag);
    // For a feed starting before the connection is up: asks isReady() every
    // everyMs on the process clock, at most checks times. False when still
    // not ready, or when the service is gone meanwhile.
    static QCoro::Task<bool> waitUntilReady(QPointer<MqttService> mqtt, int checks, qint64 everyMs);

signals:
    void readyChanged();
    void attemptEnded(bool connected);
    // Every connection of the current client: the first and each reconnect.
    void connected();
    // A new client took the place of the old one (its topics are gone).
    void clientReplaced();
    // The broker ended the current client with a DISCONNECT: its topics are gone.
    void clientEnded();
    // The broker acknowledged a subscription of the current client.
    void subscriptionConfirmed(const QString& topic);
    // Every message of the current client, whatever its topic.
    void messageReceived(const QString& topic, const QByteArray& payload);

private:
    friend struct MqttClientCallbacks;
    QString buildClientId();
    void buildClient();
    void dropClient();
    void onConnected(quint64 generation, int rc);
    void onConnectFailed(quint64 generation, const QString& reason);
    void onDisconnected(quint64 generation, int rc, bool brokerPacket);
    void onMessage(quint64 generation, const QString& topic, const QByteArray& payload);
    void onSubscribed(quint64 generation, int mid);
    void sendSubscribe(const QString& topic);
    void setConnected(bool connected);
    void reconnectAfterPause();

    QPointer<DeviceController> m_device;
    struct mosquitto* m_client = nullptr;
    std::shared_ptr<MqttClientLink> m_link;
    QPointer<CompletionWaiter> m_waiter;
    QString m_clientId;
    QString m_refusal;
    QStringList m_topics; // held by the current client
    QHash<int, QString> m_subscribing; // message id -> topic
    bool m_clientCreated = false;
    bool m_connected = false;
    bool m_connectInProgress = false;
    int m_attempts = 0;
    int m_generation = 0;
};
