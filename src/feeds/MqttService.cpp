#include "MqttService.h"

#include "DeviceController.h"
#include "ServiceRegistry.h"

#include <QDebug>

MqttService::MqttService(DeviceController* device, QObject* parent)
    : QObject(parent)
    , m_device(device)
{
}

QCoro::Task<> MqttService::initializeMqtt()
{
    // The broker connection arrives with the live order feeds; until then an
    // attempt ends unconnected, as an unreachable broker would.
    ++m_attempts;
    qInfo().noquote() << QStringLiteral("[MqttService] No broker connection available");
    co_return;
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
        co_await service->initializeMqtt();
        // First registration wins: one made meanwhile by someone else stays.
        registry.put<MqttService>(service, { registryTag(), true, {} });
        qInfo().noquote() << logTag + QStringLiteral(" MQTT service registered");
    } catch (const std::exception& e) {
        qWarning().noquote() << logTag + QStringLiteral(" MQTT start failed: ")
                + QString::fromUtf8(e.what());
    }
}
