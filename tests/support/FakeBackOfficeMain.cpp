// Runs the fake back office as a program: fake-backoffice [--port N]
#include "DemoOutlet.h"
#include "FakeBackOffice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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
    parser.process(app);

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
