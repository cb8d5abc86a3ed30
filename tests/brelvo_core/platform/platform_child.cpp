// Child process for crash tests: writes preferences in a loop and reports
// each completed write on stdout until it is killed.
#include "Preferences.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args[1] != QLatin1String("prefs-writer"))
        return 2;
    Preferences prefs(args[2]);
    prefs.load();
    const QString filler(20000, QLatin1Char('x'));
    QTextStream out(stdout);
    for (int i = 1;; ++i) {
        prefs.setString(QStringLiteral("filler"), filler + QString::number(i));
        if (prefs.setInt(QStringLiteral("counter"), i))
            out << i << Qt::endl;
    }
}
