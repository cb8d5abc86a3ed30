/*
 * Shows host messages on the customer screen and sends typed phone numbers back. receive decides
 * from each message whether a reply is possible and enables the prompt accordingly; sendPhone then
 * opens a WebSocket to the remembered port, or uses the one already held.
 */
#include "AndroidSecondScreenApp.h"

#include "CustomerDisplayContent.h"
#include "CustomerDisplayLink.h"
#include "CustomerDisplayScreenState.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

AndroidSecondScreenApp::AndroidSecondScreenApp(QObject* parent)
    : QObject(parent)
    , m_screen(new CustomerDisplayScreenState(this))
{
}

AndroidSecondScreenApp::~AndroidSecondScreenApp()
{
    if (m_socket)
        m_socket->close();
}

void AndroidSecondScreenApp::receive(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A message that is no JSON object is logged and dropped before the port or screen is touched,
    // so the previous display stays.
    if (!document.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError
            ? error.errorString()
            : QStringLiteral("not a JSON object");
        qWarning().noquote() << QStringLiteral("Android second screen: bad message: ") + reason;
        return;
    }
    const QJsonObject frame = document.object();
    const QJsonValue port = frame.value(QLatin1String("replyPort"));
    const double number = port.toDouble(-1);
    // Only a whole number from 1 to 65535 counts: 8080 is kept, while 80.5, 70000 or the text
    // "8080" clears the port, as does a message without one.
    if (port.isDouble() && number >= 1 && number <= 65535 && number == std::trunc(number))
        m_replyPort = quint16(number);
    else
        m_replyPort.reset();
    // The prompt shows only while a number can be sent back.
    if (m_replyPort)
        m_screen->setPhoneCallback([this](const QString& digits) { sendPhone(digits); });
    else
        m_screen->setPhoneCallback({});
    m_screen->setMessage(CustomerDisplayContent::fromJson(frame));
}

void AndroidSecondScreenApp::sendPhone(const QString& digits)
{
    if (!m_replyPort)
        return;
    const QString frame = QString::fromUtf8(CustomerDisplayLink::phoneFrame(digits));
    if (m_socket) {
        m_socket->sendTextMessage(frame);
        return;
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    // The number goes once the link is up.
    connect(socket, &QWebSocket::connected, this, [socket, frame] { socket->sendTextMessage(frame); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        qWarning().noquote() << QStringLiteral("Android second screen: could not send the number: ")
                + socket->errorString();
        // Clears the pointer only if it still refers to this socket, so a late signal from an old
        // one cannot drop its successor. Deletion is deferred because the socket is still
        // emitting.
        if (m_socket == socket)
            m_socket = nullptr;
        socket->deleteLater();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (m_socket == socket)
            m_socket = nullptr;
        socket->deleteLater();
    });
    // Opened last, after the handlers are connected, so no signal is missed.
    socket->open(CustomerDisplayLink::request(*m_replyPort, {}));
}
