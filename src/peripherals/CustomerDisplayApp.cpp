/*
 * Shows what a terminal sends over a local web socket in a full-screen window. Text frames reach
 * onFrame() and become the screen state's message, while phone digits travel back over the same
 * socket. A failed connection, a closed link and an exit frame all go through finish(), which lets
 * only the first exit code out.
 */
#include "CustomerDisplayApp.h"

#include "CustomerDisplayContent.h"
#include "CustomerDisplayLink.h"
#include "CustomerDisplayScreenState.h"
#include "DisplayScreens.h"
#include "PictureProvider.h"
#include "Clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

CustomerDisplayApp::CustomerDisplayApp(quint16 port, QByteArray token, QObject* parent, qint64 handshakeLimitMs)
    : QObject(parent)
    , m_port(port)
    , m_handshakeLimitMs(handshakeLimitMs)
    , m_token(std::move(token))
    , m_screen(new CustomerDisplayScreenState(this))
{
    // Digits that arrive without a connection are dropped, not queued.
    m_screen->setPhoneCallback([this](const QString& digits) {
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.sendTextMessage(QString::fromUtf8(CustomerDisplayLink::phoneFrame(digits)));
    });
    connect(&m_socket, &QWebSocket::connected, this, [this] { m_connected = true; });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { finish(m_connected ? 0 : 1); });
    // An error on an established link is left to the disconnected signal, which ends with 0.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        if (!m_connected)
            cannotConnect(m_socket.errorString());
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &CustomerDisplayApp::onFrame);
}

CustomerDisplayApp::~CustomerDisplayApp()
{
    // Closing can emit disconnected, which would call finish() on an object being destroyed, so
    // the signals are cut first.
    m_socket.disconnect(this);
    m_socket.close();
}

void CustomerDisplayApp::start()
{
    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    // The logo and a QR address come through the provider's checks.
    PictureProvider::install(*m_view->engine());
    m_view->setTitle(QStringLiteral("Customer Display"));
    // No title bar and, as a tool window, no taskbar entry.
    m_view->setFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_view->setColor(Qt::white);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties and the import path must be set before setSource(), which creates the
    // root object.
    m_view->setInitialProperties({ { QStringLiteral("screenState"), QVariant::fromValue(m_screen) } });
    m_view->setSource(QUrl(QStringLiteral("qrc:/Brelvo/Peripherals/qml/CustomerDisplayView.qml")));
    // Placed before it is shown, so that it fills the customer's monitor.
    placeWindow();
    m_view->showFullScreen();
    m_socket.open(CustomerDisplayLink::request(m_port, m_token));
    // A peer that takes the connection but never answers the handshake would
    // keep the window up for ever.
    Clock::instance().schedule(m_handshakeLimitMs, this, [this] {
        // The failure is reported before abort(), so a disconnected signal from it finds
        // m_finished already set.
        if (!m_connected && !m_finished) {
            cannotConnect(QStringLiteral("no handshake answer"));
            m_socket.abort();
        }
    });
}

void CustomerDisplayApp::cannotConnect(const QString& reason)
{
    qWarning().noquote() << "[CustomerDisplay] Cannot connect to ws://127.0.0.1:" + QString::number(m_port) + ": " + reason;
    finish(1);
}

void CustomerDisplayApp::placeWindow()
{
    // Without a customer screen the window stays where the system puts it.
    QScreen* target = DisplayScreens::customerScreen();
    if (!target)
        return;
    m_view->setScreen(target);
    m_view->setGeometry(QRect(target->availableGeometry().topLeft(), target->geometry().size()));
}

void CustomerDisplayApp::onFrame(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return; // an unreadable frame leaves the screen as it is
    const QJsonObject frame = document.object();
    if (frame.value(QLatin1String("mode")).toString() == QLatin1String("exit")) {
        finish(0);
        return;
    }
    m_screen->setMessage(CustomerDisplayContent::fromJson(frame));
}

void CustomerDisplayApp::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(exitCode);
}

std::optional<quint16> customerDisplayPort(const QStringList& arguments)
{
    // The first "--port=" decides even when it is bad: "--port=0 --port=9000" gives none.
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String("--port=")))
            continue;
        bool ok = false;
        const uint port = argument.mid(7).toUInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return std::nullopt;
        return quint16(port);
    }
    return std::nullopt;
}

int runCustomerDisplayApp(const QStringList& arguments)
{
    const std::optional<quint16> port = customerDisplayPort(arguments);
    if (!port) {
        qWarning().noquote() << "[CustomerDisplay] Missing or bad --port= argument";
        return 2;
    }
    // An unset variable gives an empty token.
    CustomerDisplayApp display(*port, qgetenv(CustomerDisplayLink::tokenVariable));
    // Queued, because exit() has no effect before exec() runs; a finish during start() would
    // otherwise be lost.
    QObject::connect(&display, &CustomerDisplayApp::finished, QCoreApplication::instance(),
        [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    display.start();
    return QCoreApplication::exec();
}
