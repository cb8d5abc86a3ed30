#include "FeedRig.h"
#include "MqttService.h"

#include <QSignalSpy>
#include <QTcpServer>

// The terminal's one MQTT connection against a real broker on loopback,
// registered once under "orderMqtt".
class TestMqttService : public QObject {
    Q_OBJECT
    std::unique_ptr<FeedRig> rig;

private slots:
    void init() { rig = std::make_unique<FeedRig>(); }
    void cleanup() { rig.reset(); }

    void withoutDeviceControllerNothingStarts()
    {
        ServiceRegistry::instance().reset();
        QCoro::waitFor(MqttService::ensureShared(QStringLiteral("[TEST]")));
        QVERIFY(!ServiceRegistry::instance().isRegistered<MqttService>(MqttService::registryTag()));
    }

    void connectsToTheBrokerAndRegistersOnce()
    {
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        auto* device = ServiceRegistry::instance().find<DeviceController>();
        rig->finish(MqttService::ensureShared(QStringLiteral("[TEST]")));
        auto* service = ServiceRegistry::instance().find<MqttService>(QStringLiteral("orderMqtt"));
        QVERIFY(service);
        QCOMPARE(service->device(), device);
        QCOMPARE(service->connectAttempts(), 1);
        QVERIFY(service->isReady());
        rig->finish(MqttService::ensureShared(QStringLiteral("[TEST]")));
        QCOMPARE(
            ServiceRegistry::instance().find<MqttService>(QStringLiteral("orderMqtt")), service);
        QCOMPARE(service->connectAttempts(), 1);
        QVERIFY(!ServiceRegistry::instance().remove<MqttService>(QStringLiteral("orderMqtt")));
    }

    void brokerDownEndsAfterThePauseAndRetriesInTheBackground()
    {
        QVERIFY2(rig->useBroker(false), qPrintable(rig->broker.error()));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->finish(service.initializeMqtt());
        QVERIFY(!service.isReady());
        // The background attempt after the 5 s pause finds the broker back.
        QSignalSpy ready(&service, &MqttService::readyChanged);
        QVERIFY(rig->broker.start());
        for (int i = 0; i < 200 && !service.isReady(); ++i) {
            rig->clock.advance(MqttService::retryPauseMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QVERIFY(service.isReady());
        QVERIFY(service.connectAttempts() >= 2);
    }

    void silentBrokerIsGivenUpAfterThirtySeconds()
    {
        // A listener that never answers CONNECT.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\n"
                                            "MQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%1\n")
                                 .arg(silent.serverPort()));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        QSignalSpy ended(&service, &MqttService::attemptEnded);
        bool done = false;
        auto task = [](MqttService& s, bool& flag) -> QCoro::Task<> {
            auto task = s.initializeMqtt();
            co_await std::move(task);
            flag = true;
        }(service, done);
        QTRY_VERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(50));
        rig->clock.advance(MqttService::connectLimitMs - 1);
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 0);
        rig->clock.advance(1);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        rig->clock.advance(MqttService::retryPauseMs);
        QTRY_VERIFY(done);
        QVERIFY(!service.isReady());
    }
};

QTEST_GUILESS_MAIN(TestMqttService)
#include "tst_mqtt_service.moc"
