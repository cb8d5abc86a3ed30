/*
 * Starts a second process of the program as the customer display and sends it screens as JSON over
 * a loopback WebSocket. show() stores the newest message, binds the server and starts the process
 * if needed, then waits for the link; a display that connects is sent the stored message at once.
 * The child proves itself with a one-time token it got through its environment. m_process, m_token
 * and m_socket describe the current child and are cleared together when it ends. dispose() ends
 * the link, the process and the servers in that order.
 */
#include "SecondScreenSink.h"

#include "AsyncWait.h"
#include "CustomerDisplayLink.h"
#include "DisplayScreens.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
constexpr int kConnectCheckMs = 100;
// 5000 ms in steps of 100 ms gives 50 checks.
constexpr int kConnectChecks = SecondScreenSink::connectWaitMs / kConnectCheckMs;
constexpr int kEndWaitMs = 3000;
constexpr qsizetype kMaxRequestHead = 16 * 1024;

void logUpdateFailure(const QString& error)
{
    qWarning().noquote() << QStringLiteral("Second screen: could not update: ") + error;
}

// A signal to wait for, armed before the call that causes it (a socket's
// close() may report at once), given up after limitMs on the process clock.
class SignalWait {
public:
    // The connection is made here, not in wait(), so a signal sent between the two is already
    // recorded in m_done. The lambda holds its own reference to that state, which therefore
    // outlives this object if need be.
    template <typename Sender, typename Signal>
    SignalWait(QObject* context, Sender* sender, Signal signal)
        : m_context(context)
        , m_done(std::make_shared<asyncwait::OneShot<bool>>())
    {
        auto done = m_done;
        m_connection = QObject::connect(sender, signal, context, [done] { done->set(true); });
    }

    // Ends on the signal or on the time limit, whichever comes first, and doesn't tell the caller
    // which; the caller must look at the state itself. Members are copied to locals first, so
    // nothing after the suspension reads this object.
    QCoro::Task<> wait(qint64 limitMs)
    {
        auto done = m_done;
        const QMetaObject::Connection connection = m_connection;
        const Clock::TimerId timer
            = Clock::instance().schedule(limitMs, m_context, [done] { done->set(false); });
        co_await asyncwait::awaitOneShot(done);
        QObject::disconnect(connection);
        Clock::instance().cancel(timer);
    }

private:
    QObject* m_context;
    std::shared_ptr<asyncwait::OneShot<bool>> m_done;
    QMetaObject::Connection m_connection;
};
} // namespace

// m_last starts as the idle message, so a display has something valid to receive even before a
// real one is set.
SecondScreenSink::SecondScreenSink(PhoneCallback onPhone, QObject* parent, const DisplayScreens* screens)
    : QObject(parent)
    , m_onPhone(std::move(onPhone))
    , m_screens(screens ? screens : &DisplayScreens::system())
    , m_executable(QCoreApplication::applicationFilePath())
    , m_last(CustomerDisplayContent::idleMessage())
{
}

// A destructor can't await the polite ending in dispose(), so a child still running is killed. Its
// signals are disconnected first; otherwise the finished handler would run on a sink that is being
// destroyed.
SecondScreenSink::~SecondScreenSink()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

bool SecondScreenSink::hasSecondDisplay()
{
    return DisplayScreens::system().count() > 1;
}

quint16 SecondScreenSink::serverPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

QCoro::Task<> SecondScreenSink::show(CustomerDisplayContent message)
{
    m_last = message;
    // Each call takes a number, and only the latest may send after waiting. If call 1 is waiting
    // when call 2 arrives, m_shows is 2, and call 1 stops when it resumes.
    const quint64 ticket = ++m_shows;
    // An idle screen never starts a window.
    if (message.mode == CustomerDisplayMode::idle && !m_process)
        co_return;
    if (m_screens->count() <= 1)
        co_return;
    if (!m_process || !m_socket) {
        co_await ensureRunning();
        // A later message went out meanwhile (or goes out when the display
        // connects): this one would only flash an older screen.
        if (ticket != m_shows)
            co_return;
    }
    // With no link after the wait, nothing is sent here; onNewConnection sends m_last if the
    // display connects later.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(QString::fromUtf8(message.toJsonText()));
}

QCoro::Task<> SecondScreenSink::ensureRunning()
{
    // The server must be listening before the child starts, because the port goes on its command
    // line. After a failed bind m_listener stays null, so the next call tries again.
    if (!m_listener && !bindServer())
        co_return;
    if (!m_process)
        startDisplay();
    QPointer<SecondScreenSink> self(this);
    for (int check = 0; check < kConnectChecks && !m_socket; ++check) {
        co_await asyncwait::sleepFor(this, kConnectCheckMs);
        if (!self)
            co_return;
    }
}

bool SecondScreenSink::bindServer()
{
    // The listener reads each request's head first: upgrades go on to the
    // WebSocket server, anything else is answered 400 and closed.
    auto* listener = new QTcpServer(this);
    // Port 0 lets the system choose a free port, which serverPort() then reports. Only loopback
    // connections can reach it.
    if (!listener->listen(QHostAddress::LocalHost, 0)) {
        logUpdateFailure(listener->errorString());
        delete listener;
        return false;
    }
    m_listener = listener;
    // This server never listens itself; it gets its sockets from onRequestBytes through
    // handleConnection.
    m_server = new QWebSocketServer(QStringLiteral("Brelvo POS"), QWebSocketServer::NonSecureMode, this);
    connect(m_server, &QWebSocketServer::newConnection, this, &SecondScreenSink::onNewConnection);
    connect(m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_listener->nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestBytes(socket); });
    });
    return true;
}

void SecondScreenSink::onRequestBytes(QTcpSocket* socket)
{
    // Peeking leaves the bytes in the socket, so the WebSocket server can still read the whole
    // handshake from the start. A head of 16384 bytes without its closing blank line is no longer
    // waited for and gets the 400 answer.
    const QByteArray head = socket->peek(kMaxRequestHead);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 && head.size() < kMaxRequestHead)
        return; // the head is not complete yet
    // Without this, later bytes on the same socket would come back here after it was handed over
    // or refused.
    socket->disconnect(this);
    // Header names and this value are case-insensitive, so "Upgrade: WebSocket" must match as
    // well.
    const QByteArray lower = head.left(end < 0 ? head.size() : end).toLower();
    if (end >= 0 && m_server && lower.contains("\r\nupgrade: websocket")) {
        m_server->handleConnection(socket);
        return;
    }
    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void SecondScreenSink::startDisplay()
{
    auto* process = new QProcess(this);
    m_process = process;
    // Every start gets a new token, so one given to an earlier child doesn't open a link for this
    // one.
    m_token = CustomerDisplayLink::newToken();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CustomerDisplayLink::tokenVariable), QString::fromLatin1(m_token));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The handler keeps its own process pointer, so a late signal from an earlier child can't
    // clear the state of the current one.
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        forgetProcess(process);
        emit displayFinished(code, status);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // QProcess doesn't emit finished when a start fails, so that case is cleaned up here. A
        // crash also emits finished and is left to the handler above.
        if (error != QProcess::FailedToStart)
            return;
        logUpdateFailure(process->errorString());
        forgetProcess(process);
    });
    process->start(m_executable,
        { QStringLiteral("--customer-display"), QStringLiteral("--port=") + QString::number(serverPort()) });
}

// Deletes the process, and if it is the current one also drops its token and link, so the next
// show() can start a new display. A second call for the same process, as dispose() can make after
// the finished handler ran, stops at the comparison.
void SecondScreenSink::forgetProcess(QProcess* process)
{
    process->deleteLater();
    if (process != m_process)
        return;
    m_process = nullptr;
    m_token.clear();
    if (QWebSocket* socket = m_socket.data()) {
        // Cleared before abort(), which may emit disconnected at once; that handler then finds the
        // link already forgotten.
        m_socket = nullptr;
        socket->abort();
        socket->deleteLater();
    }
}

void SecondScreenSink::onNewConnection()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        // A link comes with no owner: the sink holds it, so one still open
        // or not yet deleted when the sink goes goes with it.
        socket->setParent(this);
        // Only the child this sink started, once, and only while it has no
        // link yet: anyone else is closed before anything is sent.
        const QByteArray presented = socket->request().rawHeader(CustomerDisplayLink::tokenHeader);
        if (!m_process || m_socket || m_token.isEmpty() || presented != m_token) {
            qWarning().noquote() << "Second screen: refused a connection that is not the display";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The token is used up by the first accepted link, so a second connection presenting it is
        // refused.
        m_token.clear();
        m_socket = socket;
        connect(socket, &QWebSocket::textMessageReceived, this, &SecondScreenSink::onFrame);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // Only the current link may clear the pointer; a late disconnect of an older socket
            // must leave a newer one alone.
            if (m_socket == socket)
                m_socket = nullptr;
            socket->deleteLater();
        });
        socket->sendTextMessage(QString::fromUtf8(m_last.toJsonText()));
    }
}

// Accepts frames such as {"type":"phone","phone":"123"} and ignores other types. A phone value
// that is missing or not a string reaches the callback as an empty string.
void SecondScreenSink::onFrame(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError
            ? error.errorString()
            : QStringLiteral("not a JSON object");
        qWarning().noquote() << QStringLiteral("Second screen: bad message: ") + reason;
        return;
    }
    const QJsonObject frame = document.object();
    if (frame.value(QLatin1String("type")).toString() != QLatin1String("phone"))
        return;
    if (m_onPhone)
        m_onPhone(frame.value(QLatin1String("phone")).toString());
}

// Waits up to 3 s for the link to close, up to 3 s more for the process, and up to 1 s after a
// kill. The pointers are null afterwards, so a repeated call finds nothing to do.
QCoro::Task<> SecondScreenSink::dispose()
{
    if (QWebSocket* socket = m_socket.data()) {
        if (socket->state() == QAbstractSocket::ConnectedState) {
            SignalWait closed(this, socket, &QWebSocket::disconnected);
            socket->sendTextMessage(QString::fromLatin1(CustomerDisplayLink::exitFrame()));
            socket->close();
            co_await closed.wait(kEndWaitMs);
        }
    }
    // The display ends itself on the exit message; a stuck one is killed.
    if (QProcess* process = m_process) {
        if (process->state() != QProcess::NotRunning) {
            SignalWait ended(this, process, &QProcess::finished);
            co_await ended.wait(kEndWaitMs);
        }
        // If the child ended during the wait, the finished handler has already cleared m_process.
        // The comparison therefore tells whether the child still has to be killed, without
        // touching a process that may be deleted.
        if (m_process == process) {
            process->kill();
            process->waitForFinished(1000);
            forgetProcess(process);
        }
    }
    if (QWebSocket* socket = m_socket.data()) {
        m_socket = nullptr;
        socket->abort();
        socket->deleteLater();
    }
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
}
