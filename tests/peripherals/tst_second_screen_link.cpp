#include "Clock.h"
#include "CustomerDisplayContent.h"
#include "CustomerDisplayLink.h"
#include "DisplayScreens.h"
#include "SecondScreenSink.h"
#include "TestEnv.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUuid>
#include <QWebSocket>
#include <QtTest>

#include <memory>

// The terminal's side of the second screen: when it starts its display, what
// the display receives, what comes back, who may join, and how it ends.
// The display is the stand-in program (which reports what it sees) or the
// built terminal program itself.
namespace {
// Replaces the monitor query with a fixed count, so the tests do not depend on the screens of the
// machine they run on.
class FakeDisplayScreens : public DisplayScreens {
public:
    explicit FakeDisplayScreens(int count)
        : m_count(count)
    {
    }
    int count() const override { return m_count; }

private:
    int m_count;
};

// One started stand-in, as it reports itself.
struct DisplayPeer {
    // Not owned here: a socket from nextPendingConnection() belongs to the local server, so it is
    // valid only while the hub lives.
    QLocalSocket* control = nullptr;
    QStringList args;
    QStringList frames;
    bool closed = false;

    void send(const QByteArray& line)
    {
        // The newline ends a command, so a line must not contain one itself. The flush starts
        // writing without waiting for the event loop.
        control->write(line + '\n');
        control->flush();
    }
};

// The test's end of the stand-ins' control sockets.
class DisplayPeerHub : public QObject {
public:
    DisplayPeerHub()
    {
        // A random name keeps test runs in parallel from meeting on the same socket.
        const QString name = QStringLiteral("display-peer-") + QUuid::createUuid().toString(QUuid::Id128);
        QLocalServer::removeServer(name);
        m_server.listen(name);
        // Child processes inherit the environment as it is when they start, so this has to be set
        // before a sink launches its display.
        qputenv("DISPLAY_PEER_CONTROL", name.toUtf8());
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                auto peer = std::make_shared<DisplayPeer>();
                peer->control = socket;
                peers << peer;
                // The handler holds its own shared pointer to the peer, so the record stays valid
                // for as long as the connection to this socket does.
                connect(socket, &QLocalSocket::readyRead, this, [socket, peer] {
                    // Reads complete lines only; a partial line stays in the socket until the rest
                    // has come. Each key is checked separately, so one line may carry several
                    // reports.
                    while (socket->canReadLine()) {
                        const QJsonObject line = QJsonDocument::fromJson(socket->readLine()).object();
                        if (line.contains("args"))
                            peer->args = line.value("args").toVariant().toStringList();
                        if (line.contains("frame"))
                            peer->frames << line.value("frame").toString();
                        if (line.contains("closed"))
                            peer->closed = true;
                    }
                });
            }
        });
    }
    // Removes the variable so that programs started later do not look for a server that is gone.
    ~DisplayPeerHub() override { qunsetenv("DISPLAY_PEER_CONTROL"); }

    QList<std::shared_ptr<DisplayPeer>> peers;

private:
    QLocalServer m_server;
};

CustomerDisplayContent linkCart(const QString& name)
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::cart;
    m.lines = { { name, QStringLiteral("1"), QStringLiteral("₹10.00"), {}, {} } };
    m.amountText = QStringLiteral("₹10.00");
    return m;
}

CustomerDisplayContent linkPayment()
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::payment;
    m.amountText = QStringLiteral("₹10.00");
    m.qrData = QStringLiteral("upi://pay?pa=shop@bank&am=10.00");
    m.caption = QStringLiteral("Scan to pay");
    return m;
}

// Builds the expected frame with the same serialiser as the content type, so the tests compare the
// frame text exactly, not just selected fields.
QString linkText(const CustomerDisplayContent& m)
{
    return QString::fromUtf8(m.toJsonText());
}

// Moves the manual clock past the sink's wait for its display before the
// sink goes, so no show() is left waiting on a clock that no longer moves.
struct DisplayWaitEnd {
    ManualClock& clock;
    // Locals are destroyed in reverse order, so a guard declared after the sink runs first, while
    // the sink and the clock both still exist.
    ~DisplayWaitEnd() { clock.advance(SecondScreenSink::connectWaitMs); }
};

// Starts show() without waiting for it: its wait for the display runs on
// the test's manual clock, which the test moves only where it means to.
void showNow(SecondScreenSink& sink, const CustomerDisplayContent& m)
{
    // A QCoro task runs at once up to its first suspension, so effects such as a bound port are
    // visible when this returns. Dropping the task object does not cancel the coroutine.
    auto task = sink.show(m);
    Q_UNUSED(task);
}
} // namespace

class TestSecondScreenLink : public QObject {
    Q_OBJECT
    std::unique_ptr<ManualClock> clock;
    QString peerProgram;

private slots:
    void initTestCase()
    {
        peerProgram = TestEnv::builtProgram(QStringLiteral("customer_display_peer"));
        QVERIFY2(QFile::exists(peerProgram), qPrintable(peerProgram));
    }
    void init()
    {
        clock = std::make_unique<ManualClock>();
        Clock::setInstance(clock.get());
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        clock.reset();
    }

    void cartStartsTheDisplayWithItsFirstFrame()
    {
        DisplayPeerHub hub;
        FakeDisplayScreens two(2);
        SecondScreenSink sink(nullptr, nullptr, &two);
        sink.setExecutable(peerProgram);
        DisplayWaitEnd waitEnds { *clock };

        // Idle content alone is no reason to open a display: neither a process nor a server is
        // started.
        showNow(sink, CustomerDisplayContent::idleMessage());
        QVERIFY(!sink.displayRunning());
        QCOMPARE(sink.serverPort(), quint16(0)); // nothing bound either

        const CustomerDisplayContent cart = linkCart(QStringLiteral("Tea"));
        showNow(sink, cart);
        QVERIFY(sink.displayRunning());
        QTRY_COMPARE_WITH_TIMEOUT(hub.peers.size(), 1, 60000);
        const auto peer = hub.peers.at(0);
        QTRY_VERIFY_WITH_TIMEOUT(!peer->frames.isEmpty(), 60000);
        // The whole argument list is compared, so the display gets its port this way and nothing
        // else, a token included, appears on the command line.
        QCOMPARE(peer->args,
            QStringList({ "--customer-display", "--port=" + QString::number(sink.serverPort()) }));
        QCOMPARE(peer->frames.first(), linkText(cart));

        // Later messages follow, an idle one too now that a display runs.
        showNow(sink, linkPayment());
        showNow(sink, CustomerDisplayContent::idleMessage());
        QTRY_COMPARE_WITH_TIMEOUT(peer->frames.size(), 3, 60000);
        QCOMPARE(peer->frames.at(1), linkText(linkPayment()));
        QCOMPARE(peer->frames.at(2), linkText(CustomerDisplayContent::idleMessage()));
    }

    void oneMonitorStartsNothing_data()
    {
        QTest::addColumn<int>("screens");
        QTest::newRow("one monitor") << 1;
        // A count of zero stands for a failed monitor query and is treated like a single monitor.
        QTest::newRow("asking failed") << 0;
    }
    void oneMonitorStartsNothing()
    {
        QFETCH(int, screens);
        FakeDisplayScreens list(screens);
        SecondScreenSink sink(nullptr, nullptr, &list);
        sink.setExecutable(peerProgram);
        showNow(sink, linkCart(QStringLiteral("Tea")));
        // Payment content does not force a display open either when there is no second monitor.
        showNow(sink, linkPayment());
        QVERIFY(!sink.displayRunning());
        QCOMPARE(sink.serverPort(), quint16(0));
    }

    void framesFromTheDisplay_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<bool>("bad");
        QTest::newRow("phone") << QByteArray(R"({"type":"phone","phone":"5550100123"})")
                               << QStringList { "5550100123" } << false;
        QTest::newRow("another type") << QByteArray(R"({"type":"ping","phone":"5550100123"})") << QStringList {}
                                      << false;
        QTest::newRow("no type") << QByteArray(R"({"phone":"5550100123"})") << QStringList {} << false;
        // A phone message without a number still reaches the callback, with an empty string; a
        // message of another type or without a type does not.
        QTest::newRow("phone missing") << QByteArray(R"({"type":"phone"})") << QStringList { "" } << false;
        QTest::newRow("not JSON") << QByteArray("phone 5550100123") << QStringList {} << true;
        QTest::newRow("a list") << QByteArray(R"(["phone"])") << QStringList {} << true;
    }
    void framesFromTheDisplay()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, phones);
        QFETCH(bool, bad);
        DisplayPeerHub hub;
        FakeDisplayScreens two(2);
        // Declared before the sink because the sink's callback writes to it by reference, so it
        // has to outlive the sink.
        QStringList received;
        SecondScreenSink sink([&received](const QString& phone) { received << phone; }, nullptr, &two);
        sink.setExecutable(peerProgram);
        DisplayWaitEnd waitEnds { *clock };
        showNow(sink, linkCart(QStringLiteral("Tea")));
        QTRY_VERIFY_WITH_TIMEOUT(!hub.peers.isEmpty() && !hub.peers.at(0)->frames.isEmpty(), 60000);
        // The expected warning must be registered before the frame is sent. A registered message
        // that never comes fails the test, so this also proves the warning was given.
        if (bad)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Second screen: bad message: .+"));
        hub.peers.at(0)->send(frame);
        // A last number marks that everything before it was handled.
        hub.peers.at(0)->send(R"({"type":"phone","phone":"end"})");
        QTRY_VERIFY_WITH_TIMEOUT(received.contains("end"), 60000);
        // Messages on one connection keep their order, so once the marker is last in the list,
        // whatever stands before it came from the tested frame.
        received.removeLast();
        QCOMPARE(received, phones);
        // A bad frame does not end the link.
        QVERIFY(sink.displayConnected());
    }

    void anEndedDisplayIsStartedAgain()
    {
        DisplayPeerHub hub;
        FakeDisplayScreens two(2);
        SecondScreenSink sink(nullptr, nullptr, &two);
        sink.setExecutable(peerProgram);
        DisplayWaitEnd waitEnds { *clock };
        QSignalSpy ended(&sink, &SecondScreenSink::displayFinished);
        showNow(sink, linkCart(QStringLiteral("Tea")));
        QTRY_VERIFY_WITH_TIMEOUT(!hub.peers.isEmpty() && !hub.peers.at(0)->frames.isEmpty(), 60000);
        // Remembered to show later that the restarted display is given the same server and not a
        // new one.
        const quint16 port = sink.serverPort();

        hub.peers.at(0)->send("#quit"); // the customer's window went away
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
        QVERIFY(!sink.displayRunning());
        QVERIFY(!sink.displayConnected());

        // After the display has ended, idle content again starts nothing; the next cart does.
        showNow(sink, CustomerDisplayContent::idleMessage());
        QVERIFY(!sink.displayRunning());
        const CustomerDisplayContent next = linkCart(QStringLiteral("Coffee"));
        showNow(sink, next);
        QVERIFY(sink.displayRunning());
        // The hub keeps the ended peer at index 0, so the restarted display appears as a second
        // entry with a frame list of its own.
        QTRY_VERIFY_WITH_TIMEOUT(hub.peers.size() == 2 && !hub.peers.at(1)->frames.isEmpty(), 60000);
        QCOMPARE(hub.peers.at(1)->frames.first(), linkText(next));
        QCOMPARE(sink.serverPort(), port); // the same server
    }

    void onlyTheStartedDisplayMayJoin_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("whileDisplayConnected");
        QTest::newRow("no token, before the display") << QByteArray() << false;
        QTest::newRow("a guessed token, before the display") << QByteArray("00112233") << false;
        QTest::newRow("no token, beside the display") << QByteArray() << true;
        QTest::newRow("a guessed token, beside the display") << QByteArray("00112233") << true;
    }
    void onlyTheStartedDisplayMayJoin()
    {
        QFETCH(QByteArray, token);
        QFETCH(bool, whileDisplayConnected);
        DisplayPeerHub hub;
        FakeDisplayScreens two(2);
        QStringList received;
        // In the rows before the display joins, /bin/cat is started instead. It does not speak the
        // link's protocol, so no display connects and the server is left waiting.
        SecondScreenSink sink([&received](const QString& phone) { received << phone; }, nullptr, &two);
        // A stand-in that is slow to come: the intruder gets there first.
        sink.setExecutable(whileDisplayConnected ? peerProgram : QStringLiteral("/bin/cat"));
        DisplayWaitEnd waitEnds { *clock };
        showNow(sink, linkPayment());
        // The server is already listening when showNow() returns, even though no display has
        // joined yet.
        QVERIFY(sink.serverPort() != 0);
        // Linked at both ends: the sink took the stand-in's socket, and the
        // stand-in, whose report line comes on a socket of its own, has its
        // first frame (before that it would drop what it is told to send).
        if (whileDisplayConnected)
            QTRY_VERIFY_WITH_TIMEOUT(sink.displayConnected() && hub.peers.size() == 1
                    && !hub.peers.at(0)->frames.isEmpty(),
                60000);

        QWebSocket intruder;
        QStringList stolen;
        // The handlers are attached before open(), so no early frame or disconnect can be missed.
        connect(&intruder, &QWebSocket::textMessageReceived, this, [&stolen](const QString& f) { stolen << f; });
        bool joined = false;
        bool dropped = false;
        connect(&intruder, &QWebSocket::connected, this, [&] {
            joined = true;
            intruder.sendTextMessage(R"({"type":"phone","phone":"5559999999"})");
        });
        connect(&intruder, &QWebSocket::disconnected, this, [&dropped] { dropped = true; });
        QTest::ignoreMessage(QtWarningMsg, "Second screen: refused a connection that is not the display");
        intruder.open(CustomerDisplayLink::request(sink.serverPort(), token));
        // Waits for the disconnect rather than for a successful join, because the refusal may come
        // before or after the handshake is seen as complete. That is why the joined flag is not
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(dropped, 60000);
        QVERIFY(stolen.isEmpty()); // no name, no points, no payment code
        QVERIFY(received.isEmpty());
        // The refused connection must change nothing: the link state stays false without a display
        // and true with one.
        QCOMPARE(sink.displayConnected(), whileDisplayConnected);
        Q_UNUSED(joined);
        if (whileDisplayConnected) {
            // The display keeps its link and its numbers still arrive.
            const auto peer = hub.peers.at(0);
            peer->send(R"({"type":"phone","phone":"5550100123"})");
            QTRY_COMPARE_WITH_TIMEOUT(received, QStringList { "5550100123" }, 60000);
            showNow(sink, linkCart(QStringLiteral("Tea")));
            // Two frames in total, the first payment and this cart, show that the display's own
            // link still carries content after the refusal.
            QTRY_COMPARE_WITH_TIMEOUT(peer->frames.size(), 2, 60000);
        }
    }

    void plainHttpGetsBadRequest()
    {
        DisplayPeerHub hub;
        FakeDisplayScreens two(2);
        SecondScreenSink sink(nullptr, nullptr, &two);
        sink.setExecutable(peerProgram);
        DisplayWaitEnd waitEnds { *clock };
        showNow(sink, linkCart(QStringLiteral("Tea")));
        QTcpSocket http;
        http.connectToHost(QHostAddress::LocalHost, sink.serverPort());
        QVERIFY(http.waitForConnected(30000));
        // An ordinary HTTP request without the WebSocket upgrade headers. The server has to answer
        // with status 400 and then close the connection itself.
        http.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        connect(&http, &QTcpSocket::readyRead, this, [&] { answer += http.readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(answer.contains("\r\n"), 30000);
        QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.constData());
        QTRY_VERIFY_WITH_TIMEOUT(http.state() == QAbstractSocket::UnconnectedState, 30000);
    }

    void noDisplayWithinFiveSecondsReturns()
    {
        FakeDisplayScreens two(2);
        SecondScreenSink sink(nullptr, nullptr, &two);
        sink.setExecutable(QStringLiteral("/no/such/display/program"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Second screen: could not update: .+"));
        bool done = false;
        auto task = sink.show(linkCart(QStringLiteral("Tea"))).then([&done] { done = true; });
        // The failed start is reported through the event loop in real time. It does not cut the
        // wait short: show() still runs until its time on the manual clock is up.
        QTRY_VERIFY_WITH_TIMEOUT(!sink.displayRunning(), 30000); // it could not start
        // 4900 ms must not be enough and 5100 ms must be, which brackets the five-second wait
        // without relying on its exact last millisecond.
        clock->advance(4900);
        QVERIFY(!done);
        clock->advance(200);
        QVERIFY(done);
    }

    void disposeEndsTheBuiltDisplay()
    {
        TestEnv env;
        FakeDisplayScreens two(2);
        SecondScreenSink sink(nullptr, nullptr, &two);
        // Uses the real terminal program, which does not report to a hub, so the test relies on
        // the sink's own connection state and its finished signal.
        sink.setExecutable(TestEnv::builtProgram(QStringLiteral("brelvopos")));
        DisplayWaitEnd waitEnds { *clock };
        QSignalSpy ended(&sink, &SecondScreenSink::displayFinished);
        showNow(sink, linkPayment());
        QTRY_VERIFY_WITH_TIMEOUT(sink.displayConnected(), 60000);
        bool disposed = false;
        // Ending the process takes real time, so the continuation only sets a flag and the event
        // loop runs until it is set.
        auto task = sink.dispose().then([&disposed] { disposed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(disposed, 60000);
        QCOMPARE(ended.size(), 1);
        // Exit code 0 together with NormalExit shows that the display shut down by itself when
        // asked; a killed process would be reported as a crash.
        QCOMPARE(ended.at(0).at(0).toInt(), 0);
        QCOMPARE(ended.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
        QVERIFY(!sink.displayRunning());
        // Disposing also closes the server, so the port reads 0 again as it did before the first
        // display.
        QCOMPARE(sink.serverPort(), quint16(0));
    }
};

QTEST_MAIN(TestSecondScreenLink)
#include "tst_second_screen_link.moc"
