// Runs the fake back office as a program:
//   fake-backoffice [--port N] [--mqtt [--mqtt-port M]] [--device-nmea FILE] [--pictures]
#include "DemoMaps.h"
#include "DemoFloor.h"
#include "DemoLoginFeeds.h"
#include "DemoSeed.h"
#include "DemoOutletRelay.h"
#include "DemoUpdateFeed.h"
#include "FakeBackOffice.h"
#include "MqttBroker.h"
#include "MqttTestClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0 picks one)."), QStringLiteral("port"),
        QStringLiteral("0"));
    parser.addOption(portOption);
    QCommandLineOption nmeaOption(QStringLiteral("device-nmea"),
        QStringLiteral("Writes the demo device's position as an NMEA log to this file."),
        QStringLiteral("file"));
    parser.addOption(nmeaOption);
    QCommandLineOption mqttOption(QStringLiteral("mqtt"),
        QStringLiteral("Starts a mosquitto broker on a free loopback port and publishes the demo "
                       "order feed and calls to it after each PIN login."));
    parser.addOption(mqttOption);
    QCommandLineOption mqttPortOption(QStringLiteral("mqtt-port"),
        QStringLiteral("The broker's loopback port (0 picks a free one): bring the back office "
                       "back where the terminal's environment file already points."),
        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(mqttPortOption);
    QCommandLineOption picturesOption(QStringLiteral("pictures"),
        QStringLiteral("Makes the demo outlet a store with photos: every product, both staff members "
                       "and the branch's logo name a 4000x3000 JPEG it serves."));
    parser.addOption(picturesOption);
    parser.process(app);
    if (parser.isSet(nmeaOption)) {
        QFile nmea(parser.value(nmeaOption));
        if (!nmea.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || nmea.write(DemoMaps::deviceNmea().toLatin1()) < 0) {
            QTextStream(stderr) << "fake-backoffice: cannot write " << nmea.fileName() << '\n';
            return 1;
        }
    }

    FakeBackOffice backOffice;
    DemoSeed::seed(backOffice);
    DemoUpdateFeed::seed(backOffice, QStringLiteral(BRELVO_VERSION));
    if (!backOffice.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "fake-backoffice: cannot listen\n";
        return 1;
    }
    // The pictures' addresses name the port, known once it listens.
    if (parser.isSet(picturesOption))
        DemoSeed::servePictures(backOffice);
    QObject::connect(&backOffice, &FakeBackOffice::requestReceived, [](const RecordedRequest& r) {
        QTextStream(stdout) << r.method << ' ' << r.path << Qt::endl;
    });
    std::unique_ptr<MqttBroker> broker;
    if (parser.isSet(mqttOption)) {
        broker = std::make_unique<MqttBroker>();
        broker->setPort(quint16(parser.value(mqttPortOption).toUInt()));
        if (!broker->start()) {
            QTextStream(stderr) << "fake-backoffice: " << broker->error() << '\n';
            return 1;
        }
        QTextStream(stdout) << "fake-backoffice mqtt on 127.0.0.1:" << broker->port() << Qt::endl;
        const quint16 port = broker->port();
        DemoFloor::announceTableChanges(backOffice, port, &app);
        // A few seconds after an accepted login, once the terminal has subscribed.
        DemoLoginFeeds::follow(backOffice, &app, [port](const QList<QPair<QString, QByteArray>>& messages) {
            MqttTestClient publisher;
            if (!publisher.connectTo(port))
                return;
            for (const auto& [topic, payload] : messages)
                QTextStream(stdout) << "mqtt " << topic << ' '
                                    << (publisher.publish(topic, payload) ? "published" : "failed") << Qt::endl;
        });
        // After a pairing with the demo code, once the terminal follows the
        // other brand's topic: a new order there, so the relay rings.
        QObject::connect(&backOffice, &FakeBackOffice::requestReceived, &app, [&app, port](const RecordedRequest& r) {
            if (r.path != QLatin1String("/order-relay/pair")
                || r.json().value(QStringLiteral("code")).toString().trimmed() != QLatin1String(DemoOutletRelay::kPairingCode))
                return;
            QTimer::singleShot(4000, &app, [port] {
                MqttTestClient publisher;
                if (!publisher.connectTo(port))
                    return;
                const auto [topic, payload] = DemoOutletRelay::announceNewOrder();
                QTextStream(stdout) << "mqtt " << topic << ' '
                                    << (publisher.publish(topic, payload) ? "published" : "failed") << Qt::endl;
            });
        });
    }
    QTextStream(stdout) << "fake-backoffice listening on " << backOffice.apiBase() << Qt::endl;
    return app.exec();
}
