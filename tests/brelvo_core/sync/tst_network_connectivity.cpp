#include "Clock.h"
#include "NetworkConnectivityService.h"
#include "PortReservation.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback listener that counts the probes knocking on it, or a port that
// refuses (held, so no test process beside this one listens there).
struct Target {
    explicit Target(bool open)
    {
        if (open) {
            server.listen(QHostAddress::LocalHost);
            port = server.serverPort();
        } else if (closed.holdFree()) {
            port = closed.port();
        }
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++hits;
                s->deleteLater();
            }
        });
    }
    ProbeTargets::Tcp tcp() const { return { QStringLiteral("127.0.0.1"), port }; }

    QTcpServer server;
    PortReservation closed;
    quint16 port = 0;
    int hits = 0;
};

// A loopback port that never completes a connection: its accept queue (of
// one) is already full, so further handshakes are dropped and the
// connecting side waits.
struct SilentTarget {
    SilentTarget()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~SilentTarget()
    {
        ::close(filler);
        ::close(listener);
    }
    int listener = -1;
    int filler = -1;
    quint16 port = 0;
};

class ThrowingSource : public ManualNetworkChangeSource {
public:
    ConnectionKinds currentKinds() override { throw std::runtime_error("no bus"); }
};

template <typename T> T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

class TestNetworkConnectivity : public QObject {
    Q_OBJECT

private:
    // A service on a scripted event source whose probe reaches `open` first.
    struct Fixture {
        explicit Fixture(bool firstOpen = true, bool secondOpen = false, const QString& host = {})
            : first(firstOpen)
            , second(secondOpen)
        {
            ProbeTargets targets;
            targets.tcp = { first.tcp(), second.tcp() };
            targets.hostName = host;
            source = new ManualNetworkChangeSource({ ConnectionKind::Ethernet });
            service = std::make_unique<NetworkConnectivityService>(source, targets);
        }
        void init()
        {
            service->onInit();
            QTRY_VERIFY(first.hits + second.hits > 0 || !service->isConnected());
        }
        Target first, second;
        ManualNetworkChangeSource* source = nullptr;
        std::unique_ptr<NetworkConnectivityService> service;
    };

private slots:
    void probeWalksTargetsInOrder_data()
    {
        QTest::addColumn<bool>("firstOpen");
        QTest::addColumn<bool>("secondOpen");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("firstHits");
        QTest::addColumn<int>("secondHits");

        QTest::newRow("first target answers")
            << true << true << "nothing.invalid" << true << 1 << 0;
        QTest::newRow("first refuses, second answers")
            << false << true << "nothing.invalid" << true << 0 << 1;
        QTest::newRow("both refuse, name resolves")
            << false << false << "localhost" << true << 0 << 0;
        QTest::newRow("nothing answers") << false << false << "nothing.invalid" << false << 0 << 0;
        QTest::newRow("nothing answers, no name") << false << false << "" << false << 0 << 0;
    }
    void probeWalksTargetsInOrder()
    {
        QFETCH(bool, firstOpen);
        QFETCH(bool, secondOpen);
        QFETCH(QString, hostName);
        QFETCH(bool, reachable);
        QFETCH(int, firstHits);
        QFETCH(int, secondHits);

        Fixture f(firstOpen, secondOpen, hostName);
        QCOMPARE(f.service->isConnected(), true); // before any probe
        QCOMPARE(await(f.service->checkInternet()), reachable);
        QTRY_COMPARE(f.first.hits, firstHits);
        QTRY_COMPARE(f.second.hits, secondHits);
    }

    void silentTargetTimesOutAfterThreeSeconds()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        SilentTarget silent;
        Target second(true);
        ProbeTargets targets;
        targets.tcp = { { QStringLiteral("127.0.0.1"), silent.port }, second.tcp() };
        NetworkConnectivityService service(new ManualNetworkChangeSource, targets);

        auto probe = service.checkInternet();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(!probe.isReady());
        clock.advance(2999);
        QCOMPARE(second.hits, 0);
        clock.advance(1);
        QTRY_VERIFY(probe.isReady());
        QCOMPARE(QCoro::waitFor(std::move(probe)), true);
        QTRY_COMPARE(second.hits, 1);
        Clock::setInstance(nullptr);
    }

    // The service goes (a shutdown) while its probe waits on a silent target
    // or an unanswered lookup: the probe ends then, unreachable, instead of
    // waiting for good.
    void aProbeEndsWithItsService_data()
    {
        QTest::addColumn<bool>("onTheLookup");
        QTest::newRow("silent target") << false;
        QTest::newRow("unanswered lookup") << true;
    }
    void aProbeEndsWithItsService()
    {
        QFETCH(bool, onTheLookup);
        ManualClock clock;
        Clock::setInstance(&clock);
        SilentTarget silent;
        ProbeTargets targets;
        if (!onTheLookup)
            targets.tcp = { { QStringLiteral("127.0.0.1"), silent.port } };
        else
            targets.tcp = {};
        targets.hostName = QStringLiteral("probe.example");
        int lookups = 0;
        targets.hostLookup = [&](const QString&, QObject*, std::function<void(const QList<QHostAddress>&)>) {
            ++lookups;
        };
        auto service = std::make_unique<NetworkConnectivityService>(new ManualNetworkChangeSource, targets);
        auto recheck = service->recheckNow();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(!recheck.isReady());
        QCOMPARE(lookups, onTheLookup ? 1 : 0);
        service.reset();
        QVERIFY(recheck.isReady());
        clock.advance(10000);
        QCOMPARE(lookups, onTheLookup ? 1 : 0); // nothing of the gone service went on
        Clock::setInstance(nullptr);
    }

    // Both TCP targets stay silent, so each takes its full 3 s; then the name
    // lookup gets 3 s of its own.
    void nameLookupHasItsOwnThreeSeconds_data()
    {
        QTest::addColumn<qint64>("answerAfterMs"); // -1: the lookup never answers
        QTest::addColumn<QString>("address");
        QTest::addColumn<qint64>("settlesAfterMs"); // from the start of the lookup
        QTest::addColumn<bool>("reachable");
        QTest::newRow("never answers") << qint64(-1) << "" << qint64(3000) << false;
        QTest::newRow("answers just in time")
            << qint64(2999) << "203.0.113.7" << qint64(2999) << true;
        QTest::newRow("answers too late") << qint64(3001) << "203.0.113.7" << qint64(3000) << false;
        QTest::newRow("answers without an address") << qint64(10) << "" << qint64(10) << false;
    }
    void nameLookupHasItsOwnThreeSeconds()
    {
        QFETCH(qint64, answerAfterMs);
        QFETCH(QString, address);
        QFETCH(qint64, settlesAfterMs);
        QFETCH(bool, reachable);
        ManualClock clock;
        Clock::setInstance(&clock);
        SilentTarget first, second;
        ProbeTargets targets;
        targets.tcp = { { QStringLiteral("127.0.0.1"), first.port },
            { QStringLiteral("127.0.0.1"), second.port } };
        targets.hostName = QStringLiteral("probe.example");
        QList<std::pair<QString, qint64>> lookups;
        targets.hostLookup = [&](const QString& name, QObject* context,
                                 std::function<void(const QList<QHostAddress>&)> done) {
            lookups.append({ name, clock.monotonicMs() });
            if (answerAfterMs < 0)
                return;
            const QList<QHostAddress> addresses = address.isEmpty()
                ? QList<QHostAddress> { QHostAddress() }
                : QList<QHostAddress> { QHostAddress(address) };
            clock.schedule(answerAfterMs, context, [done, addresses] { done(addresses); });
        };
        NetworkConnectivityService service(new ManualNetworkChangeSource, targets);
        const qint64 start = clock.monotonicMs();

        auto probe = service.checkInternet();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clock.advance(5999);
        QVERIFY(lookups.isEmpty()); // still on the second target
        clock.advance(1);
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(lookups.first().first, QStringLiteral("probe.example"));
        QCOMPARE(lookups.first().second - start, 6000);

        clock.advance(settlesAfterMs - 1);
        QVERIFY(!probe.isReady());
        clock.advance(1);
        QVERIFY(probe.isReady());
        QCOMPARE(QCoro::waitFor(std::move(probe)), reachable);
        Clock::setInstance(nullptr);
    }

    // The cable is pulled while a probe runs; the probe then succeeds (it
    // had got through before): the later event's "offline" stands.
    void aProbeOvertakenByALaterEventIsDropped()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        Target closed(false);
        ProbeTargets targets;
        targets.tcp = { closed.tcp() };
        targets.hostName = QStringLiteral("probe.example");
        int lookups = 0;
        targets.hostLookup = [&](const QString&, QObject* context,
                                 std::function<void(const QList<QHostAddress>&)> done) {
            ++lookups;
            clock.schedule(
                1000, context, [done] { done({ QHostAddress(QStringLiteral("203.0.113.7")) }); });
        };
        auto* source = new ManualNetworkChangeSource({ ConnectionKind::None });
        NetworkConnectivityService service(source, targets);
        service.onInit();
        QVERIFY(!service.isConnected());
        QSignalSpy stream(&service, &NetworkConnectivityService::isConnectedStream);

        source->setKinds({ ConnectionKind::Wifi });
        QTRY_COMPARE(lookups, 1);
        source->setKinds({ ConnectionKind::None });
        clock.advance(1000);
        QVERIFY(!service.isConnected());
        QCOMPARE(stream.count(), 0);

        // A recheck overtaken the same way is dropped too.
        auto recheck = service.recheckNow();
        QTRY_COMPARE(lookups, 2);
        source->setKinds({ ConnectionKind::Wifi });
        QTRY_COMPARE(lookups, 3);
        source->setKinds({ ConnectionKind::None });
        clock.advance(1000);
        QVERIFY(recheck.isReady());
        QVERIFY(!service.isConnected());
        QCOMPARE(stream.count(), 0);
        Clock::setInstance(nullptr);
    }

    void firstCheckSettlesTheFlag()
    {
        Fixture f(false, false, QString());
        QSignalSpy stream(f.service.get(), &NetworkConnectivityService::isConnectedStream);
        QTest::ignoreMessage(QtInfoMsg, "ConnectivityService: Internet connection lost");
        f.service->onInit();
        QTRY_COMPARE(f.service->isConnected(), false);
        QCOMPARE(stream.count(), 1);
        QCOMPARE(stream.at(0).at(0).toBool(), false);
        QCOMPARE(f.service->getConnectionTypeString(), QStringLiteral("Ethernet"));
    }

    void failingFirstCheckMeansOffline()
    {
        auto* source = new ThrowingSource;
        NetworkConnectivityService service(source, ProbeTargets { {}, QString(), 3000 });
        QTest::ignoreMessage(
            QtWarningMsg, "ConnectivityService: Failed to check initial connectivity: no bus");
        service.onInit();
        QCOMPARE(service.isConnected(), false);
        QCOMPARE(service.getConnectionTypeString(), QStringLiteral("Unknown"));
    }

    void noneOnlyGoesOfflineWithoutProbing()
    {
        Fixture f;
        f.init();
        QTRY_COMPARE(f.first.hits, 1);
        QVERIFY(f.service->isConnected());
        QSignalSpy stream(f.service.get(), &NetworkConnectivityService::isConnectedStream);

        QTest::ignoreMessage(QtInfoMsg, "ConnectivityService: Internet connection lost");
        f.source->setKinds({ ConnectionKind::None });
        // No await in the none path: the flag is false at once.
        QCOMPARE(f.service->isConnected(), false);
        QCOMPARE(stream.count(), 1);
        QCOMPARE(stream.at(0).at(0).toBool(), false);
        QCOMPARE(f.service->getConnectionTypeString(), QStringLiteral("No Connection"));
        QCoreApplication::processEvents();
        QCOMPARE(f.first.hits, 1);

        // Same event again is dropped by the facility: nothing more.
        f.source->setKinds({ ConnectionKind::None });
        QCOMPARE(stream.count(), 1);
    }

    void noneBesideWifiCountsAsWifiAndProbes()
    {
        Fixture f;
        f.init();
        QTRY_COMPARE(f.first.hits, 1);
        f.source->setKinds({ ConnectionKind::None });
        QSignalSpy stream(f.service.get(), &NetworkConnectivityService::isConnectedStream);

        QTest::ignoreMessage(QtInfoMsg, "ConnectivityService: Internet connection restored");
        f.source->setKinds({ ConnectionKind::None, ConnectionKind::Wifi });
        QCOMPARE(f.service->getConnectionTypeString(), QStringLiteral("WiFi"));
        QTRY_VERIFY(f.service->isConnected());
        QCOMPARE(f.first.hits, 2);
        QCOMPARE(stream.count(), 1);
        QCOMPARE(stream.at(0).at(0).toBool(), true);
    }

    void recheckAnnouncesEverySuccess()
    {
        Fixture f;
        f.init();
        QTRY_COMPARE(f.first.hits, 1);
        QSignalSpy stream(f.service.get(), &NetworkConnectivityService::isConnectedStream);
        QSignalSpy changed(f.service.get(), &NetworkConnectivityService::isConnectedChanged);
        await(f.service->recheckNow());
        await(f.service->recheckNow());
        QCOMPARE(stream.count(), 2);
        QVERIFY(stream.at(0).at(0).toBool() && stream.at(1).at(0).toBool());
        QCOMPARE(changed.count(), 0); // the flag was already true
    }

    void failedRecheckWhileOfflineAddsNothing()
    {
        Fixture f(false, false, QString());
        f.service->onInit();
        QTRY_COMPARE(f.service->isConnected(), false);
        QSignalSpy stream(f.service.get(), &NetworkConnectivityService::isConnectedStream);
        await(f.service->recheckNow());
        QCOMPARE(f.service->isConnected(), false);
        QCOMPARE(stream.count(), 0);
    }

    void failedRecheckWhileOnlineDropsTheFlagQuietly()
    {
        Fixture f;
        f.init();
        QTRY_COMPARE(f.first.hits, 1);
        f.first.server.close();
        QSignalSpy stream(f.service.get(), &NetworkConnectivityService::isConnectedStream);
        await(f.service->recheckNow());
        QCOMPARE(f.service->isConnected(), false);
        QCOMPARE(stream.count(), 0);
    }

    void listenerSurvivesErrors()
    {
        Fixture f;
        f.init();
        QTRY_COMPARE(f.first.hits, 1);
        QTest::ignoreMessage(
            QtWarningMsg, "ConnectivityService: Error listening to connectivity: boom");
        f.source->raiseError(QStringLiteral("boom"));
        f.source->setKinds({ ConnectionKind::None });
        QCOMPARE(f.service->isConnected(), false);
    }

    void closeStopsListening()
    {
        Fixture f;
        f.init();
        QTRY_COMPARE(f.first.hits, 1);
        f.service->onClose();
        f.source->setKinds({ ConnectionKind::None });
        QVERIFY(f.service->isConnected());
    }

    void connectionTypeTexts_data()
    {
        QTest::addColumn<int>("kind"); // -1: no event yet
        QTest::addColumn<QString>("text");
        QTest::newRow("wifi") << int(ConnectionKind::Wifi) << "WiFi";
        QTest::newRow("ethernet") << int(ConnectionKind::Ethernet) << "Ethernet";
        QTest::newRow("mobile") << int(ConnectionKind::Mobile) << "Mobile Data";
        QTest::newRow("none") << int(ConnectionKind::None) << "No Connection";
        QTest::newRow("bluetooth") << int(ConnectionKind::Bluetooth) << "Unknown";
        QTest::newRow("vpn") << int(ConnectionKind::Vpn) << "Unknown";
        QTest::newRow("other") << int(ConnectionKind::Other) << "Unknown";
        QTest::newRow("no kind yet") << -1 << "Unknown";
    }
    void connectionTypeTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        const auto k = kind < 0 ? std::nullopt : std::optional(ConnectionKind(kind));
        QCOMPARE(NetworkConnectivityService::connectionTypeText(k), text);
    }

    void pollingSourceReportsAtLeastOneKind()
    {
        PollingNetworkChangeSource source;
        const ConnectionKinds kinds = source.currentKinds();
        QVERIFY(!kinds.isEmpty());
        QVERIFY(!kinds.contains(ConnectionKind::None) || kinds.size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestNetworkConnectivity)
#include "tst_network_connectivity.moc"
