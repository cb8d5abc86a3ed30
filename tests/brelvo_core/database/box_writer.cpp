// Child process for the crash test: opens the local database and writes
// offline orders in a burst, reporting each write once it returned, until it
// is killed.
#include "AppPaths.h"
#include "DatabaseService.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    AppPaths::setApplicationIdentity();
    DatabaseService db;
    if (!db.initialize())
        return 2;
    const auto box = db.box(QStringLiteral("offline_orders"));
    if (!box)
        return 3;
    const QString filler(2000, QLatin1Char('x'));
    QTextStream out(stdout);
    for (int i = 1;; ++i) {
        const QString key = QStringLiteral("POS-1-260101-%1").arg(i, 6, 10, QLatin1Char('0'));
        const QVariantMap order { { QStringLiteral("local_order_number"), key },
            { QStringLiteral("seq"), i }, { QStringLiteral("notes"), filler } };
        if ((*box)->put(key, order))
            out << i << Qt::endl;
        else
            return 4;
    }
}
