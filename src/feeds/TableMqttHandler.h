#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class ClockTimer;
class MqttService;

// The branch's table events on the shared MQTT connection: a burst of
// "tables_changed" / "table_status_update" events reloads the tables of
// every dining section once, 600 ms after the last one. Runs on every
// terminal.
class TableMqttHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int readyChecks = 10;
    static constexpr qint64 readyCheckMs = 500;
    static constexpr qint64 refreshDelayMs = 600;

    // refreshTables: the dining sections' table reload, started without
    // waiting; empty while no sections controller is registered.
    explicit TableMqttHandler(
        MqttService* mqtt, std::function<void()> refreshTables = {}, QObject* parent = nullptr);

    // Branch 0: nothing. Waits up to ten checks 500 ms apart for the
    // connection; the topics are subscribed on every connection after. Never throws.
    QCoro::Task<> initialize();
    void onClose();

    // True while the current client holds the tables topics.
    bool listening() const { return m_listening; }
    QString tablesTopic() const { return m_tablesTopic; }
    int refreshCount() const { return m_refreshes; }

    // One payload of a tables topic.
    void handle(const QString& payload);

private:
    void subscribeTopics();

    QPointer<MqttService> m_mqtt;
    std::function<void()> m_refreshTables;
    ClockTimer* m_refreshTimer = nullptr;
    QString m_tablesTopic;
    QStringList m_topics;
    bool m_listening = false;
    int m_refreshes = 0;
};
