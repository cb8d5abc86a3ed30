// Runs the fake back office as a program: fake-backoffice [--port N]
#include "DemoMaps.h"
#include "DemoOutlet.h"
#include "FakeBackOffice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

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
    DemoOutlet::seed(backOffice);
    if (!backOffice.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "fake-backoffice: cannot listen\n";
        return 1;
    }
    QObject::connect(&backOffice, &FakeBackOffice::requestReceived, [](const RecordedRequest& r) {
        QTextStream(stdout) << r.method << ' ' << r.path << Qt::endl;
    });
    QTextStream(stdout) << "fake-backoffice listening on " << backOffice.apiBase() << Qt::endl;
    return app.exec();
}
