#include "DeviceController.h"
#include "MqttService.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "TestEnv.h"

#include <QtTest>

// The terminal's one MQTT connection, registered once under "orderMqtt".
class TestMqttService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        env.reset();
    }

    void withoutDeviceControllerNothingStarts()
    {
        QCoro::waitFor(MqttService::ensureShared(QStringLiteral("[TEST]")));
        QVERIFY(!ServiceRegistry::instance().isRegistered<MqttService>(MqttService::registryTag()));
    }

    void firstStartRegistersPermanently()
    {
        auto* device
            = ServiceRegistry::instance().put(new DeviceController(Preferences::instance()));
        QCoro::waitFor(MqttService::ensureShared(QStringLiteral("[TEST]")));
        auto* service = ServiceRegistry::instance().find<MqttService>(QStringLiteral("orderMqtt"));
        QVERIFY(service);
        QCOMPARE(service->device(), device);
        QCOMPARE(service->connectAttempts(), 1);
        QVERIFY(!service->isConnected());
        QCoro::waitFor(MqttService::ensureShared(QStringLiteral("[TEST]")));
        QCOMPARE(
            ServiceRegistry::instance().find<MqttService>(QStringLiteral("orderMqtt")), service);
        QCOMPARE(service->connectAttempts(), 1);
        QVERIFY(!ServiceRegistry::instance().remove<MqttService>(QStringLiteral("orderMqtt")));
    }
};

QTEST_GUILESS_MAIN(TestMqttService)
#include "tst_mqtt_service.moc"
