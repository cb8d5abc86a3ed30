#pragma once
// The printer manager's console lines, written from each of its sources.
#include <QDebug>
#include <QString>

#include <exception>

namespace PrinterManagerLog {
inline void log(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[PrinterManager] ") + text;
}

inline QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}
}
