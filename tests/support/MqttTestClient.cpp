/*
 * Drives libmosquitto from the test's thread. connectTo() starts the library's network thread,
 * whose callbacks write just the two atomics, and the blocking calls poll those every 2 ms for up
 * to 5 s. disconnect() ends that thread and zeroes the publish counters, so each connection counts
 * from 1.
 */
#include "MqttTestClient.h"

#include <QDeadlineTimer>
#include <functional>
#include <QThread>
#include <QUuid>

#include <mosquitto.h>

namespace {
bool mqttTestClientWait(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}
}

MqttTestClient::MqttTestClient()
{
    mosquitto_lib_init();
}

MqttTestClient::~MqttTestClient()
{
    disconnect();
}

bool MqttTestClient::connectTo(quint16 port, const QString& clientId, const QString& user,
    const QString& password)
{
    disconnect();
    const QString id = clientId.isEmpty()
        ? QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)
        : clientId;
    m_client = mosquitto_new(id.toUtf8().constData(), true, this);
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    if (!user.isEmpty())
        mosquitto_username_pw_set(m_client, user.toUtf8().constData(), password.toUtf8().constData());
    mosquitto_connect_v5_callback_set(m_client, [](mosquitto*, void* self, int rc, int, const mosquitto_property*) {
        static_cast<MqttTestClient*>(self)->m_connack = rc;
    });
    mosquitto_publish_v5_callback_set(m_client, [](mosquitto*, void* self, int, int, const mosquitto_property*) {
        ++static_cast<MqttTestClient*>(self)->m_acknowledged;
    });
    m_connack = -1;
    if (mosquitto_connect(m_client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    if (mosquitto_loop_start(m_client) != MOSQ_ERR_SUCCESS)
        return false;
    // -1 means no answer yet; 0 is acceptance, and a higher code is a refusal that ends the wait
    // at once.
    return mqttTestClientWait([this] { return m_connack >= 0; }) && m_connack == 0;
}

bool MqttTestClient::publish(const QString& topic, const QByteArray& payload, bool waitForAck)
{
    if (!m_client)
        return false;
    // Acknowledgements are counted, not matched to messages: after two publishes that did not
    // wait, the third has target 3 and so waits for the earlier two as well.
    const int target = ++m_published;
    if (mosquitto_publish_v5(m_client, nullptr, topic.toUtf8().constData(), int(payload.size()),
            payload.constData(), 1, false, nullptr)
        != MOSQ_ERR_SUCCESS)
        return false;
    return !waitForAck || mqttTestClientWait([this, target] { return m_acknowledged >= target; });
}

void MqttTestClient::disconnect()
{
    if (!m_client)
        return;
    mosquitto_disconnect(m_client);
    // Without force this waits for the network thread to finish, which needs the disconnect before
    // it; only then may the client be destroyed.
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
    m_client = nullptr;
    m_published = 0;
    m_acknowledged = 0;
}
