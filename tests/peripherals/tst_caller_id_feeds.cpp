// Both ways calls arrive, for real: datagrams on a loopback UDP socket and
// the branch's calls topic on a mosquitto broker, through the terminal's
// shared MQTT connection.
#include "ClockTasks.h"
#include "CallerIdRig.h"
#include "DeviceController.h"
#include "MqttBroker.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "Preferences.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QUdpSocket>

#include <algorithm>

namespace {
quint16 callerIdFeedsFreePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress);
    return probe.localPort();
}

void callerIdFeedsSend(quint16 port, const QByteArray& text)
{
    QUdpSocket box;
    QCOMPARE(box.writeDatagram(text, QHostAddress::LocalHost, port), qint64(text.size()));
}

// The box's socket is read to its end: every datagram sent to it so far
// has been handled (a loopback datagram is queued once it is sent).
bool callerIdFeedsReadOut(const CallerIdService& service)
{
    const auto* listener = service.findChild<QUdpSocket*>();
    return listener && !listener->hasPendingDatagrams();
}

// Runs a task to its end, moving the clock while it waits.
template <class Task> void callerIdFeedsFinish(ManualClock& clock, Task&& task, qint64 stepMs = 500)
{
    QVERIFY2(finishOnClock(clock, std::forward<Task>(task), stepMs, 2), "the task did not end");
}

// "Subscribed to" is written when the subscription is sent; a message
// published before the broker took it is dropped, so a test publishes
// once the broker acknowledged the topic.
void callerIdFeedsAwaitSubscription(QSignalSpy& confirmed, const QString& topic)
{
    QTRY_VERIFY2_WITH_TIMEOUT(std::any_of(confirmed.cbegin(), confirmed.cend(),
                                  [&](const QList<QVariant>& args) { return args.value(0).toString() == topic; }),
        qPrintable("the broker did not acknowledge " + topic), 15000);
}
}

class TestCallerIdFeeds : public QObject {
    Q_OBJECT

    // The terminal's MQTT connection to the broker, connected.
    std::unique_ptr<MqttService> connect(CallerIdRig& rig, MqttBroker& broker, const QString& apiBase)
    {
        if (!broker.isRunning() && !broker.start())
            return {};
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\n")
                                 .arg(apiBase)
                                 .arg(broker.port()));
        auto* device = ServiceRegistry::instance().put(new DeviceController(Preferences::instance()));
        auto mqtt = std::make_unique<MqttService>(device);
        bool done = false;
        auto starting = [](MqttService* m, bool& flag) -> QCoro::Task<> {
            co_await m->initializeMqtt();
            flag = true;
        }(mqtt.get(), done);
        if (!QTest::qWaitFor([&done] { return done; }, 30000))
            return {};
        Q_UNUSED(rig);
        return mqtt;
    }

private slots:
    // 300 datagrams in a second from one box: a few are read, fewer open a
    // dialog or ask the back office, the rest of those read are missed
    // calls; the next second opens again.
    void aFloodOfDatagramsIsLimited()
    {
        CallerIdRig rig;
        rig.answerLookup(QJsonObject { { "name", "Caller" } });
        auto& service = rig.make();
        const quint16 port = callerIdFeedsFreePort();
        QCoro::waitFor(service.saveBoxSettings(true, port));
        QVERIFY(service.boxListening());
        QUdpSocket box;
        for (int i = 0; i < 300; ++i) {
            const QByteArray text = "NMBR=55501" + QByteArray::number(10000 + i) + "\r\n";
            QCOMPARE(box.writeDatagram(text, QHostAddress::LocalHost, port), qint64(text.size()));
        }
        const int read = CallerIdService::datagramsPerSenderPerSecond;
        QTRY_COMPARE(rig.shown->count() + int(rig.missed().size()), read);
        QTRY_VERIFY(callerIdFeedsReadOut(service)); // the rest are read and dropped
        QCOMPARE(rig.shown->count(), CallerIdService::dialogsPerSecond);
        QCOMPARE(int(rig.missed().size()), read - CallerIdService::dialogsPerSecond);
        QTRY_COMPARE(rig.lookups(), CallerIdService::lookupsPerSecond);
        QCOMPARE(rig.printed("[CallerId] 🚫 Dropping datagrams from"), 1);
        rig.clock.advance(1000);
        callerIdFeedsSend(port, "NMBR=5550199999\r\n");
        QTRY_COMPARE(rig.shown->count(), CallerIdService::dialogsPerSecond + 1);
    }

    void boxListensOnTheStoredPort()
    {
        CallerIdRig rig;
        auto& service = rig.make();
        QCOMPARE(QCoro::waitFor(service.boxPort()), CallerIdService::defaultPort);
        QCoro::waitFor(service.startBoxIfEnabled()); // off by default
        QVERIFY(!service.boxListening());
        const quint16 port = callerIdFeedsFreePort();
        QCoro::waitFor(service.saveBoxSettings(true, port));
        QVERIFY(service.boxListening());
        QCOMPARE(service.boxError(), QString());
        QCOMPARE(rig.printed(QStringLiteral("[CallerId] ✅ Listening for a caller ID box on UDP %1").arg(port)), 1);
        QCOMPARE(Preferences::instance().getInt("caller_id_box_port"), port);
        callerIdFeedsSend(port, "DATE=0312\r\nTIME=0945\r\nNMBR=5550100123\r\nNAME=J SMITH\r\n");
        QTRY_VERIFY(service.dialogOpen());
        QCOMPARE(service.currentCall()->phoneText(), "+5550100123");
        // A datagram without a number is ignored; the server's form of the
        // same number is another key and opens again.
        callerIdFeedsSend(port, "RING");
        rig.call("+1 555 010 0123");
        QCOMPARE(rig.shown->count(), 2);
        callerIdFeedsSend(port, "NMBR=5550100123");
        QTRY_VERIFY(callerIdFeedsReadOut(service));
        QCOMPARE(rig.shown->count(), 2);
        QCoro::waitFor(service.saveBoxSettings(false, port));
        QVERIFY(!service.boxListening());
        QVERIFY(!Preferences::instance().getBool("caller_id_box_enabled"));
    }

    void aPortHeldExclusivelyIsReported()
    {
        CallerIdRig rig;
        auto& service = rig.make();
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
        const quint16 port = holder.localPort();
        QCoro::waitFor(service.saveBoxSettings(true, port));
        QVERIFY(!service.boxListening());
        const QString prefix = QStringLiteral("Could not listen on port %1: ").arg(port);
        QVERIFY2(service.boxError().startsWith(prefix) && service.boxError().size() > prefix.size(),
            qPrintable(service.boxError()));
        QCOMPARE(rig.printed(QStringLiteral("[CallerId] ❌ ") + prefix), 1);
        // Switched off, the text stays until a start succeeds.
        QCoro::waitFor(service.saveBoxSettings(false, port));
        QVERIFY(service.boxError().startsWith(prefix));
        const quint16 free = callerIdFeedsFreePort();
        QCoro::waitFor(service.saveBoxSettings(true, free));
        QVERIFY(service.boxListening());
        QCOMPARE(service.boxError(), QString());
    }

    void datagramsFromAfarAreDropped()
    {
        CallerIdRig rig;
        CallerIdPeers peers;
        peers.localNetworks = [] { return QList<QNetworkAddressEntry> {}; };
        auto& service = rig.make(nullptr, std::move(peers));
        const quint16 port = callerIdFeedsFreePort();
        QCoro::waitFor(service.saveBoxSettings(true, port));
        callerIdFeedsSend(port, "NMBR=5550100123"); // loopback is always read
        QTRY_VERIFY(service.dialogOpen());
    }

    // A real datagram from this host's own non-loopback address: read when
    // that address's network is one of the computer's, dropped otherwise.
    void datagramsFromOtherNetworksAreDropped_data()
    {
        QTest::addColumn<bool>("onTheNetwork");
        QTest::newRow("outside the connected networks") << false;
        QTest::newRow("on a connected network") << true;
    }
    void datagramsFromOtherNetworksAreDropped()
    {
        QFETCH(bool, onTheNetwork);
        QHostAddress own;
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                own = address;
                break;
            }
        }
        if (own.isNull())
            QSKIP("needs an IPv4 address besides loopback");
        CallerIdRig rig;
        CallerIdPeers peers;
        peers.localNetworks = [own, onTheNetwork] {
            QNetworkAddressEntry entry;
            entry.setIp(onTheNetwork ? own : QHostAddress(QStringLiteral("198.51.100.1")));
            entry.setPrefixLength(onTheNetwork ? 32 : 24);
            return QList<QNetworkAddressEntry> { entry };
        };
        auto& service = rig.make(nullptr, std::move(peers));
        const quint16 port = callerIdFeedsFreePort();
        QCoro::waitFor(service.saveBoxSettings(true, port));
        QUdpSocket box;
        QVERIFY(box.bind(own, 0));
        QCOMPARE(box.writeDatagram("NMBR=5550100777", own, port), qint64(15));
        if (onTheNetwork) {
            QTRY_VERIFY(service.dialogOpen());
            QCOMPARE(service.currentCall()->phone(), "5550100777");
            return;
        }
        // The loopback call after it shows that the first one was read and dropped.
        callerIdFeedsSend(port, "NMBR=5550100123");
        QTRY_VERIFY(service.dialogOpen());
        QCOMPARE(rig.shown->count(), 1);
        QCOMPARE(service.currentCall()->phone(), "5550100123");
        QCOMPARE(rig.printed(QStringLiteral("[CallerId] 🚫 Dropped a datagram from %1: not on this computer's network")
                                 .arg(own.toString())),
            1);
    }

    void serverCallsTopic_data()
    {
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<QString>("topic");
        QTest::newRow("kavrin") << "http://127.0.0.1:9/api" << "kavrin/12/calls";
        QTest::newRow("uk") << "https://pos.example.co.uk/api" << "kavrin-uk/12/calls";
    }
    void serverCallsTopic()
    {
        QFETCH(QString, apiBase);
        QFETCH(QString, topic);
        CallerIdRig rig;
        MqttBroker broker;
        auto mqtt = connect(rig, broker, apiBase);
        QVERIFY2(mqtt && mqtt->isReady(), qPrintable(broker.error() + QLatin1Char('\n') + broker.output()));
        auto& service = rig.make(mqtt.get());
        QSignalSpy confirmed(mqtt.get(), &MqttService::subscriptionConfirmed);
        callerIdFeedsFinish(rig.clock, service.initialize());
        QCOMPARE(service.callsTopic(), topic);
        QTRY_COMPARE(rig.printed("[CallerId] ✅ Subscribed to " + topic), 1);
        callerIdFeedsAwaitSubscription(confirmed, topic);
        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(broker.port()));
        QVERIFY(publisher.publish(topic.section('/', 0, 1) + "/orders", CallerIdRig::incoming({ { "phone", "5550100999" } })));
        QVERIFY(publisher.publish(topic, CallerIdRig::incoming({ { "phone", "5550100222" }, { "name", 7 } })));
        QVERIFY(publisher.publish(topic, R"({"data":{"event":"incoming_call","data":{"phone":"+1 555 010 0123","line_label":"Main"}}})"));
        QTRY_VERIFY_WITH_TIMEOUT(service.dialogOpen(), 10000);
        QCOMPARE(rig.shown->count(), 1);
        QCOMPARE(service.currentCall()->phone(), "+1 555 010 0123");
        QCOMPARE(service.currentCall()->lineText(), "· Main");
        QTRY_COMPARE(rig.printed("[CallerId] ❌ Bad call message: "), 1);
    }

    // Without a connection the service says how long it has waited, gives
    // up after two minutes, and still subscribes when the connection comes.
    void waitsTwoMinutesThenTakesALateConnection()
    {
        CallerIdRig rig;
        MqttBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.error()));
        const quint16 port = broker.port();
        broker.stop();
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\nAPI_KEY=k\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%1\n").arg(port));
        auto* device = ServiceRegistry::instance().put(new DeviceController(Preferences::instance()));
        MqttService mqtt(device);
        QSignalSpy confirmed(&mqtt, &MqttService::subscriptionConfirmed);
        auto& service = rig.make(&mqtt);
        callerIdFeedsFinish(rig.clock, service.initialize());
        QStringList waits;
        for (const QString& line : rig.log->texts())
            if (line.startsWith("[CallerId] waiting for MQTT to connect ("))
                waits << line.mid(40);
        QCOMPARE(waits, QStringList({ "0s)", "10s)", "20s)", "30s)", "40s)", "50s)", "60s)", "70s)", "80s)", "90s)", "100s)", "110s)" }));
        QCOMPARE(rig.printed("[CallerId] MQTT not connected after 2 minutes - calls from the server unavailable"), 1);
        QCOMPARE(rig.printed("[CallerId] ✅ Subscribed to"), 0);
        QVERIFY(broker.start());
        // The clock moves while it connects: an attempt that finds the broker
        // not yet listening tries again after a pause on the clock.
        callerIdFeedsFinish(rig.clock, mqtt.initializeMqtt());
        QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(500), mqtt.isReady()), 30000);
        QTRY_COMPARE(rig.printed("[CallerId] ✅ Subscribed to kavrin/12/calls"), 1);
        callerIdFeedsAwaitSubscription(confirmed, "kavrin/12/calls");
        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(broker.port()));
        QVERIFY(publisher.publish("kavrin/12/calls", CallerIdRig::incoming({ { "phone", "5550100123" } })));
        QTRY_VERIFY_WITH_TIMEOUT(service.dialogOpen(), 10000);
    }

    // The broker goes away and comes back: calls still arrive.
    void callsArriveAfterABrokerRestart()
    {
        CallerIdRig rig;
        MqttBroker broker;
        auto mqtt = connect(rig, broker, "http://127.0.0.1:9/api");
        QVERIFY2(mqtt && mqtt->isReady(), qPrintable(broker.error() + QLatin1Char('\n') + broker.output()));
        auto& service = rig.make(mqtt.get());
        callerIdFeedsFinish(rig.clock, service.initialize());
        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!mqtt->isReady(), 15000);
        QSignalSpy confirmed(mqtt.get(), &MqttService::subscriptionConfirmed);
        QVERIFY(broker.start());
        // The pause before each new attempt runs on the clock.
        QTRY_VERIFY_WITH_TIMEOUT((rig.clock.advance(MqttService::reconnectPauseMs / 10), mqtt->isReady()), 30000);
        callerIdFeedsAwaitSubscription(confirmed, "kavrin/12/calls");
        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(broker.port()));
        QVERIFY(publisher.publish("kavrin/12/calls", CallerIdRig::incoming({ { "phone", "5550100123" } })));
        QTRY_VERIFY_WITH_TIMEOUT(service.dialogOpen(), 10000);
    }
};

QTEST_MAIN(TestCallerIdFeeds)
#include "tst_caller_id_feeds.moc"
