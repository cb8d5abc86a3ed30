/*
 * Formats time-stamped lines and appends them to a log file, echoing each to the console. The file
 * is opened anew for every line, so no handle is kept between calls.
 */
#include "UpdateLog.h"

#include "Clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>

UpdateLog::UpdateLog(QString path)
    : m_path(std::move(path))
{
}

QString UpdateLog::defaultPath()
{
    return QDir::temp().filePath(QStringLiteral("brelvo_update_debug.log"));
}

QString UpdateLog::line(const QDateTime& time, int microseconds, const QString& message)
{
    QString stamp = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Padded to three digits: 7 microseconds after .120 gives .120007.
    if (microseconds > 0)
        stamp += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return QLatin1Char('[') + stamp + QStringLiteral("] ") + message;
}

void UpdateLog::write(const QString& message) const
{
    // The process clock holds milliseconds: the microsecond digits stay out.
    const QString text = line(Clock::instance().now(), 0, message);
    // Echoed before the file is opened, so the message is still seen when the file is not
    // writable.
    qInfo().noquote() << text;
    QFile file(m_path);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        qWarning().noquote() << "Update log not writable: " + m_path;
        return;
    }
    file.write(text.toUtf8() + '\n');
    file.flush();
}
