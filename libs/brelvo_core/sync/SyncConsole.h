#pragma once

// Console lines of the sync engine, shared by the files it is split into.

#include <QDebug>
#include <QString>

namespace syncconsole {

inline void info(const QString& line)
{
    qInfo().noquote() << line;
}

inline void warn(const QString& line)
{
    qWarning().noquote() << line;
}

} // namespace syncconsole
