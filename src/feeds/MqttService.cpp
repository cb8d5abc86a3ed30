/*
 * Keeps one MQTT v5 connection through libmosquitto and reports its events as Qt signals.
 * initializeMqtt drops an earlier client, builds a new one and connects it on a separate thread
 * while the coroutine waits; a failed attempt is retried after a pause. Callbacks arrive on
 * libmosquitto's threads, so the link queues them to the service together with the client's
 * generation, and handlers skip a generation that is not the current one. A lost socket is left to
 * the client's own reconnect, while a DISCONNECT from the broker leads to a new client.
 */
#include "MqttService.h"

#include "AsyncWait.h"
#include "Clock.h"
#include "CompletionWaiter.h"
#include "EnvironmentConfig.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QFileInfo>
#include <QUuid>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
const QString kMqttServiceTag = QStringLiteral("[MqttService] ");
// MQTT v5 reason codes a broker sends in DISCONNECT; libmosquitto's own
// error codes for a lost socket are all below this.
constexpr int kFirstBrokerReason = 0x80;

// The threads that connect and drop clients. One still inside OpenSSL when
// the process's exit handlers free OpenSSL's state would touch freed memory:
// the exit waits a moment for them (a connect to a host that never answers
// is given up on). Never destroyed, so a thread ending late finds it.
struct ClientThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;

    static ClientThreads& instance()
    {
        static auto* threads = new ClientThreads;
        return *threads;
    }
    void started()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    void finished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        // Notified under the lock, so the waiter at exit sees the lowered count as soon as it
        // wakes.
        ended.notify_all();
    }
    static void waitAtExit()
    {
        ClientThreads& threads = instance();
        std::unique_lock<std::mutex> lock(threads.mutex);
        // Returns at once when nothing runs, and after 5 seconds at the latest, so a hanging
        // connect cannot block the exit for good.
        threads.ended.wait_for(lock, std::chrono::seconds(5), [&] { return threads.running == 0; });
    }
};

// A thread of a client's, counted while it runs.
template <class Fn> std::thread clientThread(Fn fn)
{
    // Counted before the thread exists. Counting inside it would let an exit in between see zero
    // and not wait.
    ClientThreads::instance().started();
    return std::thread([fn = std::move(fn)]() mutable {
        fn();
        ClientThreads::instance().finished();
    });
}

void initMosquittoLibrary()
{
    // The static initialiser runs once per process, even when several threads arrive together, so
    // the library is set up and the exit handler registered a single time.
    static const bool done = [] {
        mosquitto_lib_init();
        // Registered after OpenSSL's own exit handler, so it runs first.
        (void)ClientThreads::instance();
        std::atexit(&ClientThreads::waitAtExit);
        return true;
    }();
    Q_UNUSED(done);
}

QString mosquittoError(int rc)
{
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// The v5 connect that carries properties blocks while it resolves the host
// and opens the socket. The client keeps the properties for its own
// reconnects.
int connectAnnouncingMaximum(mosquitto* client, const QByteArray& host, int port)
{
    mosquitto_property* properties = nullptr;
    int rc = mosquitto_property_add_int32(
        &properties, MQTT_PROP_MAXIMUM_PACKET_SIZE, uint32_t(MqttService::maxPacketBytes));
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_connect_bind_v5(
            client, host.constData(), port, MqttService::keepAliveSeconds, nullptr, properties);
    // Freed on success and failure alike, since the connect call works with its own copy of the
    // list.
    mosquitto_property_free_all(&properties);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_start(client);
    return rc;
}
}

// The tie between one client (its threads) and the service; cut before the
// client is dropped, so a late callback reaches nobody.
struct MqttClientLink {
    std::mutex mutex;
    MqttService* service = nullptr;
    quint64 generation = 0;
    // Connects, then starts the network loop; joined before the client goes.
    std::thread starter;

    template <class Fn> void post(Fn fn)
    {
        // The lock is held until the call is queued, so once cut() returns no further call can be
        // posted to the service. Calls already queued are dropped by Qt if the service is
        // destroyed first.
        std::lock_guard<std::mutex> lock(mutex);
        if (!service)
            return;
        QMetaObject::invokeMethod(service, [s = service, g = generation, fn] { fn(s, g); },
            Qt::QueuedConnection);
    }
    void cut()
    {
        std::lock_guard<std::mutex> lock(mutex);
        service = nullptr;
    }
};

// libmosquitto calls these on its network thread.
struct MqttClientCallbacks {
    static MqttClientLink* link(void* data) { return static_cast<MqttClientLink*>(data); }
    static void onConnect(mosquitto*, void* data, int rc, int, const mosquitto_property*)
    {
        link(data)->post([rc](MqttService* s, quint64 g) { s->onConnected(g, rc); });
    }
    static void onDisconnect(mosquitto*, void* data, int rc, const mosquitto_property*)
    {
        // 0 on a link still tied means the broker's normal DISCONNECT: a
        // disconnect of our own cuts the link first.
        const bool brokerPacket = rc == 0 || rc >= kFirstBrokerReason;
        link(data)->post(
            [rc, brokerPacket](MqttService* s, quint64 g) { s->onDisconnected(g, rc, brokerPacket); });
    }
    static void onSubscribe(mosquitto*, void* data, int mid, int, const int*, const mosquitto_property*)
    {
        link(data)->post([mid](MqttService* s, quint64 g) { s->onSubscribed(g, mid); });
    }
    static void onMessage(mosquitto*, void* data, const mosquitto_message* message,
        const mosquitto_property*)
    {
        // A payload of exactly the limit still passes. The check comes before the copy, so an
        // oversized message costs no further memory here.
        if (message->payloadlen > MqttService::maxPayloadBytes) {
            qWarning().noquote() << kMqttServiceTag
                    + QStringLiteral("Dropped a message of %1 bytes on %2: larger than %3 bytes")
                          .arg(message->payloadlen)
                          .arg(QString::fromUtf8(message->topic))
                          .arg(MqttService::maxPayloadBytes);
            return;
        }
        const QString topic = QString::fromUtf8(message->topic);
        // Copied, because libmosquitto frees the message when the callback returns and the queued
        // call runs later.
        const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
        link(data)->post(
            [topic, payload](MqttService* s, quint64 g) { s->onMessage(g, topic, payload); });
    }
};

MqttService::MqttService(DeviceController* device, QObject* parent)
    : QObject(parent)
    , m_device(device)
{
}

MqttService::~MqttService()
{
    dropClient();
}

// The id is chosen once and then kept, so each later client of this service connects under the
// same one. Device 12 gives "BRV_12"; with no device id, eight characters of a new UUID take the
// number's place.
QString MqttService::buildClientId()
{
    if (!m_clientId.isEmpty())
        return m_clientId;
    int device = 0;
    try {
        device = StoreInfoManager::deviceId();
    } catch (const std::exception&) {
        // no store configuration yet
    }
    if (device != 0) {
        m_clientId = QStringLiteral("BRV_%1").arg(device);
    } else {
        qWarning().noquote() << kMqttServiceTag
                + QStringLiteral("No device id yet - using a random client id");
        m_clientId = QStringLiteral("BRV_")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    }
    return m_clientId;
}

// Creates and configures a client without connecting it. The members are set only at the end, so a
// throw on the way leaves no half-configured client behind in m_client.
void MqttService::buildClient()
{
    initMosquittoLibrary();
    auto link = std::make_shared<MqttClientLink>();
    link->service = this;
    // One ahead of the current value, to match m_generation after the increment below. From then
    // on, calls still queued by an earlier client no longer match.
    link->generation = quint64(m_generation + 1);
    // The client gets only a raw pointer to the link, so a shared pointer must keep the link alive
    // until the client is destroyed. The true asks for a clean start: the broker keeps no
    // subscriptions from before.
    mosquitto* client = mosquitto_new(m_clientId.toUtf8().constData(), true, link.get());
    if (!client)
        throw std::runtime_error("could not create the MQTT client");
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // The client's own reconnects wait 1 second at first and at most 5, growing in between.
    mosquitto_reconnect_delay_set(client, 1, 5, true);
    const QByteArray user = EnvironmentConfig::mqttUsername().toUtf8();
    const QByteArray password = EnvironmentConfig::mqttPassword().toUtf8();
    if (!user.isEmpty())
        mosquitto_username_pw_set(
            client, user.constData(), password.isEmpty() ? nullptr : password.constData());
    if (EnvironmentConfig::mqttTls()) {
        // The broker's certificate is always verified: against the given CA
        // file, else the system's authorities.
        const QString caFile = EnvironmentConfig::mqttCaFile();
        int rc = MOSQ_ERR_SUCCESS;
        if (!caFile.isEmpty()) {
            if (!QFileInfo(caFile).isReadable()) {
                mosquitto_destroy(client);
                throw std::runtime_error("MQTT_CA_FILE is not readable");
            }
            rc = mosquitto_tls_set(client, caFile.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr);
        } else {
            rc = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        // Each step runs only if the one before succeeded, so rc holds the first error. The 1
        // requires a valid certificate from the broker, and the false keeps the check that it
        // matches the host name.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(client, 1, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(client, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(client);
            throw std::runtime_error("TLS setup failed: " + mosquittoError(rc).toStdString());
        }
    } else {
        qWarning().noquote() << kMqttServiceTag
                + QStringLiteral("⚠️ MQTT over plain TCP: the connection is not encrypted "
                                 "(set MQTT_TLS=true for a broker that offers TLS)");
    }
    mosquitto_connect_v5_callback_set(client, &MqttClientCallbacks::onConnect);
    mosquitto_disconnect_v5_callback_set(client, &MqttClientCallbacks::onDisconnect);
    mosquitto_message_v5_callback_set(client, &MqttClientCallbacks::onMessage);
    mosquitto_subscribe_v5_callback_set(client, &MqttClientCallbacks::onSubscribe);
    m_client = client;
    m_link = std::move(link);
    ++m_generation;
    m_clientCreated = true;
    // A new client has no subscriptions, so the old topics and pending message ids mean nothing to
    // it. Users of the service have to subscribe again.
    m_topics.clear();
    m_subscribing.clear();
    emit clientReplaced();
}

// Detaches the client at once and leaves the slow shutdown to a thread of its own. Calling it with
// no client does nothing, so both the failure path and the destructor can use it freely.
void MqttService::dropClient()
{
    if (!m_client)
        return;
    mosquitto* client = m_client;
    // The link moves into a local and then into the thread below, where it outlives the client
    // whose callbacks point to it.
    std::shared_ptr<MqttClientLink> link = std::move(m_link);
    m_client = nullptr;
    m_topics.clear();
    m_subscribing.clear();
    if (link)
        link->cut();
    setConnected(false);
    // Its threads may sit in a connect to a host that does not answer: they
    // are stopped away from the GUI thread.
    clientThread([client, link] {
        // The order matters: the starter may still be about to start the network loop, so it is
        // joined first. The disconnect then lets the loop end, loop_stop waits for that, and only
        // then is the client freed.
        if (link && link->starter.joinable())
            link->starter.join();
        mosquitto_disconnect(client);
        mosquitto_loop_stop(client, false);
        mosquitto_destroy(client);
    }).detach();
}

// Runs one connection attempt at a time and, after a failure, starts the next one itself. A caller
// awaiting it resumes after a successful attempt, or after a failed one and its pause, so
// completion alone does not mean connected.
QCoro::Task<> MqttService::initializeMqtt()
{
    if (m_connectInProgress) {
        qInfo().noquote() << QStringLiteral("MQTT connection already in progress, skipping...");
        co_return;
    }
    m_connectInProgress = true;
    ++m_attempts;
    // The service may be destroyed during either wait below, so this pointer is checked before any
    // member is touched again.
    QPointer<MqttService> self(this);
    QString failure;
    try {
        buildClientId();
        if (m_clientCreated) {
            try {
                dropClient();
            } catch (const std::exception& e) {
                qWarning().noquote() << kMqttServiceTag + QStringLiteral("Disconnect error: ")
                        + QString::fromUtf8(e.what());
            }
        }
        buildClient();
        const QString host = EnvironmentConfig::mqttBrokerHost();
        const int port = EnvironmentConfig::mqttPort();
        qInfo().noquote() << kMqttServiceTag
                + QStringLiteral("Connecting %1 to %2:%3").arg(m_clientId, host).arg(port);
        // Cleared so that a reason left from an earlier attempt is not reported for this one.
        m_refusal.clear();
        // Created before the connecting thread starts, so even an immediate failure finds a waiter
        // to complete.
        auto* waiter = new CompletionWaiter(connectLimitMs, this);
        m_waiter = waiter;
        // The raw client and link pointers stay valid because dropClient joins this thread before
        // it destroys the client.
        m_link->starter = clientThread([client = m_client, link = m_link.get(), host = host.toUtf8(), port] {
            const int rc = connectAnnouncingMaximum(client, host, port);
            if (rc == MOSQ_ERR_SUCCESS)
                return;
            // Read here: a system error's text is this thread's errno.
            const QString reason = mosquittoError(rc);
            link->post([reason](MqttService* s, quint64 g) { s->onConnectFailed(g, reason); });
        });
        auto task = waiter->wait();
        const bool ended = co_await std::move(task);
        if (!self)
            co_return;
        waiter->deleteLater();
        // Readiness decides, not the way the wait ended: the waiter also completes on a refusal or
        // a lost socket. A wait that ran out gets the time-limit text, otherwise the stored reason
        // is used.
        if (!isReady())
            failure = !ended ? QStringLiteral("no connection within %1 s").arg(connectLimitMs / 1000)
                             : (m_refusal.isEmpty() ? QStringLiteral("connection failed") : m_refusal);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    emit attemptEnded(failure.isEmpty());
    if (failure.isEmpty())
        co_return;
    qWarning().noquote() << QStringLiteral("MQTT Connection Error: ") + failure;
    // A failed client keeps no network thread retrying behind the routine.
    dropClient();
    // Released only after the failed client is gone. Until then, a listener of attemptEnded that
    // calls initializeMqtt is turned away by the check at the top.
    m_connectInProgress = false;
    if (isReady())
        co_return;
    qInfo().noquote() << QStringLiteral("Retrying MQTT connection in 5 seconds...");
    co_await asyncwait::sleepFor(this, retryPauseMs);
    // Another caller may have started an attempt or connected during the pause, in which case this
    // retry is not needed.
    if (!self || m_connectInProgress || isReady())
        co_return;
    initializeMqtt(); // in the background
}

// Handles the first connect and the client's own reconnects alike. A refusal only stores its
// reason and ends the wait; initializeMqtt then does the cleaning up.
void MqttService::onConnected(quint64 generation, int rc)
{
    if (generation != quint64(m_generation))
        return;
    if (rc != 0) {
        m_refusal = QStringLiteral("refused by the broker: ")
            + QString::fromUtf8(mosquitto_reason_string(rc));
        if (m_waiter)
            m_waiter->complete();
        return;
    }
    int device = 0;
    try {
        device = StoreInfoManager::deviceId();
    } catch (const std::exception&) {
    }
    qInfo().noquote() << kMqttServiceTag
            + QStringLiteral("Connected: client %1, device %2, broker %3:%4, state connected")
                  .arg(m_clientId)
                  .arg(device)
                  .arg(EnvironmentConfig::mqttBrokerHost())
                  .arg(EnvironmentConfig::mqttPort());
    // Cleared before readyChanged goes out, so listeners no longer see an attempt in progress.
    m_connectInProgress = false;
    setConnected(true);
    // After the client's own reconnect: its topics again (clean start).
    for (const QString& topic : std::as_const(m_topics))
        sendSubscribe(topic);
    if (m_waiter)
        m_waiter->complete();
    emit connected();
}

// Reached when the connecting thread could not open the connection or start the loop. It completes
// the waiter, so the attempt ends without using up its time limit.
void MqttService::onConnectFailed(quint64 generation, const QString& reason)
{
    if (generation != quint64(m_generation))
        return;
    m_refusal = reason;
    if (m_waiter)
        m_waiter->complete();
}

void MqttService::onDisconnected(quint64 generation, int rc, bool brokerPacket)
{
    if (generation != quint64(m_generation))
        return;
    // Read before setConnected changes it, so that repeated failures while already offline do not
    // log a lost connection again.
    const bool wasConnected = m_connected;
    setConnected(false);
    if (!brokerPacket) {
        // The client reconnects by itself and renews its topics.
        if (wasConnected)
            qWarning().noquote() << kMqttServiceTag
                    + QStringLiteral("Connection lost (%1) - the client reconnects").arg(mosquittoError(rc));
        if (m_waiter && m_connectInProgress) {
            // A connect attempt that loses its socket has failed.
            m_refusal = QStringLiteral("connection lost: ") + mosquittoError(rc);
            m_waiter->complete();
        }
        return;
    }
    // The reason is printed as at least two hex digits: 0 as 0x00, 139 as 0x8b.
    qInfo().noquote() << kMqttServiceTag
            + QStringLiteral("Disconnected: state disconnected, origin broker (reason 0x%1)")
                  .arg(rc, 2, 16, QLatin1Char('0'));
    // Unlike after a lost socket, the topics are forgotten here, because a new client will replace
    // this one. Whoever needs them has to subscribe again after clientEnded.
    m_topics.clear();
    m_subscribing.clear();
    emit clientEnded();
    // During an attempt only the waiter is completed, since initializeMqtt has its own retry;
    // scheduling another reconnect here would double it.
    if (m_connectInProgress) {
        if (m_waiter)
            m_waiter->complete();
        return;
    }
    qInfo().noquote() << QStringLiteral("Attempting automatic reconnection...");
    reconnectAfterPause();
}

void MqttService::reconnectAfterPause()
{
    // The flag is checked after the pause, not before it, because an attempt may begin in the
    // meantime. The service is passed along as the owner of the scheduled call.
    Clock::instance().schedule(reconnectPauseMs, this, [this] {
        if (!m_connectInProgress)
            initializeMqtt();
    });
}

void MqttService::onMessage(quint64 generation, const QString& topic, const QByteArray& payload)
{
    if (generation == quint64(m_generation))
        emit messageReceived(topic, payload);
}

// True means the request was handed to the client or the topic was already listed; the broker's
// answer comes later as subscriptionConfirmed. The error text is written only on failure, and only
// if the caller passed a string.
bool MqttService::subscribe(const QString& topic, QString* error)
{
    if (!isReady() || !m_client) {
        if (error)
            *error = QStringLiteral("the MQTT client is not connected");
        return false;
    }
    if (m_topics.contains(topic))
        return true;
    const QByteArray t = topic.toUtf8();
    int mid = 0;
    const int rc = mosquitto_subscribe_v5(m_client, &mid, t.constData(), qos, 0, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
        if (error)
            *error = mosquittoError(rc);
        return false;
    }
    // The broker's answer carries only the message id, so this map leads back to the topic. The
    // answer arrives as a queued call and therefore cannot overtake this insert on the service's
    // thread.
    m_subscribing.insert(mid, topic);
    m_topics << topic;
    return true;
}

// Repeats the request for a topic that is already listed. It leaves m_topics alone, because
// onConnected is looping over that list while it calls this.
void MqttService::sendSubscribe(const QString& topic)
{
    int mid = 0;
    const QByteArray t = topic.toUtf8();
    if (mosquitto_subscribe_v5(m_client, &mid, t.constData(), qos, 0, nullptr) == MOSQ_ERR_SUCCESS)
        m_subscribing.insert(mid, topic);
}

void MqttService::onSubscribed(quint64 generation, int mid)
{
    if (generation != quint64(m_generation))
        return;
    // take() removes the entry, so each request is confirmed once. An id no longer in the map, for
    // instance after unsubscribe, gives an empty topic and no signal.
    const QString topic = m_subscribing.take(mid);
    if (!topic.isEmpty())
        emit subscriptionConfirmed(topic);
}

void MqttService::unsubscribe(const QString& topic)
{
    // Forgotten locally first: a later reconnect does not bring the topic back, and an answer
    // still on its way is not announced. This also holds when there is no client to tell.
    m_topics.removeAll(topic);
    for (auto it = m_subscribing.begin(); it != m_subscribing.end();)
        it = it.value() == topic ? m_subscribing.erase(it) : std::next(it);
    if (m_client)
        mosquitto_unsubscribe(m_client, nullptr, topic.toUtf8().constData());
}

// The only place here that changes the flag, so readyChanged is sent for real changes and not for
// repeated reports of the same state.
void MqttService::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit readyChanged();
}

// Creates the shared service if the registry has none. The tag is taken by value because the
// coroutine still uses it after its first wait.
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
        // Registered before it connects: a second creator meanwhile finds
        // this one, so one client id has one connection.
        QPointer<MqttService> service = new MqttService(device);
        registry.put<MqttService>(service, { registryTag(), true, {} });
        auto task = service->initializeMqtt();
        // Waits for the first attempt, and after a failure for its pause too. The service stays
        // registered either way and goes on retrying in the background.
        co_await std::move(task);
        qInfo().noquote() << logTag + QStringLiteral(" MQTT service registered");
    } catch (const std::exception& e) {
        qWarning().noquote() << logTag + QStringLiteral(" MQTT start failed: ")
                + QString::fromUtf8(e.what()) + QStringLiteral(" - continuing without MQTT");
    }
}

// Sleeps at most checks times and looks again after each sleep: 10 checks of 500 ms wait up to 5
// seconds. With 0 checks it reports the present state at once, and a service that has gone gives
// false.
QCoro::Task<bool> MqttService::waitUntilReady(QPointer<MqttService> mqtt, int checks, qint64 everyMs)
{
    for (int check = 0; check < checks && mqtt && !mqtt->isReady(); ++check)
        co_await asyncwait::sleepFor(mqtt, everyMs); // ends early when the service goes
    co_return mqtt && mqtt->isReady();
}
