#include "MqttService.h"

#include "CompletionWaiter.h"
#include "DeviceController.h"
#include "EnvironmentConfig.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <mosquitto.h>

namespace {
const QString kTag = QStringLiteral("[MqttService] ");

void initLibrary()
{
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(done);
}

QString clientId()
{
    int device = 0;
    try {
        device = StoreInfoManager::deviceId();
    } catch (const std::exception&) {
        // no store configuration yet: a random id alone
    }
    return QStringLiteral("brelvo_pos_%1_%2")
        .arg(device)
        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}
}

// libmosquitto's callbacks run inside loop_read/loop_write on the GUI thread.
struct MqttCallbacks {
    static void onConnect(mosquitto*, void* self, int rc, int, const mosquitto_property*)
    {
        auto* service = static_cast<MqttService*>(self);
        if (rc == 0) {
            qInfo().noquote() << kTag + QStringLiteral("Connected");
            service->setConnected(true);
            if (service->m_waiter)
                service->m_waiter->complete();
        } else {
            service->connectionLost(QStringLiteral("connection refused by the broker: ")
                + QString::fromUtf8(mosquitto_reason_string(rc)));
        }
    }
    static void onDisconnect(mosquitto*, void* self, int rc, const mosquitto_property*)
    {
        static_cast<MqttService*>(self)->connectionLost(
            QStringLiteral("disconnected (%1)").arg(rc));
    }
};

MqttService::MqttService(DeviceController* device, QObject* parent)
    : QObject(parent)
    , m_device(device)
{
}

MqttService::~MqttService()
{
    stopSocketNotifiers();
    if (m_client) {
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
    }
}

bool MqttService::createClient()
{
    if (m_client)
        return true;
    initLibrary();
    m_client = mosquitto_new(clientId().toUtf8().constData(), true, this);
    if (!m_client)
        return false;
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    const QString user = EnvironmentConfig::mqttUsername();
    if (!user.isEmpty()) {
        const QByteArray u = user.toUtf8();
        const QByteArray p = EnvironmentConfig::mqttPassword().toUtf8();
        mosquitto_username_pw_set(m_client, u.constData(), p.isEmpty() ? nullptr : p.constData());
    }
    mosquitto_connect_v5_callback_set(m_client, &MqttCallbacks::onConnect);
    mosquitto_disconnect_v5_callback_set(m_client, &MqttCallbacks::onDisconnect);
    return true;
}

QCoro::Task<> MqttService::initializeMqtt()
{
    if (isReady() || m_connecting)
        co_return;
    ++m_attempts;
    m_connecting = true;
    QPointer<MqttService> self(this);
    QString failure;
    try {
        const QString host = EnvironmentConfig::mqttBrokerHost();
        const int port = EnvironmentConfig::mqttPort();
        qInfo().noquote() << kTag + QStringLiteral("Connecting to %1:%2").arg(host).arg(port);
        if (!createClient())
            throw std::runtime_error("could not create the MQTT client");
        const int rc = mosquitto_connect_async(
            m_client, host.toUtf8().constData(), port, keepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS)
            throw std::runtime_error(mosquitto_strerror(rc));
        auto* waiter = new CompletionWaiter(connectLimitMs, this);
        m_waiter = waiter;
        startSocketNotifiers();
        auto task = waiter->wait();
        const bool ended = co_await std::move(task);
        if (!self)
            co_return;
        waiter->deleteLater();
        if (!isReady())
            failure = ended ? QStringLiteral("connection failed")
                            : QStringLiteral("no connection within %1 s").arg(connectLimitMs / 1000);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    m_connecting = false;
    emit attemptEnded(failure.isEmpty());
    if (failure.isEmpty())
        co_return;
    qWarning().noquote() << kTag + QStringLiteral("MQTT connection failed: ") + failure;
    stopSocketNotifiers();
    auto task2 = asyncSleep(retryPauseMs);
    co_await std::move(task2);
    if (!self)
        co_return;
    retryLater();
}

QCoro::Task<> MqttService::asyncSleep(qint64 ms)
{
    QPointer<MqttService> self(this);
    auto* waiter = new CompletionWaiter(ms, this);
    auto task3 = waiter->wait();
    co_await std::move(task3);
    // The waiter is a child: it went with a service destroyed meanwhile.
    if (!self)
        co_return;
    waiter->deleteLater();
}

void MqttService::retryLater()
{
    if (!isReady())
        initializeMqtt(); // in the background
}

void MqttService::startSocketNotifiers()
{
    stopSocketNotifiers();
    const int fd = mosquitto_socket(m_client);
    if (fd < 0)
        return;
    m_read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    m_write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(m_read.get(), &QSocketNotifier::activated, this, [this] {
        if (m_client && mosquitto_loop_read(m_client, 1) != MOSQ_ERR_SUCCESS)
            connectionLost(QStringLiteral("read failed"));
        else
            updateWriteInterest();
    });
    connect(m_write.get(), &QSocketNotifier::activated, this, [this] {
        if (m_client && mosquitto_loop_write(m_client, 1) != MOSQ_ERR_SUCCESS)
            connectionLost(QStringLiteral("connection refused"));
        else
            updateWriteInterest();
    });
    updateWriteInterest();
    if (!m_keepAlive) {
        m_keepAlive = new ClockTimer(this);
        m_keepAlive->setInterval(1000);
        connect(m_keepAlive, &ClockTimer::timeout, this, [this] {
            if (m_client && m_read)
                mosquitto_loop_misc(m_client);
            updateWriteInterest();
        });
    }
    m_keepAlive->start();
}

void MqttService::updateWriteInterest()
{
    // Connecting needs one writable event to send CONNECT.
    if (m_write && m_client)
        m_write->setEnabled(mosquitto_want_write(m_client) || (m_connecting && !m_connected));
}

void MqttService::stopSocketNotifiers()
{
    // Deleted later: this may run inside one of their own signals.
    if (m_read)
        m_read.release()->deleteLater();
    if (m_write)
        m_write.release()->deleteLater();
    if (m_keepAlive)
        m_keepAlive->stop();
}

void MqttService::connectionLost(const QString& why)
{
    if (m_read)
        m_read->setEnabled(false);
    if (m_write)
        m_write->setEnabled(false);
    const bool wasConnected = m_connected;
    setConnected(false);
    if (wasConnected)
        qWarning().noquote() << kTag + QStringLiteral("Connection lost: ") + why;
    if (m_waiter)
        m_waiter->complete();
}

void MqttService::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit readyChanged();
}

QCoro::Task<> MqttService::ensureShared(QString logTag)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (registry.isRegistered<MqttService>(registryTag())) {
        qInfo().noquote() << logTag + QStringLiteral(" MQTT service already registered");
        co_return;
    }
    auto* device = registry.find<DeviceController>();
    if (!device) {
        qInfo().noquote() << logTag + QStringLiteral(" No DeviceController - MQTT not started");
        co_return;
    }
    try {
        qInfo().noquote() << logTag + QStringLiteral(" Starting MQTT connection");
        auto* service = new MqttService(device);
        auto task4 = service->initializeMqtt();
        co_await std::move(task4);
        // First registration wins: one made meanwhile by someone else stays.
        registry.put<MqttService>(service, { registryTag(), true, {} });
        qInfo().noquote() << logTag + QStringLiteral(" MQTT service registered");
    } catch (const std::exception& e) {
        qWarning().noquote() << logTag + QStringLiteral(" MQTT start failed: ")
                + QString::fromUtf8(e.what());
    }
}
