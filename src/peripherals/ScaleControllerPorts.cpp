// The scale's port list: the system's serial ports and the helper
// processes that name them.
#include "ScaleController.h"

#include "Clock.h"
#include "CompletionWaiter.h"
#include "ScalePortQueries.h"

#include <QDebug>
#include <QProcess>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {
using LogType = ScaleLogEntry::Type;
}

// On Windows asks WMI through PowerShell and turns to the registry only if that gave no names.
// Elsewhere Qt's own list is used, extended by an environment variable.
QCoro::Task<QStringList> ScaleController::systemPorts(ScaleController& scale)
{
    QStringList names;
#ifdef Q_OS_WIN
    // scale is a reference and cannot show that its object is gone, so a QPointer is checked after
    // each helper.
    QPointer<ScaleController> self(&scale);
    const QString root = qEnvironmentVariable("SystemRoot");
    const QString wmi = co_await scale.runTrackedProcess(ScalePortQueries::powershellPath(root), ScalePortQueries::wmiArguments());
    if (!self)
        co_return names;
    if (!wmi.isEmpty()) {
        names = ScalePortQueries::parseWmiAnswer(wmi);
        scale.log(QStringLiteral("Found COM ports via WMI: ") + names.join(QStringLiteral(", ")));
    }
    // Covers both a helper that failed, timed out or printed nothing and an answer in which no
    // port was found.
    if (names.isEmpty()) {
        const QString reg = co_await scale.runTrackedProcess(ScalePortQueries::regPath(root), ScalePortQueries::registryArguments());
        if (!self)
            co_return names;
        if (!reg.isEmpty()) {
            names = ScalePortQueries::parseRegistryAnswer(reg);
            scale.log(QStringLiteral("Found COM ports via registry: ") + names.join(QStringLiteral(", ")));
        }
    }
#else
    // No helper process is needed here. In the colon-separated extras, empty parts are skipped and
    // known names dropped: a::b:a adds a and b once each.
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

// Tries three sources in turn: the lister, probing COM1 to COM20, and finally a fixed list. While
// the controller lives the result is therefore never empty.
QCoro::Task<QStringList> ScaleController::allPortsTask()
{
    QPointer<ScaleController> self(this);
    log(QStringLiteral("Starting async COM port scan..."));
    QStringList names;
    if (m_lister)
        names = co_await m_lister(*this);
    if (!self)
        co_return names;
    if (!names.isEmpty()) {
        log(QStringLiteral("Found ") + QString::number(names.size()) + QStringLiteral(" COM ports via registry (fast method)"));
        co_return ScalePortQueries::sortPorts(names);
    }
    log(QStringLiteral("Registry method found no ports. Scanning with delays for UI responsiveness..."));
    for (int i = 1; i <= 20; ++i) {
        const QString name = QStringLiteral("COM") + QString::number(i);
        QSerialPort probe;
        probe.setPortName(name);
        // A port counts as present if it can be opened, so one held by another program is not
        // found this way.
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            names << name;
        }
        // Opening a port blocks the thread, so control goes back to the event loop after ports 5,
        // 10, 15 and 20, for 10 ms each time.
        if (i % 5 == 0) {
            co_await Clock::instance().sleep(10);
            if (!self)
                co_return names;
        }
    }
    if (names.isEmpty()) {
        log(QStringLiteral("No active COM ports detected. Adding common ports for manual testing"));
        // COM1 to COM8 are offered without knowing that they exist; picking an absent one fails
        // later, in openPort.
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("COM") + QString::number(i);
    }
    co_return ScalePortQueries::sortPorts(names);
}

QCoro::Task<> ScaleController::refreshDevicesTask()
{
    QPointer<ScaleController> self(this);
    log(QStringLiteral("🔄 Refreshing devices..."));
    log(QStringLiteral("Scanning Windows COM ports..."), LogType::Debug);
    const QStringList names = co_await allPortsTask();
    if (!self)
        co_return;
    QList<ScaleDevice> devices;
    for (const QString& name : names)
        devices.append({ name, QStringLiteral("COM Port"), name });
    log(QStringLiteral("✅ Windows COM ports found: ") + QString::number(names.size()) + QStringLiteral(" - ")
        + names.join(QStringLiteral(", ")));
    // Replaced only after the scan has finished, so the old list stays usable until then.
    m_devices = devices;
    log(QStringLiteral("📋 Device list updated: ") + QString::number(devices.size()) + QStringLiteral(" devices"), LogType::Debug);
    // A selection whose name is still listed is kept although the index below becomes -1. With
    // COM3 selected and still present, connecting goes on using COM3 while the list shows no
    // chosen row.
    if (m_selected && !names.contains(m_selected->name)) {
        log(QStringLiteral("Previously selected device no longer available"));
        m_selected.reset();
    }
    // The earlier entry is none of the new ones: the list shows its hint again.
    m_selectedIndex = -1;
    emit devicesChanged();
    QStringList shown;
    for (const ScaleDevice& d : std::as_const(m_devices))
        shown << d.text();
    log(QStringLiteral("Available devices: ") + (shown.isEmpty() ? QStringLiteral("No devices found") : shown.join(QStringLiteral(", "))));
}

// Yields the helper's standard output if it ended by itself with exit code 0 within helperLimitMs,
// and an empty string otherwise. Callers cannot tell a failure from an empty answer.
QCoro::Task<QString> ScaleController::runTrackedProcess(const QString& program, const QStringList& arguments)
{
    QPointer<ScaleController> self(this);
    QPointer<QProcess> process = new QProcess(this);
    // Program and arguments are copied into the process before the first co_await, so the caller's
    // references are not needed after it.
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    m_helpers.append(process);
    CompletionWaiter waiter(helperLimitMs);
    // Connected before start(), so an early end is not missed. The waiter is also the receiver, so
    // both connections vanish with it.
    connect(process, &QProcess::finished, &waiter, &CompletionWaiter::complete);
    connect(process, &QProcess::errorOccurred, &waiter, [&waiter](QProcess::ProcessError error) {
        // QProcess emits no finished() when the start fails, and without this the wait would last
        // until the limit. A crash is followed by finished() and needs no handling here.
        if (error == QProcess::FailedToStart)
            waiter.complete();
    });
    process->start();
    const bool ended = co_await waiter.wait();
    QString output;
    // The process is a child of the controller and may have been deleted with it during the wait;
    // the QPointer is then null.
    if (process) {
        const bool normal = ended && process->error() != QProcess::FailedToStart
            && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        if (!ended) {
            // Past the limit the helper is killed and given up to 1000 ms to end, which blocks
            // this thread. The result was judged before the kill, so it stays empty.
            process->kill();
            process->waitForFinished(1000);
        }
        if (normal)
            output = QString::fromUtf8(process->readAllStandardOutput());
        process->deleteLater();
    }
    // m_helpers belongs to the controller and may be touched only if that still exists.
    if (self)
        m_helpers.removeAll(process);
    co_return output;
}

void ScaleController::trackHelperProcess(QProcess* process)
{
    // Ownership stays with the caller; the list holds a QPointer, which turns null if the process
    // is deleted.
    m_helpers.append(process);
}

void ScaleController::killPendingHelperProcesses()
{
    // Skips deleted and finished helpers and does not wait for the killed ones. A
    // runTrackedProcess call still waiting then sees a crash exit and yields an empty string.
    for (const QPointer<QProcess>& process : std::as_const(m_helpers)) {
        if (process && process->state() != QProcess::NotRunning)
            process->kill();
    }
    m_helpers.clear();
}
