/*
 * Turns table events from the broker into one delayed reload of the tables. initialize() builds
 * the topics from the branch id and waits for the connection; each later connection subscribes
 * again from m_topics. A message on one of these topics goes to handle(), which starts the
 * single-shot timer whose timeout calls the reload callback. m_listening falls to false when the
 * client is replaced or ends, and subscribeTopics() sets it again.
 */
#include "TableMqttHandler.h"

#include "Clock.h"
#include "EnvironmentConfig.h"
#include "MqttService.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

TableMqttHandler::TableMqttHandler(
    MqttService* mqtt, std::function<void()> refreshTables, QObject* parent)
    : QObject(parent)
    , m_mqtt(mqtt)
    , m_refreshTables(std::move(refreshTables))
    , m_refreshTimer(new ClockTimer(this))
{
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(refreshDelayMs);
    connect(m_refreshTimer, &ClockTimer::timeout, this, [this] {
        ++m_refreshes;
        if (m_refreshTables)
            m_refreshTables();
    });
    // The timer is wired before this return, so handle() still leads to a refresh when there is no
    // MQTT service.
    if (!m_mqtt)
        return;
    connect(m_mqtt, &MqttService::messageReceived, this,
        [this](const QString& topic, const QByteArray& payload) {
            // The connection is shared, so messages on other topics arrive here too and have to be
            // filtered out.
            if (!payload.isEmpty() && m_topics.contains(topic))
                handle(QString::fromUtf8(payload));
        });
    connect(m_mqtt, &MqttService::clientReplaced, this, [this] { m_listening = false; });
    connect(m_mqtt, &MqttService::clientEnded, this, [this] { m_listening = false; });
    connect(m_mqtt, &MqttService::connected, this, [this] {
        // The topics stay empty until initialize() has found a branch, so a connection made
        // earlier subscribes nothing.
        if (!m_topics.isEmpty())
            subscribeTopics();
    });
}

QCoro::Task<> TableMqttHandler::initialize()
{
    QPointer<TableMqttHandler> self(this);
    try {
        const qint64 branch = StoreInfoManager::branchId();
        if (branch == 0) {
            qInfo().noquote() << QStringLiteral("[TableMqtt] branch id not set — skipping subscription");
            co_return;
        }
        m_tablesTopic = EnvironmentConfig::mqttTopicPrefix() + QStringLiteral("/%1/tables").arg(branch);
        // Kept for the connections to come, also when this one is late.
        m_topics = { m_tablesTopic, QStringLiteral("branch/%1/tables").arg(branch) };
        auto wait = MqttService::waitUntilReady(m_mqtt, readyChecks, readyCheckMs);
        const bool ready = co_await std::move(wait);
        if (!self)
            co_return;
        if (!ready) {
            qWarning().noquote() << QStringLiteral("[TableMqtt] MQTT not ready — live table refresh unavailable");
            co_return;
        }
        subscribeTopics();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[TableMqtt] ❌ Init error: ") + QString::fromUtf8(e.what());
    }
}

void TableMqttHandler::subscribeTopics()
{
    if (!m_mqtt)
        return;
    bool all = true;
    // subscribe() stands left of the && so that it runs for every topic. The other way round, one
    // failure would skip the topics after it.
    for (const QString& topic : std::as_const(m_topics))
        all = m_mqtt->subscribe(topic) && all;
    m_listening = all;
    if (all)
        qInfo().noquote() << QStringLiteral("[TableMqtt] Listening on ") + m_topics.join(QStringLiteral(", "));
}

void TableMqttHandler::handle(const QString& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << QStringLiteral("[TableMqtt] ❌ Handle error: ") + error.errorString();
        return;
    }
    if (!document.isObject())
        return;
    const QString event = document.object().value(QLatin1String("event")).toVariant().toString();
    // Other events must not touch the timer. Accepted events at 0, 200 and 500 ms give a single
    // refresh at 1100 ms.
    if (event != QLatin1String("tables_changed") && event != QLatin1String("table_status_update"))
        return;
    // Trailing debounce: each event pushes the refresh back.
    m_refreshTimer->start();
}

// Stopping the timer drops a refresh that is still pending. Taking the topic out of m_topics keeps
// a later connection from subscribing it again.
void TableMqttHandler::onClose()
{
    m_refreshTimer->stop();
    if (!m_tablesTopic.isEmpty() && m_mqtt && m_mqtt->clientCreated())
        m_mqtt->unsubscribe(m_tablesTopic);
    m_topics.removeAll(m_tablesTopic);
}
