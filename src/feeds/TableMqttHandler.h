#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class MqttService;

// The table feed on the shared MQTT connection. Its topics and the section
// reload join with the tables subsystem.
class TableMqttHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int readyChecks = 10;
    static constexpr qint64 readyCheckMs = 500;

    explicit TableMqttHandler(MqttService* mqtt, QObject* parent = nullptr);

    // Branch 0: nothing. Waits up to ten checks 500 ms apart for the
    // connection and gives up quietly when it stays down. Never throws.
    QCoro::Task<> initialize();
    bool listening() const { return m_listening; }

private:
    QPointer<MqttService> m_mqtt;
    bool m_listening = false;
};
