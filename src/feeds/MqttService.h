#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "Clock.h"
#include "DeviceController.h"

#include <memory>

class QSocketNotifier;
class CompletionWaiter;
struct mosquitto;

// The terminal's one MQTT connection (protocol v5 over plain TCP), made for
// the device's store configuration. It holds no client until
// initializeMqtt() runs. The client's socket is driven on the GUI thread.
class MqttService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY readyChanged)
public:
    static QString registryTag() { return QStringLiteral("orderMqtt"); }
    static constexpr qint64 connectLimitMs = 30000;
    static constexpr qint64 retryPauseMs = 5000;
    static constexpr int keepAliveSeconds = 60;

    explicit MqttService(DeviceController* device, QObject* parent = nullptr);
    ~MqttService() override;

    // Creates the client and connects it to the configured broker, waiting
    // at most 30 s. A failed attempt waits 5 s, starts another one in the
    // background (unless connected by then) and returns. Never throws.
    QCoro::Task<> initializeMqtt();
    // The client exists and its connection is up.
    bool isReady() const { return m_client && m_connected; }
    bool isConnected() const { return isReady(); }
    int connectAttempts() const { return m_attempts; }
    DeviceController* device() const { return m_device; }

    // Makes the shared connection when none is registered under
    // registryTag(): for the registered DeviceController (none: nothing),
    // connected, then registered permanently. Diagnostics carry logTag.
    static QCoro::Task<> ensureShared(QString logTag);

signals:
    void readyChanged();
    void attemptEnded(bool connected);

private:
    bool createClient();
    void startSocketNotifiers();
    void stopSocketNotifiers();
    void service(); // after socket activity: read, write, keep-alive
    void updateWriteInterest();
    void connectionLost(const QString& why);
    void setConnected(bool connected);
    void retryLater();
    QCoro::Task<> asyncSleep(qint64 ms);

    friend struct MqttCallbacks;

    QPointer<DeviceController> m_device;
    mosquitto* m_client = nullptr;
    std::unique_ptr<QSocketNotifier> m_read;
    std::unique_ptr<QSocketNotifier> m_write;
    ClockTimer* m_keepAlive = nullptr;
    QPointer<CompletionWaiter> m_waiter;
    bool m_connected = false;
    bool m_connecting = false;
    int m_attempts = 0;
};
