// A stand-in for the display process in the link tests: started by the
// terminal's sink like the real one, it connects with the token it was
// given and reports to the test, over a local socket named by
// DISPLAY_PEER_CONTROL, its arguments and every frame it receives. Each line
// the test sends back goes out as a frame; "#quit" ends the program.
#include "CustomerDisplayApp.h"
#include "CustomerDisplayLink.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QWebSocket>

namespace {
void report(QLocalSocket& control, const QJsonObject& line)
{
    control.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    control.flush();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const std::optional<quint16> port = customerDisplayPort(arguments);
    QLocalSocket control;
    control.connectToServer(qEnvironmentVariable("DISPLAY_PEER_CONTROL"));
    if (!port || !control.waitForConnected(10000))
        return 2;
    report(control, { { QStringLiteral("args"), QJsonArray::fromStringList(arguments) } });

    QWebSocket socket;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &app,
        [&control](const QString& frame) { report(control, { { QStringLiteral("frame"), frame } }); });
    QObject::connect(&socket, &QWebSocket::disconnected, &app, [&control] {
        report(control, { { QStringLiteral("closed"), true } });
        QCoreApplication::exit(0);
    });
    QObject::connect(&control, &QLocalSocket::readyRead, &app, [&control, &socket] {
        while (control.canReadLine()) {
            const QString line = QString::fromUtf8(control.readLine()).chopped(1);
            if (line == QLatin1String("#quit"))
                QCoreApplication::exit(0);
            else
                socket.sendTextMessage(line);
        }
    });
    QObject::connect(&control, &QLocalSocket::disconnected, &app, [] { QCoreApplication::exit(3); });
    socket.open(CustomerDisplayLink::request(*port, qgetenv(CustomerDisplayLink::tokenVariable)));
    return app.exec();
}
