#pragma once

#include <QString>
#include <QStringList>

// Reading the answers of the two Windows port queries (a WMI listing and the
// SERIALCOMM registry key) and ordering port names. Pure text work, so it is
// the same on every platform.
struct ScalePortQueries {
    // Lines of the WMI answer that begin with "COM" and are longer than 3, trimmed, in order.
    static QStringList parseWmiAnswer(const QString& output);
    // Every "COM<digits>" of the registry answer, first appearance only.
    static QStringList parseRegistryAnswer(const QString& output);
    // By the number left after removing "COM" (0 when there is none): COM2 before COM10.
    static QStringList sortPorts(QStringList names);
    // A system tool by its full path: never looked up through the search path.
    static QString systemToolPath(const QString& systemRoot, const QString& relative);
    static QString powershellPath(const QString& systemRoot);
    static QString regPath(const QString& systemRoot);
    static QStringList wmiArguments();
    static QStringList registryArguments();
};
