/*
 * Drives MqttService against loopback peers of three kinds: the rig's real broker, a scripted
 * endpoint that records CONNECT packets and subscriptions, and listeners that never answer. A case
 * writes the configuration first, then builds a service on the registered DeviceController and
 * starts initializeMqtt(). The service's limits and pauses run on the rig's manual clock, so they
 * come due only when a case advances it, while sockets need real time and are polled with QTRY
 * macros. init() gives each case a fresh rig and log capture, and cleanup() ends the capture
 * before the rig goes.
 */
#include "FeedRig.h"
#include "LogCapture.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "ScriptedMqttEndpoint.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The maximum packet size a CONNECT announces (property 0x27), 0 without one.
quint32 announcedMaximum(const QByteArray& connect)
{
    // "MQTT", level, flags and keep-alive, then the properties' length.
    int at = 10, length = 0, shift = 0;
    // MQTT's variable byte integer: each byte adds seven bits, lowest first, and a set top bit
    // says another byte follows. Bytes 0x85 0x01 give 5 + (1 << 7) = 133. The starting value 0x80
    // only lets the loop begin.
    for (quint8 byte = 0x80; (byte & 0x80) && at < connect.size(); shift += 7) {
        byte = quint8(connect[at++]);
        length |= (byte & 0x7F) << shift;
    }
    // Reads a big-endian number, as MQTT sends its integers: 00 10 00 00 becomes 0x00100000, or
    // 1048576.
    const auto number = [&](int from, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(connect[from + i]);
        return value;
    };
    // The length counts from the byte after itself, where at now stands. The packet's size caps
    // it, so a length that claims too much does not carry the walk past the end.
    const int end = qMin(int(connect.size()), at + length);
    while (at < end) {
        const quint8 id = quint8(connect[at++]);
        // Each case must step over exactly the size of its property's value; a wrong step would
        // take a value byte for the next id.
        switch (id) {
        case 0x27:
            return number(at, 4);
        case 0x11:
            at += 4;
            break;
        case 0x21:
        case 0x22:
            at += 2;
            break;
        case 0x17:
        case 0x19:
            at += 1;
            break;
        default:
            return 0; // a property this reader does not walk over
        }
    }
    // MQTT forbids announcing a maximum of zero, so 0 cannot be mistaken for a value the client
    // sent.
    return 0;
}
}

// The terminal's one MQTT connection against a real broker on loopback,
// registered once under "orderMqtt".
class TestMqttService : public QObject {
    Q_OBJECT
    std::unique_ptr<FeedRig> rig;
    // Optional so that init() can start a new capture and cleanup() can end it at a chosen moment,
    // before anything is written to stderr.
    std::optional<LogCapture> log; // the console during each test

    // Counts lines, not occurrences: a line holding the text twice still counts once.
    int printedCount(const QString& text) const
    {
        const QStringList lines = log->texts();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }
    // Call this before initializeMqtt(). The port is filled in before extra is appended, so a
    // percent sign in extra stays as it is; extra must consist of whole KEY=value lines.
    void pointAt(quint16 port, const QString& extra = QString())
    {
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\n"
                                            "MQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%1\n")
                                 .arg(port)
            + extra);
    }
    // An id of 0 leaves the device object out altogether, which is how a terminal without a device
    // is represented here.
    void setDeviceId(int id)
    {
        QJsonObject info { { "branchId", 7 }, { "tenantId", 3 } };
        if (id)
            info.insert("device", QJsonObject { { "id", id } });
        StoreInfoManager::saveStoreInfo(info);
    }

private slots:
    void init()
    {
        rig = std::make_unique<FeedRig>();
        log.emplace();
    }
    // The lines are copied out before the capture ends, since they belong to it, and are printed
    // only for a failed case. The rig goes last; a service that was a local of the test function
    // is already gone by then.
    void cleanup()
    {
        const QStringList lines = log->texts();
        log.reset();
        if (QTest::currentTestFailed())
            for (const QString& line : std::as_const(lines))
                fprintf(stderr, "  | %s\n", qPrintable(line));
        rig.reset();
    }

    // Without a device the name ends in eight lowercase hex digits, so the second row checks the
    // shape and not one value.
    void clientIdComesFromTheDeviceOnce_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("device 42") << 42 << "^BRV_42$";
        QTest::newRow("no device yet") << 0 << "^BRV_[0-9a-f]{8}$";
    }
    void clientIdComesFromTheDeviceOnce()
    {
        QFETCH(int, device);
        QFETCH(QString, pattern);
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        setDeviceId(device);
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        // Constructing the service neither makes a client nor connects; initializeMqtt() does
        // both.
        QVERIFY(!service.clientCreated());
        QVERIFY(!service.isReady());
        rig->settle(service.initializeMqtt());
        QVERIFY(service.isReady());
        const QString first = service.clientId();
        QVERIFY2(QRegularExpression(pattern).match(first).hasMatch(), qPrintable(first));
        // A device id that appears later does not change a running identity.
        setDeviceId(99);
        // A second call on a connected service replaces the client, so the generation goes from 1
        // to 2, yet the new client keeps BRV_42 and does not become BRV_99.
        rig->settle(service.initializeMqtt());
        QVERIFY(service.isReady());
        QCOMPARE(service.clientId(), first);
        QCOMPARE(service.clientGeneration(), 2);
    }

    // Reads the raw CONNECT as the endpoint received it. The recorded bytes start after the fixed
    // header: two bytes of length, then "MQTT" at offset 2, the level at 6, the flags at 7 and the
    // keep-alive at 8 and 9.
    void connectPacketCarriesTheSettings()
    {
        ScriptedMqttEndpoint endpoint;
        QVERIFY(endpoint.listen());
        pointAt(endpoint.server.serverPort(), QStringLiteral("MQTT_USERNAME=till\nMQTT_PASSWORD=s3cret-pw\n"));
        setDeviceId(42);
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->settle(service.initializeMqtt());
        QVERIFY(service.isReady());
        QCOMPARE(endpoint.connects.size(), 1);
        const QByteArray packet = endpoint.connects.first();
        // "MQTT", protocol level 5, flags, keep-alive
        QCOMPARE(packet.mid(2, 4), QByteArray("MQTT"));
        QCOMPARE(int(quint8(packet[6])), 5);
        const quint8 flags = quint8(packet[7]);
        QVERIFY(flags & 0x02); // clean start
        QVERIFY(flags & 0x80); // user name
        QVERIFY(flags & 0x40); // password
        // The keep-alive is two bytes, high byte first: 0x00 0x1E is 30 seconds.
        QCOMPARE((quint8(packet[8]) << 8) | quint8(packet[9]), 30);
        QVERIFY(packet.contains("BRV_42"));
        QVERIFY(service.subscribe(QStringLiteral("kavrin/7/orders")));
        // The endpoint notes a subscription as connection number, colon, topic, so "1:" means it
        // came over the first connection.
        QTRY_COMPARE(endpoint.subscribed, QStringList { "1:kavrin/7/orders" });
        // Plain TCP is said aloud; the password never reaches the console.
        QCOMPARE(printedCount(QStringLiteral("not encrypted")), 1);
        QCOMPARE(printedCount(QStringLiteral("s3cret-pw")), 0);
    }

    void passwordAndTlsBrokerAcceptsOnlyAVerifiedConnection_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<bool>("connects");
        QTest::newRow("right password, broker's CA") << "pw-1" << true << true;
        QTest::newRow("wrong password") << "nope" << true << false;
        QTest::newRow("CA not trusted") << "pw-1" << false << false;
    }
    void passwordAndTlsBrokerAcceptsOnlyAVerifiedConnection()
    {
        QFETCH(QString, password);
        QFETCH(bool, withCa);
        QFETCH(bool, connects);
        rig->broker.requirePassword(QStringLiteral("till"), QStringLiteral("pw-1"));
        QVERIFY2(rig->broker.enableTls(), qPrintable(rig->broker.error()));
        QVERIFY2(rig->broker.start(), qPrintable(rig->broker.error()));
        const QString ca = withCa ? rig->broker.caFile() : QString();
        // The two-argument arg() fills both places in one pass, so a percent sign inside the CA
        // path cannot be taken for the password's place.
        pointAt(rig->broker.tlsPort(),
            QStringLiteral("MQTT_TLS=true\nMQTT_CA_FILE=%1\nMQTT_USERNAME=till\nMQTT_PASSWORD=%2\n")
                .arg(ca, password));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        QSignalSpy ended(&service, &MqttService::attemptEnded);
        auto task = service.initializeMqtt();
        // A refused handshake is retried inside the client: the attempt ends at its limit.
        if (connects)
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        // Moves up to 60 manual seconds, enough to pass the 30 s limit, in steps of one second.
        // The 10 ms of real event loop after each step lets the client's sockets do their work. In
        // the connecting row the attempt has ended already and the loop does not run.
        for (int i = 0; i < 60 && ended.isEmpty(); ++i) {
            rig->clock.advance(1000);
            QTest::qWait(10);
        }
        QVERIFY(!ended.isEmpty());
        // The signal's first argument says whether the attempt connected.
        QCOMPARE(ended.first().first().toBool(), connects);
        QCOMPARE(service.isReady(), connects);
        // Both sides are booleans: the error line and the retry line must appear in the failing
        // rows and be absent in the connecting one.
        QCOMPARE(printedCount(QStringLiteral("MQTT Connection Error: ")) > 0, !connects);
        QCOMPARE(printedCount(QStringLiteral("Retrying MQTT connection in 5 seconds...")) > 0, !connects);
        QCOMPARE(printedCount(QStringLiteral("not encrypted")), 0);
        QCOMPARE(printedCount(password), 0);
        // Passes the retry pause so that a failed attempt's task can finish; waiting for it lets
        // the coroutine end before the local service is destroyed.
        rig->clock.advance(MqttService::retryPauseMs);
        QTRY_VERIFY(task.isReady());
    }

    // The first CONNECT, the client's own reconnect after a lost socket and
    // a new client after the broker's DISCONNECT each tell the broker.
    void everyConnectAnnouncesTheMaximumPacketSize()
    {
        // Scripted, because the case has to read the CONNECT bytes and break the connection in two
        // different ways.
        ScriptedMqttEndpoint endpoint;
        QVERIFY(endpoint.listen());
        pointAt(endpoint.server.serverPort());
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->settle(service.initializeMqtt());
        QVERIFY(service.isReady());
        // abort() drops the socket without an MQTT DISCONNECT. The client repairs that itself in
        // real time, hence the 15 s wait without moving the clock and the generation still at 1.
        endpoint.sockets.last()->abort();
        QTRY_COMPARE_WITH_TIMEOUT(endpoint.connects.size(), 2, 15000);
        QTRY_VERIFY(service.isReady());
        QCOMPARE(service.clientGeneration(), 1);
        // A DISCONNECT packet takes the other path: the service drops the client and, after its
        // own pause on the manual clock, makes a second one.
        endpoint.sendDisconnect(0x8B);
        QTRY_VERIFY(!service.isReady());
        rig->clock.advance(MqttService::reconnectPauseMs);
        QTRY_COMPARE(endpoint.connects.size(), 3);
        QCOMPARE(service.clientGeneration(), 2);
        for (const QByteArray& connect : std::as_const(endpoint.connects))
            QCOMPARE(announcedMaximum(connect), quint32(MqttService::maxPacketBytes));
    }

    // A broker whose accept queue is full leaves the connect waiting on its
    // SYN: the attempt waits on its thread, the caller goes on at once.
    void aConnectThatHangsNeverHoldsTheCaller()
    {
        // A raw socket, because a QTcpServer accepts waiting connections by itself in the event
        // loop and the queue would not stay full.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        // A failing check returns from the function early; the guard closes the descriptor on that
        // way out too.
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        QCOMPARE(::listen(listener, 0), 0);
        // The zeroed address asked for port 0, so the system chose one; getsockname() reads it
        // back for the filler and the service.
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        QTcpSocket filler; // the one connection a queue of 0 holds
        filler.connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
        QVERIFY(filler.waitForConnected(5000));
        pointAt(ntohs(address.sin_port));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        QSignalSpy ended(&service, &MqttService::attemptEnded);
        auto task = service.initializeMqtt();
        // Reaching this line with the attempt still running and no end reported shows that
        // initializeMqtt() returned without waiting for the connect.
        QVERIFY(service.connectInProgress());
        QCOMPARE(ended.count(), 0);
        rig->clock.advance(MqttService::connectLimitMs);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(printedCount(QStringLiteral("MQTT Connection Error: no connection within 30 s")), 1);
        rig->clock.advance(MqttService::retryPauseMs);
        QTRY_VERIFY(task.isReady());
    }

    void aSecondAttemptWhileOneRunsIsSkipped()
    {
        // Accepts TCP but never sends a CONNACK, so the first attempt stays under way for as long
        // as the case needs.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        pointAt(silent.serverPort());
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        auto first = service.initializeMqtt();
        QVERIFY(service.connectInProgress());
        auto second = service.initializeMqtt();
        // The skipped call returns a finished task and leaves both counters at 1: no new attempt
        // and no new client.
        QVERIFY(second.isReady());
        QCOMPARE(printedCount(QStringLiteral("MQTT connection already in progress, skipping...")), 1);
        QCOMPARE(service.connectAttempts(), 1);
        QCOMPARE(service.clientGeneration(), 1);
        // Moves past the attempt's limit and the pause after it, so that the first task can end.
        rig->clock.advance(MqttService::connectLimitMs + MqttService::retryPauseMs);
        QTRY_VERIFY(first.isReady());
    }

    void brokerDisconnectBringsANewClientThreeSecondsLater()
    {
        ScriptedMqttEndpoint endpoint;
        QVERIFY(endpoint.listen());
        pointAt(endpoint.server.serverPort());
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->settle(service.initializeMqtt());
        QVERIFY(service.isReady());
        QVERIFY(service.subscribe(QStringLiteral("kavrin/7/tables")));
        QTRY_COMPARE(endpoint.subscribed.size(), 1);
        // The spies start after the first connection, so they count only what the replacement
        // brings.
        QSignalSpy replaced(&service, &MqttService::clientReplaced);
        QSignalSpy connectedAgain(&service, &MqttService::connected);
        endpoint.sendDisconnect(0x8B);
        QTRY_COMPARE(printedCount(QStringLiteral("Attempting automatic reconnection...")), 1);
        QVERIFY(!service.isReady());
        // One millisecond short of the pause nothing may have been replaced; the next millisecond
        // brings the new client. processEvents() gives a timer that fired too early the chance to
        // show.
        rig->clock.advance(MqttService::reconnectPauseMs - 1);
        QCoreApplication::processEvents();
        QCOMPARE(replaced.count(), 0);
        rig->clock.advance(1);
        QTRY_VERIFY(service.isReady());
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(connectedAgain.count(), 1);
        QCOMPARE(service.clientGeneration(), 2);
        QCOMPARE(endpoint.connects.size(), 2);
        // The stale client's end schedules nothing more.
        rig->clock.advance(10 * MqttService::reconnectPauseMs);
        QCoreApplication::processEvents();
        QCOMPARE(printedCount(QStringLiteral("Attempting automatic reconnection...")), 1);
        QCOMPARE(service.clientGeneration(), 2);
        // A new client holds no topic until someone subscribes it again.
        QCOMPARE(endpoint.subscribed, QStringList { "1:kavrin/7/tables" });
    }

    // A lost socket is the client's own affair: the generation stays 1, the service's reconnect
    // line is not printed, and the topic works again without a second subscribe().
    void brokerRestartIsRepairedByTheClientWithItsTopics()
    {
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->settle(service.initializeMqtt());
        QVERIFY(service.subscribe(QStringLiteral("kavrin/7/orders")));
        QSignalSpy received(&service, &MqttService::messageReceived);
        rig->broker.stop();
        QTRY_VERIFY(!service.isReady());
        QVERIFY(rig->broker.start());
        QTRY_VERIFY_WITH_TIMEOUT(service.isReady(), 15000);
        QCOMPARE(service.clientGeneration(), 1);
        QCOMPARE(printedCount(QStringLiteral("Attempting automatic reconnection...")), 0);
        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(rig->broker.port()));
        // The renewed subscription may trail the CONNACK by a moment.
        QTRY_VERIFY_WITH_TIMEOUT(
            (publisher.publish(QStringLiteral("kavrin/7/orders"), "{\"n\":1}"), received.count() > 0), 10000);
        // The check above publishes anew at each poll, so more than one message may have come in;
        // only the latest is looked at.
        QCOMPARE(received.last().at(0).toString(), QStringLiteral("kavrin/7/orders"));
    }

    // One byte over the cap is dropped with a line before anything reads it;
    // one over the announced packet size the broker keeps from the
    // terminal (mosquitto says so); a message at the cap still arrives.
    void aMessageOverTheCapIsDropped()
    {
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->settle(service.initializeMqtt());
        // Set up before subscribe(), so a quick confirmation is not missed.
        QSignalSpy confirmed(&service, &MqttService::subscriptionConfirmed);
        QVERIFY(service.subscribe(QStringLiteral("kavrin/7/orders")));
        QTRY_VERIFY_WITH_TIMEOUT(confirmed.count() == 1, 15000);
        QSignalSpy received(&service, &MqttService::messageReceived);
        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(rig->broker.port()));
        // Three sizes around two limits: one byte over the payload cap, a packet far over the
        // announced maximum, and exactly the cap. The different fill bytes and sizes keep them
        // apart.
        const QByteArray over(MqttService::maxPayloadBytes + 1, 'x');
        const QByteArray overPacket(16 * 1024 * 1024, 'z');
        const QByteArray atCap(MqttService::maxPayloadBytes, 'y');
        // Sent in order on one topic: the one at the cap arrives after the
        // ones over it were read or dropped.
        QVERIFY(publisher.publish(QStringLiteral("kavrin/7/orders"), over));
        QVERIFY(publisher.publish(QStringLiteral("kavrin/7/orders"), overPacket));
        QVERIFY(publisher.publish(QStringLiteral("kavrin/7/orders"), atCap));
        QTRY_VERIFY_WITH_TIMEOUT(received.count() > 0, 20000);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().at(1).toByteArray().size(), MqttService::maxPayloadBytes);
        QCOMPARE(printedCount(QStringLiteral("[MqttService] Dropped a message of %1 bytes on kavrin/7/orders")
                                  .arg(MqttService::maxPayloadBytes + 1)),
            1);
        // The 16 MB one never reached the terminal's memory: the broker
        // dropped it, nothing here read it.
        QTRY_VERIFY2(rig->broker.output().contains(
                         QStringLiteral("Dropping too large outgoing PUBLISH for %1 (").arg(service.clientId())),
            qPrintable(rig->broker.output()));
        // The 16 MB message must leave no line of ours, so the single drop line counted next
        // belongs to the one that was a byte over the cap.
        QCOMPARE(printedCount(QStringLiteral("Dropped a message of %1 bytes").arg(overPacket.size())), 0);
        QCOMPARE(printedCount(QStringLiteral("Dropped a message")), 1);
    }

    void creatorsOverlappingMakeOneService()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        pointAt(silent.serverPort());
        auto first = MqttService::ensureShared(QStringLiteral("[LOGIN]"));
        // Registered while its connect still waits: the second creator finds it.
        auto* service = ServiceRegistry::instance().find<MqttService>(MqttService::registryTag());
        QVERIFY(service);
        QVERIFY(service->connectInProgress());
        auto second = MqttService::ensureShared(QStringLiteral("[FEEDS]"));
        // The second creator does not wait for the connect that the first one started; its task is
        // finished on return.
        QVERIFY(second.isReady());
        QCOMPARE(ServiceRegistry::instance().find<MqttService>(MqttService::registryTag()), service);
        QCOMPARE(service->connectAttempts(), 1);
        rig->clock.advance(MqttService::connectLimitMs + MqttService::retryPauseMs);
        QTRY_VERIFY(first.isReady());
    }

    void withoutDeviceControllerNothingStarts()
    {
        // Empties the registry, the DeviceController included, so ensureShared() has nothing to
        // build a service on and must register none.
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
        // The registration is permanent: remove() has to refuse it and return false.
        QVERIFY(!ServiceRegistry::instance().remove<MqttService>(QStringLiteral("orderMqtt")));
    }

    void brokerDownEndsAfterThePauseAndRetriesInTheBackground()
    {
        // The broker is set up but left down, so the first attempt fails; start() below brings it
        // up for a later one.
        QVERIFY2(rig->useBroker(false), qPrintable(rig->broker.error()));
        MqttService service(ServiceRegistry::instance().find<DeviceController>());
        rig->finish(service.initializeMqtt());
        QVERIFY(!service.isReady());
        // The background attempt after the 5 s pause finds the broker back.
        QSignalSpy ready(&service, &MqttService::readyChanged);
        QVERIFY(rig->broker.start());
        // The clock moves only between attempts: one under way has the real
        // time it needs, its own limit never brought nearer.
        QTRY_VERIFY_WITH_TIMEOUT(
            (service.connectInProgress() || (rig->clock.advance(MqttService::retryPauseMs), true), service.isReady()),
            30000);
        // At least two, since more than one background attempt may have run before the broker
        // answered.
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
        // The service and the flag are parameters, not captures: the lambda object dies at the end
        // of this statement, while the coroutine's frame, which holds its parameters, lives on.
        auto task = [](MqttService& s, bool& flag) -> QCoro::Task<> {
            auto task = s.initializeMqtt();
            co_await std::move(task);
            flag = true;
        }(service, done);
        // The clock must not move before the TCP connection exists, so that the limit is measured
        // on a broker that stays silent and not on a connect still in progress. Either the event
        // loop has accepted it already or the short wait does.
        QTRY_VERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(50));
        // Tests the limit's edge: nothing ends one millisecond before it, and the attempt ends as
        // failed on the next.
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

// Runs with a QCoreApplication and no display. The class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestMqttService)
#include "tst_mqtt_service.moc"
