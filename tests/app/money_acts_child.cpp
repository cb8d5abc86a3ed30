// Child process of the money-act test: one act's screen as the program
// builds it, over the real local database in the HOME it is given, against
// the fake back office named on the command line.
//
//   money_acts_child --office <api base URL> --act <act> [--again]
//
// It opens the act's screen, prints "PAGE <how it shows the order>", waits
// for a line on stdin in its first run (the parent sets the back office up
// for the press meanwhile), presses
// the act's cash payment (or its refund) and prints "PRESSED"; once the
// press has ended it prints "NOTICE <title> / <message>", "QUEUED <n> <keys>"
// (what the act's queue holds) and "PAGE …" again. The first run then waits for
// the parent to kill it; with --again it is the terminal started again and
// ends.
#include "AppPaths.h"
#include "CrashChildOptions.h"
#include "DotEnv.h"
#include "MoneyActsTerminal.h"
#include "SecureAppStorage.h"

#include <QFile>

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    AppPaths::setApplicationIdentity();

    CrashChildOptions child(CrashChildOptions::Steps::no);
    child.options().addOption({ QStringLiteral("act"), QStringLiteral("the money act"), QStringLiteral("act") });
    child.options().addOption({ QStringLiteral("again"), QStringLiteral("the terminal started again") });
    child.process(app);
    const bool again = child.options().isSet(QStringLiteral("again"));
    const QString act = child.options().value(QStringLiteral("act"));

    SecureAppStorage::instance().initialize();
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(child.office()));
    QTextStream out(stdout);
    int code = 0;
    {
        MoneyActsTerminal terminal(act);
        if (!terminal.ready()) {
            out << "FAILED database" << Qt::endl;
            return 3;
        }
        QCoro::waitFor(terminal.open());
        out << "PAGE " << terminal.page() << Qt::endl;
        if (!again) {
            QFile in;
            if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().isEmpty())
                return 5;
        }
        terminal.press(act == QLatin1String("mark as paid") ? QStringLiteral("online") : QStringLiteral("cash"));
        out << "PRESSED" << Qt::endl;
        while (terminal.pressing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        out << "NOTICE " << MoneyActsTerminal::notice() << Qt::endl;
        out << "QUEUED " << terminal.queued() << " " << terminal.queuedKeys().join(QLatin1Char(',')) << Qt::endl;
        out << "PAGE " << terminal.page() << Qt::endl;
        if (!again)
            code = app.exec(); // until killed
    }
    return code;
}
