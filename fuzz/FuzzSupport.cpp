#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

#include <cstdlib>

namespace {
// Readers log what they refuse; the console output would only slow the runs.
void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

const bool installed = [] {
    if (!qEnvironmentVariableIsSet("FUZZ_VERBOSE"))
        qInstallMessageHandler(quiet);
    return true;
}();
}

namespace Fuzz {
QList<QByteArray> split(const QByteArray& input, int count)
{
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() < count - 1) {
        const qsizetype at = input.indexOf("\n--\n", from);
        if (at < 0)
            break;
        parts << input.mid(from, at - from);
        from = at + 4;
    }
    parts << input.mid(from);
    while (parts.size() < count)
        parts << QByteArray();
    return parts;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
}

// One application for every program: readers use timers, signals and the
// event loop's posted work.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
