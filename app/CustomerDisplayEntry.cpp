#include "CustomerDisplayEntry.h"

#include <QtDebug>

quint16 customerDisplayPort(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (!arg.startsWith(QLatin1String("--port=")))
            continue;
        bool ok = false;
        const uint port = arg.mid(7).toUInt(&ok);
        return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
    }
    return 0;
}

int runCustomerDisplayApp(const QStringList& arguments)
{
    const quint16 port = customerDisplayPort(arguments);
    if (!port) {
        qWarning().noquote() << "[CustomerDisplay] Missing or bad --port= argument";
        return 2;
    }
    // The display window itself arrives with the peripherals subsystem.
    qWarning().noquote() << "[CustomerDisplay] Cannot connect to ws://127.0.0.1:"
            + QString::number(port) + " - customer display not available in this build";
    return 1;
}
