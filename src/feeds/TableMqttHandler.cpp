#include "TableMqttHandler.h"

#include "CompletionWaiter.h"
#include "MqttService.h"
#include "StoreInfoManager.h"

#include <QDebug>

TableMqttHandler::TableMqttHandler(MqttService* mqtt, QObject* parent)
    : QObject(parent)
    , m_mqtt(mqtt)
{
}

QCoro::Task<> TableMqttHandler::initialize()
{
    QPointer<TableMqttHandler> self(this);
    try {
        if (StoreInfoManager::branchId() == 0)
            co_return;
        for (int check = 0; check < readyChecks && !(m_mqtt && m_mqtt->isReady()); ++check) {
            auto* pause = new CompletionWaiter(readyCheckMs, this);
            auto task = pause->wait();
            co_await std::move(task);
            if (!self)
                co_return;
            pause->deleteLater();
        }
        if (!m_mqtt || !m_mqtt->isReady()) {
            qWarning().noquote() << "[TableMqttHandler] MQTT not connected - table topics not subscribed";
            co_return;
        }
        m_listening = true;
        qInfo().noquote() << "[TableMqttHandler] Listening for table events";
    } catch (const std::exception& e) {
        qWarning().noquote() << "[TableMqttHandler] initialize failed:" << e.what();
    }
}
