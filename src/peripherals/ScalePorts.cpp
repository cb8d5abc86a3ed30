/*
 * Finds serial ports and keeps the device list with its selection. refresh() awaits allPorts(),
 * which asks the installed lister first, probes port names if that finds nothing, and falls back
 * to a fixed set of names; the result then replaces the list. On Windows systemPorts() gets its
 * names from helper processes run by runTrackedProcess(). These are coroutines that the object may
 * not outlive, so they check a QPointer to it after waiting before they touch members.
 */
#include "ScalePorts.h"

#include "Clock.h"
#include "CompletionWaiter.h"
#include "ScalePortQueries.h"

#include <QDebug>
#include <QProcess>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QVariantMap>

#include <algorithm>

namespace {
using LogType = ScaleLogEntry::Type;
}

ScalePorts::ScalePorts(ScaleLog& log, QObject* parent)
    : QObject(parent)
    , m_log(log)
{
}

QCoro::Task<QStringList> ScalePorts::systemPorts(ScalePorts& scale)
{
    QStringList names;
#ifdef Q_OS_WIN
    // The reference alone cannot show that the object was destroyed during a wait; this pointer
    // turns null.
    QPointer<ScalePorts> self(&scale);
    const QString root = qEnvironmentVariable("SystemRoot");
    const QString wmi = co_await scale.runTrackedProcess(ScalePortQueries::powershellPath(root), ScalePortQueries::wmiArguments());
    if (!self)
        co_return names;
    if (!wmi.isEmpty()) {
        names = ScalePortQueries::parseWmiAnswer(wmi);
        scale.m_log.add(QStringLiteral("Found COM ports via WMI: ") + names.join(QStringLiteral(", ")));
    }
    // Reached when the first helper failed or timed out, and also when it answered without naming
    // a COM port.
    if (names.isEmpty()) {
        const QString reg = co_await scale.runTrackedProcess(ScalePortQueries::regPath(root), ScalePortQueries::registryArguments());
        if (!self)
            co_return names;
        if (!reg.isEmpty()) {
            names = ScalePortQueries::parseRegistryAnswer(reg);
            scale.m_log.add(QStringLiteral("Found COM ports via registry: ") + names.join(QStringLiteral(", ")));
        }
    }
#else
    Q_UNUSED(scale)
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    // Ports the system does not enumerate, such as a pseudo-terminal with a simulated scale.
    for (const QString& extra : qEnvironmentVariable("BRELVO_SERIAL_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!names.contains(extra))
            names << extra;
#endif
    co_return names;
}

QCoro::Task<QStringList> ScalePorts::allPorts()
{
    QPointer<ScalePorts> self(this);
    m_log.add(QStringLiteral("Starting async COM port scan..."));
    QStringList names;
    // Without a lister the names stay empty and the probe below runs at once.
    if (m_lister)
        names = co_await m_lister();
    if (!self)
        co_return names;
    if (!names.isEmpty()) {
        m_log.add(QStringLiteral("Found ") + QString::number(names.size()) + QStringLiteral(" COM ports via registry (fast method)"));
        co_return ScalePortQueries::sortPorts(names);
    }
    m_log.add(QStringLiteral("Registry method found no ports. Scanning with delays for UI responsiveness..."));
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("COM") + QString::number(i);
        QSerialPort probe;
        probe.setPortName(name);
        // A port is listed only if it can be opened for reading and writing, so one that another
        // program holds exclusively is left out.
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            names << name;
        }
        // Pauses after ports 5, 10, 15 and 20, so that the opening attempts do not hold the thread
        // in one stretch. The object may be gone after each pause.
        if (i % 5 == 0) {
            co_await Clock::instance().sleep(10);
            if (!self)
                co_return names;
        }
    }
    // COM1 to COM8 are offered although none could be opened, so a name in the result does not
    // prove that the port exists.
    if (names.isEmpty()) {
        m_log.add(QStringLiteral("No active COM ports detected. Adding common ports for manual testing"));
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("COM") + QString::number(i);
    }
    co_return ScalePortQueries::sortPorts(names);
}

QCoro::Task<> ScalePorts::refresh()
{
    QPointer<ScalePorts> self(this);
    m_log.add(QStringLiteral("🔄 Refreshing devices..."));
    m_log.add(QStringLiteral("Scanning Windows COM ports..."), LogType::Debug);
    const QStringList names = co_await allPorts();
    if (!self)
        co_return;
    QList<ScaleDevice> devices;
    for (const QString& name : names)
        devices.append({ name, QStringLiteral("COM Port"), name });
    m_log.add(QStringLiteral("✅ Windows COM ports found: ") + QString::number(names.size()) + QStringLiteral(" - ")
        + names.join(QStringLiteral(", ")));
    // Replaced only after the scan is done: until then devices() and select() work on the earlier
    // list.
    m_devices = devices;
    m_log.add(QStringLiteral("📋 Device list updated: ") + QString::number(devices.size()) + QStringLiteral(" devices"), LogType::Debug);
    // The selection is matched by name. One that is still listed stays, even though the index is
    // cleared below, so selected() can hold a device while selectedIndex() is -1.
    if (m_selected && !names.contains(m_selected->name)) {
        m_log.add(QStringLiteral("Previously selected device no longer available"));
        m_selected.reset();
    }
    // The earlier entry is none of the new ones: the list shows its hint again.
    m_selectedIndex = -1;
    // Sent after the list, selection and index have all been updated, so slots see them in
    // agreement.
    emit devicesChanged();
    QStringList shown;
    for (const ScaleDevice& d : std::as_const(m_devices))
        shown << d.text();
    m_log.add(QStringLiteral("Available devices: ") + (shown.isEmpty() ? QStringLiteral("No devices found") : shown.join(QStringLiteral(", "))));
}

QCoro::Task<QString> ScalePorts::runTrackedProcess(const QString& program, const QStringList& arguments)
{
    QPointer<ScalePorts> self(this);
    // The process is a child of this object and is deleted with it, possibly during the wait
    // below; the QPointer then reads as null.
    QPointer<QProcess> process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    m_helpers.append(process);
    CompletionWaiter waiter(helperLimitMs);
    // Both connections are made before start(), so an early failure is not missed. They end with
    // the waiter, which the lambda captures by reference.
    connect(process, &QProcess::finished, &waiter, &CompletionWaiter::complete);
    // A process that fails to start never emits finished(), so without this the wait would last
    // the full limit. Other errors do not end the wait here: a crash is followed by finished().
    connect(process, &QProcess::errorOccurred, &waiter, [&waiter](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            waiter.complete();
    });
    process->start();
    const bool ended = co_await waiter.wait();
    QString output;
    if (process) {
        // Output counts only after a normal exit with code 0 within the limit; anything else gives
        // an empty string, which systemPorts() takes as no answer.
        const bool normal = ended && process->error() != QProcess::FailedToStart
            && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        if (!ended) {
            process->kill();
            // Gives the killed process up to a second to end before it is handed to deleteLater().
            process->waitForFinished(1000);
        }
        if (normal)
            output = QString::fromUtf8(process->readAllStandardOutput());
        process->deleteLater();
    }
    // Does nothing if killPendingHelperProcesses() has already emptied the list.
    if (self)
        m_helpers.removeAll(process);
    co_return output;
}

void ScalePorts::trackHelperProcess(QProcess* process)
{
    // The list holds QPointers and takes no ownership: a process deleted elsewhere leaves a null
    // entry, which the kill loop skips.
    m_helpers.append(process);
}

void ScalePorts::killPendingHelperProcesses()
{
    for (const QPointer<QProcess>& process : std::as_const(m_helpers)) {
        if (process && process->state() != QProcess::NotRunning)
            process->kill();
    }
    // A runTrackedProcess() still waiting on a killed helper sees an abnormal exit and returns an
    // empty string.
    m_helpers.clear();
}

QVariantList ScalePorts::devicesList() const
{
    QVariantList list;
    for (const ScaleDevice& d : m_devices)
        list << QVariantMap { { QStringLiteral("name"), d.name }, { QStringLiteral("product"), d.product },
            { QStringLiteral("port"), d.port }, { QStringLiteral("text"), d.text() } };
    return list;
}

void ScalePorts::select(int index)
{
    // An index outside the list, -1 included, leaves the current selection as it is and sends no
    // signal.
    if (index < 0 || index >= m_devices.size())
        return;
    m_selected = m_devices.at(index);
    m_selectedIndex = index;
    emit devicesChanged();
}

bool ScalePorts::selectNamed(const QString& name)
{
    // The name must match exactly, including case; the first match is taken.
    const auto found = std::find_if(m_devices.cbegin(), m_devices.cend(), [&](const ScaleDevice& d) { return d.name == name; });
    if (found == m_devices.cend())
        return false;
    select(int(found - m_devices.cbegin()));
    return true;
}
