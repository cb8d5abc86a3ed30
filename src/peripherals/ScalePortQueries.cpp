/*
 * Builds the command lines for the two Windows port queries and turns their printed answers into
 * port names. Nothing is run here: a caller starts the tool with the path and arguments, passes
 * its output to the matching parser and may then sort the names.
 */
#include "ScalePortQueries.h"

#include <QRegularExpression>

#include <algorithm>

QStringList ScalePortQueries::parseWmiAnswer(const QString& output)
{
    QStringList names;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        // Splitting at "\n" leaves the "\r" of Windows line ends, which trimming removes.
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("COM")) && line.size() > 3)
            names << line;
    }
    return names;
}

QStringList ScalePortQueries::parseRegistryAnswer(const QString& output)
{
    static const QRegularExpression comName(QStringLiteral("COM\\d+"));
    QStringList names;
    auto it = comName.globalMatch(output);
    while (it.hasNext()) {
        const QString name = it.next().captured(0);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QStringList ScalePortQueries::sortPorts(QStringList names)
{
    const auto number = [](const QString& name) {
        bool ok = false;
        // "COM10" becomes 10. A name such as "ttyUSB0" does not convert, counts as 0 and so sorts
        // ahead of COM1.
        const int n = QString(name).remove(QStringLiteral("COM")).toInt(&ok);
        return ok ? n : 0;
    };
    // A stable sort keeps names with equal numbers, such as all those counted as 0, in the order
    // they came.
    std::stable_sort(names.begin(), names.end(),
        [&](const QString& a, const QString& b) { return number(a) < number(b); });
    return names;
}

QString ScalePortQueries::systemToolPath(const QString& systemRoot, const QString& relative)
{
    const QString root = systemRoot.isEmpty() ? QStringLiteral("C:\\Windows") : systemRoot;
    QString path = root;
    // Adds the separator only when it is missing, so "C:\Windows" and "C:\Windows\" give the same
    // path.
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + QStringLiteral("System32\\") + relative;
}

QString ScalePortQueries::powershellPath(const QString& systemRoot)
{
    return systemToolPath(systemRoot, QStringLiteral("WindowsPowerShell\\v1.0\\powershell.exe"));
}

QString ScalePortQueries::regPath(const QString& systemRoot)
{
    return systemToolPath(systemRoot, QStringLiteral("reg.exe"));
}

QStringList ScalePortQueries::wmiArguments()
{
    // Expanding the property prints bare values without a table heading, one to a line, as
    // parseWmiAnswer expects.
    return { QStringLiteral("-Command"),
        QStringLiteral("Get-CimInstance -ClassName Win32_SerialPort | Select-Object -ExpandProperty DeviceID") };
}

QStringList ScalePortQueries::registryArguments()
{
    return { QStringLiteral("query"), QStringLiteral("HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM") };
}
