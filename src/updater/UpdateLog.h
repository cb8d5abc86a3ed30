#pragma once

#include <QDateTime>
#include <QString>

// The update log in the temporary folder: every attempt appends, nothing
// truncates it. Lines hold addresses, paths, sizes, versions and exit codes,
// never secrets.
class UpdateLog {
public:
    explicit UpdateLog(QString path);
    static QString defaultPath(); // <temp>/brelvo_update_debug.log

    // "[YYYY-MM-DD HH:MM:SS.ffffff] message": milliseconds then microseconds,
    // the microsecond digits left out when they are zero.
    static QString line(const QDateTime& time, int microseconds, const QString& message);

    // Appends one line (written before it returns) and echoes it to the console.
    void write(const QString& message) const;
    QString path() const { return m_path; }

private:
    QString m_path;
};
