/*
 * Keeps timestamped log lines in memory, drops the oldest beyond the limit and turns the rest into
 * maps for display. Adding and clearing both end in changed(), sent once the new line is in place,
 * so a slot may call list() straight away.
 */
#include "ScaleLog.h"

#include "Clock.h"

#include <QDebug>
#include <QVariantMap>

QString ScaleLogEntry::typeName(Type type)
{
    switch (type) {
    case Type::Success: return QStringLiteral("success");
    case Type::Error: return QStringLiteral("error");
    case Type::Debug: return QStringLiteral("debug");
    case Type::Info: break;
    }
    return QStringLiteral("info");
}

void ScaleLog::add(const QString& message, ScaleLogEntry::Type type)
{
    // The serial is raised before use, so the first line gets 1. Neither trimming nor clear()
    // resets it, so an id is not given out twice.
    m_entries.prepend({ message, Clock::instance().now(), type, ++m_serial });
    while (m_entries.size() > maxLines)
        m_entries.removeLast();
    if (type == ScaleLogEntry::Type::Error)
        qInfo().noquote() << QStringLiteral("ERROR: ") + message;
    else if (type == ScaleLogEntry::Type::Debug)
        qInfo().noquote() << QStringLiteral("DEBUG: ") + message;
    emit changed();
}

void ScaleLog::clear()
{
    m_entries.clear();
    // add() also emits changed(), so clearing needs no signal of its own.
    add(QStringLiteral("Logs cleared"));
}

QVariantList ScaleLog::list() const
{
    QVariantList list;
    for (const ScaleLogEntry& e : m_entries)
        list << QVariantMap { { QStringLiteral("id"), e.serial }, { QStringLiteral("message"), e.message },
            { QStringLiteral("time"), e.timestamp.toString(QStringLiteral("H:mm:ss")) },
            { QStringLiteral("type"), ScaleLogEntry::typeName(e.type) } };
    return list;
}
