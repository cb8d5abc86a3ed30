#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

struct mosquitto;

// A second MQTT client for the tests (libmosquitto on its own thread): it
// publishes at QoS 1 and waits for the broker's acknowledgement, and can
// connect with another client's id to take that id over.
class MqttTestClient {
public:
    MqttTestClient();
    ~MqttTestClient();
    MqttTestClient(const MqttTestClient&) = delete;
    MqttTestClient& operator=(const MqttTestClient&) = delete;

    // Blocks until the broker accepted the connection (false after 5 s).
    bool connectTo(quint16 port, const QString& clientId = QString(), const QString& user = QString(),
        const QString& password = QString());
    // Blocks until the broker acknowledged the message (false after 5 s),
    // or only hands it to the client's thread.
    bool publish(const QString& topic, const QByteArray& payload, bool waitForAck = true);
    void disconnect();

private:
    mosquitto* m_client = nullptr;
    std::atomic<int> m_connack { -1 };
    std::atomic<int> m_acknowledged { 0 };
    int m_published = 0;
};
