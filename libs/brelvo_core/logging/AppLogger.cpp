#include "AppLogger.h"

#include "AppPaths.h"
#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {
struct LoggerState {
    QString folder; // empty while console-only
    QString version;
};
LoggerState& state()
{
    static LoggerState s;
    return s;
}

void toConsole(const QString& text)
{
    // Straight to stderr: routing through qInfo would loop back into the
    // message handler of the start-up sequence.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
}

void AppLogger::initialize(const QString& version)
{
    auto& s = state();
    if (!version.isEmpty())
        s.version = version;
    const QString folder = QDir(AppPaths::supportDir()).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        toConsole(QStringLiteral("[AppLogger] Failed to initialise: cannot create ") + folder);
        s.folder.clear();
        return;
    }
    s.folder = folder;
    applyFileCap(folder);
    log(QStringLiteral("AppLogger initialised | logs=") + folder + QStringLiteral(" | version=")
        + (s.version.isEmpty() ? QStringLiteral("unknown") : s.version));
}

QString AppLogger::formatEntry(const QString& level, const QString& message)
{
    const QString time
        = Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return QStringLiteral("[%1] [%2] %3").arg(time, level, message);
}

QString AppLogger::formatError(
    const QString& error, const QString& stackTrace, const QString& context)
{
    QString entry = formatEntry(QStringLiteral("ERROR"),
        context.isEmpty() ? error : QStringLiteral("[%1] %2").arg(context, error));
    if (!stackTrace.isEmpty()) {
        const QStringList lines = stackTrace.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size() && i < maxStackLines; ++i)
            entry += QStringLiteral("\n  ") + lines.at(i);
    }
    while (!entry.isEmpty() && entry.back().isSpace())
        entry.chop(1);
    return entry;
}

void AppLogger::log(const QString& message, const QString& level)
{
    write(formatEntry(level.isEmpty() ? QStringLiteral("INFO") : level, message));
}

void AppLogger::logError(const QString& error, const QString& stackTrace, const QString& context)
{
    write(formatError(error, stackTrace, context));
}

QString AppLogger::logFolder()
{
    return state().folder;
}

QString AppLogger::logFilePath()
{
    const QString folder = state().folder;
    if (folder.isEmpty())
        return {};
    const QString date = Clock::instance().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("error_%1.log").arg(date)
                                    : QStringLiteral("error_%1_%2.log").arg(date).arg(n);
        const QFileInfo info(dir.filePath(name));
        if (!info.exists() || info.size() < maxFileBytes)
            return info.filePath();
    }
}

void AppLogger::write(const QString& entry)
{
    toConsole(entry);
    const QString path = logFilePath();
    if (path.isEmpty())
        return;
    const bool startsNewFile = !QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        toConsole(QStringLiteral("[AppLogger] Write failed: ") + file.errorString());
        return;
    }
    const QByteArray bytes = entry.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        toConsole(QStringLiteral("[AppLogger] Write failed: ") + file.errorString());
        return;
    }
    file.close();
    if (startsNewFile) // the count only grows when a file starts; no folder scan per line
        applyFileCap(state().folder);
}

void AppLogger::applyFileCap(const QString& folder)
{
    QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("*.log") }, QDir::Files);
    if (files.size() <= maxFiles)
        return;
    std::sort(files.begin(), files.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    for (qsizetype i = 0; i < files.size() - maxFiles; ++i)
        QFile::remove(files.at(i).filePath()); // a file that cannot go is skipped
}

namespace {
QtMessageHandler g_previousHandler = nullptr;

void criticalToFile(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        AppLogger::log(message, QStringLiteral("ERROR")); // also prints it
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
}

void AppLogger::captureCriticalMessages()
{
    const QtMessageHandler previous = qInstallMessageHandler(criticalToFile);
    if (previous != criticalToFile)
        g_previousHandler = previous;
}

void AppLogger::reset()
{
    state() = LoggerState {};
}
