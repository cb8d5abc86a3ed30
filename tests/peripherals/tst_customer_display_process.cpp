/*
 * Checks how a customer display starts, follows its link and ends, with the test playing the
 * terminal. Some tests run the program as a child process, passing the port as an argument and the
 * token in the environment, and judge it by its exit code: 2 for an unusable port, 1 when no link
 * comes about, 0 when a link ends. The others create CustomerDisplayApp in the test process, where
 * the window, the screen state and a manual clock can be reached, and read the same codes from its
 * finished signal. DisplayLinkServer sends frames to the display and records the token and frames
 * that come back.
 */
#include "CustomerDisplayApp.h"
#include "CustomerDisplayContent.h"
#include "CustomerDisplayLink.h"
#include "CustomerDisplayScreenState.h"
#include "Clock.h"
#include "PortReservation.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QScopeGuard>
#include <QQuickView>
#include <QScreen>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>

// The display process: the built program's exit codes against a server of
// the test's own, and the window itself, run here on the second of two
// offscreen monitors (Counter, the primary, and Customer).
namespace {
// The terminal's end of the link, as the test plays it.
class DisplayLinkServer : public QObject {
public:
    DisplayLinkServer()
        : server(QStringLiteral("test"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port on the loopback address. Listening starts in the
        // constructor, so port() is valid before a display is started.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            // Loops until nothing is pending, so that no connection is left waiting if several
            // have queued up.
            while (QWebSocket* s = server.nextPendingConnection()) {
                s->setParent(this); // a link comes with no owner
                socket = s;
                // The token travels in the handshake request, not in a frame, so it is known as
                // soon as the link is. A missing header gives an empty array.
                presentedToken = s->request().rawHeader(CustomerDisplayLink::tokenHeader);
                connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& f) { frames << f; });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }

    QWebSocketServer server;
    // Null until a display has completed the handshake, which is what the tests wait for; the
    // QPointer also goes null if the socket is destroyed.
    QPointer<QWebSocket> socket;
    QByteArray presentedToken;
    QStringList frames;
};

// Starts the program in display mode and returns without waiting for it. An empty token means that
// the variable is left out, not set to an empty value.
void startDisplayProgram(QProcess& process, const QStringList& arguments, const QByteArray& token = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test's own environment may hold the variable, and the child would inherit it and present
    // a token the row never gave.
    environment.remove(QString::fromLatin1(CustomerDisplayLink::tokenVariable));
    if (!token.isEmpty())
        environment.insert(QString::fromLatin1(CustomerDisplayLink::tokenVariable), QString::fromLatin1(token));
    process.setProcessEnvironment(environment);
    // Passes the child's output through to the test's own, so that its messages appear in the test
    // log.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(TestEnv::builtProgram(QStringLiteral("brelvopos")),
        QStringList { QStringLiteral("--customer-display") } + arguments);
}

QString portArg(quint16 port)
{
    return QStringLiteral("--port=") + QString::number(port);
}

CustomerDisplayContent processPayment()
{
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::payment;
    m.amountText = QStringLiteral("₹99.00");
    m.qrData = QStringLiteral("upi://pay?pa=shop@bank&am=99.00");
    return m;
}
} // namespace

class TestCustomerDisplayProcess : public QObject {
    Q_OBJECT
    // Where nothing listens, held so that no test process beside this one
    // takes it while a display knocks on it.
    PortReservation closed;

private slots:
    // Must succeed before any row is built, since the data functions put closed.port() into their
    // arguments; Qt Test runs initTestCase ahead of them.
    void initTestCase() { QVERIFY(closed.holdFree()); }

    // Code 2 means that the port argument could not be used, and code 1 that it was usable but led
    // to no link.
    void exitCodeWithoutALink_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no port") << QStringList {} << 2;
        QTest::newRow("nothing after the prefix") << QStringList { "--port=" } << 2;
        QTest::newRow("letters") << QStringList { "--port=abc" } << 2;
        // A port is a 16-bit number, so 65535 is the highest and 70000 is refused without a
        // connection attempt.
        QTest::newRow("out of range") << QStringList { "--port=70000" } << 2;
        // The first port argument decides: a usable one after it does not rescue the start. The
        // last row turns the order round and gets 1, because the first port is tried and the bad
        // second one is ignored.
        QTest::newRow("first port letters") << QStringList { "--port=abc", "--port=1" } << 2;
        QTest::newRow("nothing listening") << QStringList { portArg(closed.port()) } << 1;
        QTest::newRow("first port has nothing") << QStringList { portArg(closed.port()), "--port=abc" } << 1;
    }
    void exitCodeWithoutALink()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        TestEnv env;
        QProcess process;
        startDisplayProgram(process, arguments);
        QVERIFY(process.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60000);
        // Checked before the code, because QProcess gives a meaningful exit code only after a
        // normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
    }

    void endsWithCodeZero_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("portFirst");
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("exit object") << "exit" << true << QByteArray("one-time-token");
        // A payment on the screen must not hold the display open once the terminal tells it to go.
        QTest::newRow("exit object while paying") << "pay then exit" << true << QByteArray();
        QTest::newRow("link closed") << "close" << true << QByteArray("one-time-token");
        QTest::newRow("first of two ports") << "exit" << false << QByteArray();
    }
    void endsWithCodeZero()
    {
        QFETCH(QString, ending);
        QFETCH(bool, portFirst);
        QFETCH(QByteArray, token);
        TestEnv env;
        DisplayLinkServer terminal;
        // Both lists name the terminal's port first among the ports, one with a second port behind
        // it, the other also with an unknown argument in front. Had the display taken the later
        // port, it would not reach this server.
        const QStringList arguments = portFirst
            ? QStringList { portArg(terminal.port()), "--port=1" }
            : QStringList { "--other", portArg(terminal.port()), portArg(closed.port()) };
        QProcess process;
        startDisplayProgram(process, arguments, token);
        QTRY_VERIFY_WITH_TIMEOUT(terminal.socket, 60000);
        // Presented only when the terminal gave one.
        QCOMPARE(terminal.presentedToken, token);
        // Sent ahead of the exit frame on the same link, and a WebSocket keeps the order, so the
        // display receives the payment first.
        if (ending == "pay then exit")
            terminal.socket->sendTextMessage(QString::fromUtf8(processPayment().toJsonText()));
        // Dropping the link without an exit frame counts as a regular end too, hence the same code
        // 0.
        if (ending == "close")
            terminal.socket->close();
        else
            terminal.socket->sendTextMessage(QString::fromLatin1(CustomerDisplayLink::exitFrame()));
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(terminal.frames.isEmpty()); // it only answers with numbers
        // No lock and no log: nothing of the terminal's start-up ran.
        QVERIFY(!QFile::exists(QDir(env.supportDir()).filePath(QStringLiteral("brelvopos.instance.lock"))));
        QVERIFY(!QDir(QDir(env.supportDir()).filePath(QStringLiteral("logs"))).exists());
    }

    // A peer that accepts the connection but never answers the handshake
    // ends the display as a refused link does.
    void silentPeerTimesOut()
    {
        ManualClock clock;
        // Installed before the display is created, so that its time limit runs on the manual clock
        // and not on real seconds.
        Clock::setInstance(&clock);
        // Restores the clock even when a check returns early. Locals are destroyed in reverse
        // order, so the display goes first, then the clock is put back, and only then does the
        // ManualClock die.
        const auto restoreClock = qScopeGuard([] { Clock::setInstance(nullptr); });
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        CustomerDisplayApp display(silent.serverPort(), QByteArray("tok"), nullptr, 10000);
        QList<int> codes;
        connect(&display, &CustomerDisplayApp::finished, this, [&codes](int code) { codes << code; });
        display.start();
        // The TCP connection has been made, so what follows tests a missing handshake and not a
        // refused connection.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 30000);
        clock.advance(9999);
        // Delivers anything already queued, so that an early finish at 9999 ms would be caught
        // here.
        QCoreApplication::processEvents();
        QVERIFY(codes.isEmpty());
        // Completes the 10000 ms given to the constructor, and the display ends with code 1.
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(codes, QList<int> { 1 }, 30000);
    }

    void windowFillsTheCustomersMonitor()
    {
        if (QGuiApplication::screens().size() < 2)
            QSKIP("needs the two offscreen monitors of two_screens.json (run through ctest)");
        // The display has to end up on Customer, so the primary must be the other monitor;
        // otherwise a window left on the default screen would pass as well.
        QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("Counter"));
        DisplayLinkServer terminal;
        CustomerDisplayApp display(terminal.port(), QByteArray("tok"));
        QList<int> codes;
        connect(&display, &CustomerDisplayApp::finished, this, [&codes](int code) { codes << code; });
        display.start();
        QQuickView* window = display.window();
        QCOMPARE(window->title(), QStringLiteral("Customer Display"));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window->flags().testFlag(Qt::Tool));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 30000);
        QCOMPARE(window->windowStates(), Qt::WindowFullScreen);
        QCOMPARE(window->screen()->name(), QStringLiteral("Customer"));
        // Waited for, since the window system may apply full-screen geometry after the window is
        // already visible. The position counts as much as the size: x 1280 is where the Customer
        // monitor begins.
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), QRect(1280, 0, 1920, 1080), 30000);
        QVERIFY(window->rootObject());
        QCOMPARE(window->rootObject()->objectName(), QStringLiteral("customerDisplayView"));

        QTRY_VERIFY_WITH_TIMEOUT(terminal.socket, 30000);
        QCOMPARE(terminal.presentedToken, QByteArray("tok"));
        // Each frame becomes the screen; an unreadable one changes nothing.
        QCOMPARE(display.screen()->mode(), QStringLiteral("idle"));
        terminal.socket->sendTextMessage(QString::fromUtf8(processPayment().toJsonText()));
        QTRY_COMPARE_WITH_TIMEOUT(display.screen()->mode(), QStringLiteral("payment"), 30000);
        terminal.socket->sendTextMessage(QStringLiteral("{not json"));
        // Frames arrive in order, so once "thanks" shows, the broken frame before it has been
        // dealt with and has neither ended the link nor blocked later frames.
        terminal.socket->sendTextMessage(QStringLiteral(R"({"mode":"thanks","orderNumber":7})"));
        QTRY_COMPARE_WITH_TIMEOUT(display.screen()->mode(), QStringLiteral("thanks"), 30000);
        // The frame carries the order number as the JSON number 7, and the screen state gives it
        // out as text.
        QCOMPARE(display.screen()->orderNumber(), QStringLiteral("7"));

        // A typed number goes back as the phone object.
        display.screen()->submitPhone(QStringLiteral("5550100123"));
        // The whole list is compared, so this also shows that the display sent no other frame
        // before the number.
        QTRY_COMPARE_WITH_TIMEOUT(terminal.frames, QStringList { R"({"type":"phone","phone":"5550100123"})" }, 30000);

        // Comes last because it ends the display. Run inside the test, the app reports its code
        // through finished and leaves the test process running.
        terminal.socket->sendTextMessage(QString::fromLatin1(CustomerDisplayLink::exitFrame()));
        QTRY_COMPARE_WITH_TIMEOUT(codes, QList<int> { 0 }, 30000);
    }
};

QTEST_MAIN(TestCustomerDisplayProcess)
#include "tst_customer_display_process.moc"
