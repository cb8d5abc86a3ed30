#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

// One line of the scale's activity log.
struct ScaleLogEntry {
    enum class Type { Info, Success, Error, Debug };
    QString message;
    QDateTime timestamp;
    Type type = Type::Info;
    // Counts up from the first line: names the line in the shown list.
    qint64 serial = 0;
    static QString typeName(Type type);
    QString typeText() const { return QStringLiteral("LogType.") + typeName(type); }
};

// The scale's activity log: the newest line first, at most maxLines kept;
// errors and debug lines also go to the console.
class ScaleLog : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLines = 50;

    using QObject::QObject;

    void add(const QString& message, ScaleLogEntry::Type type = ScaleLogEntry::Type::Info);
    // Empties the log and says so in its first line.
    void clear();
    const QList<ScaleLogEntry>& entries() const { return m_entries; }
    // Newest first: id, message, time, type.
    QVariantList list() const;

signals:
    void changed();

private:
    QList<ScaleLogEntry> m_entries;
    qint64 m_serial = 0;
};
