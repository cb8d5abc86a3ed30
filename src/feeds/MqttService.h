#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "DeviceController.h"

// The terminal's one MQTT connection, made for the device's store
// configuration. It holds no connection until initializeMqtt() runs.
class MqttService : public QObject {
    Q_OBJECT
public:
    static QString registryTag() { return QStringLiteral("orderMqtt"); }

    explicit MqttService(DeviceController* device, QObject* parent = nullptr);

    // Connects to the configured broker; returns when the attempt has
    // ended, connected or not. Never throws.
    QCoro::Task<> initializeMqtt();
    bool isConnected() const { return m_connected; }
    int connectAttempts() const { return m_attempts; }
    DeviceController* device() const { return m_device; }

    // Makes the shared connection when none is registered under
    // registryTag(): for the registered DeviceController (none: nothing),
    // connected, then registered permanently. Diagnostics carry logTag.
    static QCoro::Task<> ensureShared(QString logTag);

private:
    QPointer<DeviceController> m_device;
    bool m_connected = false;
    int m_attempts = 0;
};
