#include "ScaleController.h"

#include "Clock.h"
#include "CompletionWaiter.h"
#include "Preferences.h"
#include "ScaleFrameParser.h"
#include "ScalePortQueries.h"

#include <QDebug>
#include <QLocale>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QVariantMap>

#include <cmath>

namespace {
using LogType = ScaleLogEntry::Type;

// The Windows error codes the scale's texts are written for.
int scaleSerialErrorCode(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError: return 0;
    case QSerialPort::DeviceNotFoundError: return 2;
    case QSerialPort::PermissionError: return 5;
    case QSerialPort::OpenError: return 32;
    case QSerialPort::NotOpenError: return 6;
    case QSerialPort::UnsupportedOperationError: return 87;
    case QSerialPort::TimeoutError: return 995;
    case QSerialPort::ResourceError: return 22;
    default: return 31;
    }
}

QString scaleOpenFailureReason(int code)
{
    switch (code) {
    case 2: return QStringLiteral("Port not found");
    case 5: return QStringLiteral("Access denied (port may be in use by another application)");
    case 32: return QStringLiteral("Port is being used by another process");
    default: return QStringLiteral("Error code ") + QString::number(code);
    }
}

QString scaleConfigureFailureText(int code, const QString& port, int baud)
{
    QString reason;
    QString tips;
    switch (code) {
    case 0:
        reason = QStringLiteral("Unknown error (0) - Port may be in bad state");
        tips = QStringLiteral("• Close and reopen the app\n• Unplug and replug the USB cable\n• Try a different COM port\n• Restart your computer");
        break;
    case 1:
        reason = QStringLiteral("Incorrect function (1) - Port may not support these settings");
        tips = QStringLiteral("• Verify this is the correct COM port\n• Try a different baud rate\n• Check if scale is in RS232 mode (not USB-HID)");
        break;
    case 5:
        reason = QStringLiteral("Access denied (5) - Port in use or permission issue");
        tips = QStringLiteral("• Close other apps using the port\n• Run app as administrator\n• Check port isn't open in Device Manager");
        break;
    case 31:
        reason = QStringLiteral("Device not functioning (31) - Port is busy or hardware issue");
        tips = QStringLiteral("• Close other apps using this COM port (Device Manager, serial monitors, etc.)\n"
                              "• Unplug USB cable, wait 5 seconds, replug\n• Check Device Manager for port status (yellow warning?)\n"
                              "• Try a different USB port\n• Update USB-to-Serial drivers if applicable");
        break;
    case 87:
        reason = QStringLiteral("Invalid parameter (87) - Incorrect baud rate or settings");
        tips = QStringLiteral("• Try different baud rates: 9600, 2400, 4800, 19200\n• Check scale manual for correct settings\n• Ensure scale is powered on");
        break;
    default:
        reason = QStringLiteral("Error code: ") + QString::number(code);
    }
    return QStringLiteral("Failed to configure COM port.\n\n") + reason + QStringLiteral("\n\nCurrent settings:\n• Port: ") + port
        + QStringLiteral("\n• Baud Rate: ") + QString::number(baud) + QStringLiteral("\n• Data: 8, Parity: None, Stop: 1\n\n") + tips;
}

QString scaleBool(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// 1.25 and 340.0: the shortest form that reads back, whole numbers with ".0".
QString scaleShortestNumber(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

const QList<QByteArray>& scalePollCommands()
{
    static const QList<QByteArray> commands { QByteArray("W\r\n"), QByteArray("P\r\n"), QByteArray("\x1bP\r\n"),
        QByteArray("S\r\n"), QByteArray("R\r\n"), QByteArray("D\r\n") };
    return commands;
}

const QList<QByteArray>& scaleTareCommands()
{
    static const QList<QByteArray> commands { QByteArray("Z\r\n"), QByteArray("T\r\n"), QByteArray("\x1bT\r\n"),
        QByteArray("TARE\r\n"), QByteArray("ZERO\r\n") };
    return commands;
}
}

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

ScaleController::ScaleController(QObject* parent)
    : QObject(parent)
    , m_lister(&ScaleController::systemPorts)
    , m_readTimer(new ClockTimer(this))
    , m_pollTimer(new ClockTimer(this))
{
    m_readTimer->setInterval(readPeriodMs);
    m_pollTimer->setInterval(pollPeriodMs);
    connect(m_readTimer, &ClockTimer::timeout, this, &ScaleController::readTick);
    connect(m_pollTimer, &ClockTimer::timeout, this, &ScaleController::pollTick);
}

ScaleController::~ScaleController()
{
    closePort();
}

void ScaleController::onInit()
{
    initialize();
}

void ScaleController::onClose()
{
    disconnectDeviceTask();
}

// ---------------------------------------------------------------- state

QVariantList ScaleController::availableDevicesList() const
{
    QVariantList list;
    for (const ScaleDevice& d : m_devices)
        list << QVariantMap { { QStringLiteral("name"), d.name }, { QStringLiteral("product"), d.product },
            { QStringLiteral("port"), d.port }, { QStringLiteral("text"), d.text() } };
    return list;
}

void ScaleController::selectDevice(int index)
{
    if (index < 0 || index >= m_devices.size() || m_connected)
        return;
    m_selected = m_devices.at(index);
    m_selectedIndex = index;
    emit devicesChanged();
}

QVariantList ScaleController::baudRatesList() const
{
    QVariantList list;
    for (int rate : baudRateChoices())
        list << rate;
    return list;
}

void ScaleController::setBaudRate(int rate)
{
    if (rate == m_baudRate || !baudRateChoices().contains(rate))
        return;
    m_baudRate = rate;
    emit settingsChanged();
}

void ScaleController::setAutoConnect(bool on)
{
    if (on == m_autoConnect)
        return;
    m_autoConnect = on;
    emit settingsChanged();
}

void ScaleController::setOutputsInKg(bool on)
{
    if (on == m_outputsInKg)
        return;
    m_outputsInKg = on;
    emit settingsChanged();
}

void ScaleController::setContinuousMode(bool on)
{
    if (on == m_continuousMode)
        return;
    m_continuousMode = on;
    emit settingsChanged();
}

void ScaleController::switchOutputsInKg(bool on)
{
    setOutputsInKg(on);
    saveSettingsTask();
}

void ScaleController::switchAutoConnect(bool on)
{
    setAutoConnect(on);
    saveSettingsTask();
}

void ScaleController::switchContinuousMode(bool on)
{
    setContinuousMode(on);
    saveSettingsTask();
}

QVariantList ScaleController::logsList() const
{
    QVariantList list;
    for (const ScaleLogEntry& e : m_logs)
        list << QVariantMap { { QStringLiteral("message"), e.message },
            { QStringLiteral("time"), e.timestamp.toString(QStringLiteral("H:mm:ss")) },
            { QStringLiteral("type"), ScaleLogEntry::typeName(e.type) } };
    return list;
}

void ScaleController::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit connectedChanged();
}

void ScaleController::setWeights(const QString& text, double grams, const QString& display)
{
    m_weightGrams = grams;
    m_displayWeight = display;
    const bool textChanged = text != m_weightText;
    m_weightText = text;
    emit weightChanged();
    if (textChanged)
        emit weightTextChanged();
}

// ---------------------------------------------------------------- log

void ScaleController::log(const QString& message, LogType type)
{
    m_logs.prepend({ message, Clock::instance().now(), type });
    while (m_logs.size() > maxLogLines)
        m_logs.removeLast();
    if (type == LogType::Error)
        qInfo().noquote() << QStringLiteral("ERROR: ") + message;
    else if (type == LogType::Debug)
        qInfo().noquote() << QStringLiteral("DEBUG: ") + message;
    emit logsChanged();
}

void ScaleController::clearLogs()
{
    m_logs.clear();
    log(QStringLiteral("Logs cleared"));
}

void ScaleController::showErrorDialog(const QString& message)
{
    if (m_autoConnecting) {
        log(QStringLiteral("⚠️ Auto-connect error (not showing dialog): ") + message, LogType::Debug);
        return;
    }
    m_dialogMessage = message;
    emit errorDialogChanged();
    emit errorDialogRequested(message);
}

void ScaleController::dismissErrorDialog()
{
    if (m_dialogMessage.isEmpty())
        return;
    m_dialogMessage.clear();
    emit errorDialogChanged();
}

// ---------------------------------------------------------------- settings

void ScaleController::loadSavedSettingsOnly()
{
    const Preferences& prefs = Preferences::instance();
    setAutoConnect(prefs.getBool(autoConnectKey, false));
    if (prefs.contains(baudRateKey))
        setBaudRate(int(prefs.getInt(baudRateKey, defaultBaudRate)));
    setOutputsInKg(prefs.getBool(outputsInKgKey, true));
    setContinuousMode(prefs.getBool(continuousModeKey, false));
    log(QStringLiteral("Loaded scale settings from storage"));
    log(QStringLiteral("Auto-connect: ") + scaleBool(m_autoConnect) + QStringLiteral(", Baud: ") + QString::number(m_baudRate)
            + QStringLiteral(", Unit: ") + (m_outputsInKg ? QStringLiteral("KG") : QStringLiteral("Grams"))
            + QStringLiteral(", ContinuousMode: ") + scaleBool(m_continuousMode),
        LogType::Debug);
}

QCoro::Task<> ScaleController::saveSettingsTask()
{
    Preferences& prefs = Preferences::instance();
    bool ok = true;
    if (m_selected) {
        ok = prefs.setString(savedPortKey, m_selected->name) && prefs.setString(savedProductKey, m_selected->product);
    }
    ok = ok && prefs.setInt(baudRateKey, m_baudRate) && prefs.setBool(autoConnectKey, m_autoConnect)
        && prefs.setBool(outputsInKgKey, m_outputsInKg) && prefs.setBool(continuousModeKey, m_continuousMode);
    if (ok)
        log(QStringLiteral("Scale settings saved successfully"), LogType::Success);
    else
        log(QStringLiteral("Error saving scale settings: the preferences file could not be written"), LogType::Error);
    co_return;
}

QCoro::Task<> ScaleController::initialize()
{
    QPointer<ScaleController> self(this);
    loadSavedSettingsOnly();
    co_await refreshDevicesTask();
    if (!self)
        co_return;
    co_await attemptAutoConnect();
}

// ---------------------------------------------------------------- ports

QCoro::Task<QStringList> ScaleController::systemPorts(ScaleController& scale)
{
    QStringList names;
#ifdef Q_OS_WIN
    QPointer<ScaleController> self(&scale);
    const QString root = qEnvironmentVariable("SystemRoot");
    const QString wmi = co_await scale.runTrackedProcess(ScalePortQueries::powershellPath(root), ScalePortQueries::wmiArguments());
    if (!self)
        co_return names;
    if (!wmi.isEmpty()) {
        names = ScalePortQueries::parseWmiAnswer(wmi);
        scale.log(QStringLiteral("Found COM ports via WMI: ") + names.join(QStringLiteral(", ")));
    }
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
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            names << name;
        }
        if (i % 5 == 0) {
            co_await Clock::instance().sleep(10);
            if (!self)
                co_return names;
        }
    }
    if (names.isEmpty()) {
        log(QStringLiteral("No active COM ports detected. Adding common ports for manual testing"));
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
    m_devices = devices;
    log(QStringLiteral("📋 Device list updated: ") + QString::number(devices.size()) + QStringLiteral(" devices"), LogType::Debug);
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

QCoro::Task<QString> ScaleController::runTrackedProcess(const QString& program, const QStringList& arguments)
{
    QPointer<ScaleController> self(this);
    QPointer<QProcess> process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    m_helpers.append(process);
    CompletionWaiter waiter(helperLimitMs);
    connect(process, &QProcess::finished, &waiter, &CompletionWaiter::complete);
    connect(process, &QProcess::errorOccurred, &waiter, [&waiter](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            waiter.complete();
    });
    process->start();
    const bool ended = co_await waiter.wait();
    QString output;
    if (process) {
        const bool normal = ended && process->error() != QProcess::FailedToStart
            && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        if (!ended) {
            process->kill();
            process->waitForFinished(1000);
        }
        if (normal)
            output = QString::fromUtf8(process->readAllStandardOutput());
        process->deleteLater();
    }
    if (self)
        m_helpers.removeAll(process);
    co_return output;
}

void ScaleController::trackHelperProcess(QProcess* process)
{
    m_helpers.append(process);
}

void ScaleController::killPendingHelperProcesses()
{
    for (const QPointer<QProcess>& process : std::as_const(m_helpers)) {
        if (process && process->state() != QProcess::NotRunning)
            process->kill();
    }
    m_helpers.clear();
}

// ---------------------------------------------------------------- connection

QCoro::Task<> ScaleController::attemptAutoConnect()
{
    QPointer<ScaleController> self(this);
    m_autoConnecting = true;
    if (!m_autoConnect) {
        log(QStringLiteral("Auto-connect is disabled"), LogType::Debug);
    } else if (!Preferences::instance().contains(savedPortKey)) {
        log(QStringLiteral("No saved device name found"), LogType::Debug);
    } else {
        const QString name = Preferences::instance().getString(savedPortKey);
        log(QStringLiteral("Auto-connect enabled. Looking for saved device: ") + name);
        const auto found = std::find_if(m_devices.cbegin(), m_devices.cend(), [&](const ScaleDevice& d) { return d.name == name; });
        if (found == m_devices.cend()) {
            QStringList listed;
            for (const ScaleDevice& d : std::as_const(m_devices))
                listed << d.name;
            log(QStringLiteral("Saved device \"") + name + QStringLiteral("\" not found in available devices. Found devices: ")
                + listed.join(QStringLiteral(", ")));
        } else {
            m_selected = *found;
            m_selectedIndex = int(found - m_devices.cbegin());
            emit devicesChanged();
            log(QStringLiteral("Found saved device \"") + name + QStringLiteral("\" in available devices"), LogType::Success);
            co_await Clock::instance().sleep(300);
            if (!self)
                co_return;
            log(QStringLiteral("Attempting auto-connect..."));
            co_await connectDeviceTask();
            if (!self)
                co_return;
            if (m_connected)
                log(QStringLiteral("✅ Auto-connect successful!"), LogType::Success);
            else
                log(QStringLiteral("⚠️ Auto-connect attempted but not connected"));
        }
    }
    m_autoConnecting = false;
}

QCoro::Task<> ScaleController::connectDeviceTask()
{
    if (m_connecting) {
        log(QStringLiteral("Connection already in progress"));
        co_return;
    }
    if (m_connected) {
        log(QStringLiteral("Scale is already connected"));
        co_return;
    }
    QPointer<ScaleController> self(this);
    m_connecting = true;
    co_await disconnectDeviceTask();
    if (!self)
        co_return;
    co_await Clock::instance().sleep(300);
    if (!self)
        co_return;
    if (!m_selected) {
        log(QStringLiteral("Please select a device"), LogType::Error);
        showErrorDialog(QStringLiteral("Please select a device"));
        m_connecting = false;
        co_return;
    }
    const QString name = m_selected->name;
    log(QStringLiteral("Attempting to connect to ") + name);
    const bool opened = co_await openPort();
    if (!self)
        co_return;
    if (opened) {
        setConnected(true);
        log(QStringLiteral("Connected successfully to ") + name, LogType::Success);
        startWeightReading();
        co_await saveSettingsTask();
    } else {
        log(QStringLiteral("Failed to connect to the scale"), LogType::Error);
        showErrorDialog(connectFailureText);
    }
    if (self)
        m_connecting = false;
}

QCoro::Task<bool> ScaleController::openPort()
{
    QPointer<ScaleController> self(this);
    const QString portName = m_selected->port;
    log(QStringLiteral("Opening COM port: ") + portName + QStringLiteral(" with baud rate: ") + QString::number(m_baudRate));
    if (m_port) {
        log(QStringLiteral("Closing previous handle before reopening"), LogType::Debug);
        closePort();
        co_await Clock::instance().sleep(200);
        if (!self)
            co_return false;
    }
    auto* port = new QSerialPort(this);
    port->setPortName(portName);
    // QSerialPort opens exclusively (a lock and TIOCEXCL).
    if (!port->open(QIODevice::ReadWrite)) {
        const int code = scaleSerialErrorCode(port->error());
        log(QStringLiteral("Failed to open Windows COM port ") + portName + QStringLiteral(". ") + scaleOpenFailureReason(code),
            LogType::Error);
        delete port;
        co_return false;
    }
    m_port = port;
    log(QStringLiteral("Port opened successfully. Configuring settings..."));
    log(QStringLiteral("Current DCB retrieved. Setting parameters..."));
    log(QStringLiteral("Applying COM port configuration (baud: ") + QString::number(m_baudRate)
        + QStringLiteral(", data: 8, parity: N, stop: 1)..."));
    // 8N1 at the chosen rate; flow control stays as the port had it.
    const bool configured = port->setBaudRate(m_baudRate) && port->setDataBits(QSerialPort::Data8)
        && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop);
    if (!configured) {
        const int code = scaleSerialErrorCode(port->error());
        log(QStringLiteral("Failed to set COM port state. Error: ") + QString::number(code), LogType::Error);
        showErrorDialog(scaleConfigureFailureText(code, m_selected ? m_selected->name : portName, m_baudRate));
        co_return false; // half-open: the next connect or disconnect closes it
    }
    log(QStringLiteral("COM port state configured successfully"), LogType::Success);
    log(QStringLiteral("Windows COM port ") + portName + QStringLiteral(" opened and configured successfully"), LogType::Success);
    co_return true;
}

void ScaleController::closePort()
{
    if (!m_port)
        return;
    QSerialPort* port = m_port;
    m_port = nullptr;
    port->close();
    port->deleteLater();
}

QCoro::Task<> ScaleController::disconnectDeviceTask()
{
    QPointer<ScaleController> self(this);
    log(QStringLiteral("Disconnecting scale..."));
    m_readTimer->stop();
    m_pollTimer->stop();
    co_await Clock::instance().sleep(100);
    if (!self)
        co_return;
    if (m_port) {
        log(QStringLiteral("Closing Windows COM port handle"), LogType::Debug);
        closePort();
    }
    m_buffer.clear();
    setConnected(false);
    setWeights(QStringLiteral("0"), 0, QStringLiteral("0 g"));
    log(QStringLiteral("Disconnected successfully"), LogType::Success);
}

QCoro::Task<> ScaleController::connectIfSavedTask()
{
    if (m_connected || m_connecting)
        co_return;
    if (!Preferences::instance().contains(savedPortKey))
        co_return;
    const QString name = Preferences::instance().getString(savedPortKey);
    QPointer<ScaleController> self(this);
    if (m_devices.isEmpty()) {
        co_await refreshDevicesTask();
        if (!self)
            co_return;
    }
    const auto found = std::find_if(m_devices.cbegin(), m_devices.cend(), [&](const ScaleDevice& d) { return d.name == name; });
    if (found == m_devices.cend()) {
        log(QStringLiteral("connectIfSaved: saved device \"") + name + QStringLiteral("\" not found in available list"), LogType::Debug);
        co_return;
    }
    m_selected = *found;
    m_selectedIndex = int(found - m_devices.cbegin());
    emit devicesChanged();
    m_autoConnecting = true;
    co_await connectDeviceTask();
    if (self)
        m_autoConnecting = false;
}

// ---------------------------------------------------------------- reading

void ScaleController::startWeightReading()
{
    log(QStringLiteral("Starting weight reading"));
    if (m_port)
        m_readTimer->start();
    m_pollStartMs = Clock::instance().monotonicMs();
    m_pollTimer->start();
}

void ScaleController::readTick()
{
    if (!m_port)
        return;
    const QSerialPort::SerialPortError error = m_port->error();
    if (error != QSerialPort::NoError) {
        const int code = scaleSerialErrorCode(error);
        m_port->clearError();
        if (code != 0 && code != 995) {
            log(QStringLiteral("ReadFile failed (error ") + QString::number(code)
                    + QStringLiteral(") — port disconnected, scheduling reconnect"),
                LogType::Error);
            scheduleReconnectAfterDisconnect();
            return;
        }
    }
    const QByteArray bytes = m_port->read(readChunk);
    if (!bytes.isEmpty())
        feed(bytes);
}

void ScaleController::pollTick()
{
    if (!m_connected || m_continuousMode)
        return;
    // Periods that passed while the terminal was busy count as well.
    const qint64 tick = (Clock::instance().monotonicMs() - m_pollStartMs) / pollPeriodMs;
    writeBytes(scalePollCommands().at(int(tick % scalePollCommands().size())));
}

void ScaleController::writeBytes(const QByteArray& bytes)
{
    if (!m_port)
        return;
    // Like the scale's native write: the result is not looked at, and it gives up after 500 ms.
    m_port->write(bytes);
    m_port->waitForBytesWritten(500);
}

QCoro::Task<> ScaleController::sendTareCommandTask()
{
    if (!m_connected) {
        log(QStringLiteral("Cannot send tare: Not connected"), LogType::Error);
        co_return;
    }
    QPointer<ScaleController> self(this);
    for (const QByteArray& command : scaleTareCommands()) {
        writeBytes(command);
        QString shown = QString::fromLatin1(command);
        shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        log(QStringLiteral("Tare command sent: ") + shown, LogType::Success);
        co_await Clock::instance().sleep(100);
        if (!self)
            co_return;
    }
}

void ScaleController::scheduleReconnectAfterDisconnect()
{
    if (m_autoConnecting)
        return;
    reconnectAfterDisconnect();
}

QCoro::Task<> ScaleController::reconnectAfterDisconnect()
{
    QPointer<ScaleController> self(this);
    co_await disconnectDeviceTask();
    if (!self || !m_autoConnect || !m_selected)
        co_return;
    log(QStringLiteral("Scheduling auto-reconnect in 3 seconds..."));
    co_await Clock::instance().sleep(reconnectDelayMs);
    if (!self || m_connected)
        co_return;
    log(QStringLiteral("Attempting auto-reconnect..."));
    co_await connectDeviceTask();
}

void ScaleController::feed(const QByteArray& bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() > 500) {
        log(QStringLiteral("Buffer overflow, clearing old data"), LogType::Debug);
        m_buffer = m_buffer.right(100);
    }
    const qsizetype lastEnd = qMax(m_buffer.lastIndexOf('\r'), m_buffer.lastIndexOf('\n'));
    if (lastEnd < 0 && m_buffer.size() <= 30)
        return; // a frame still arriving
    QByteArray text = m_buffer;
    QByteArray rest;
    if (lastEnd >= 0 && m_buffer.size() - lastEnd - 1 <= 30) {
        // An unfinished frame after the last line end waits for its end, so its
        // first digits are never read as a weight of their own.
        rest = m_buffer.mid(lastEnd + 1);
        text = m_buffer.left(lastEnd + 1);
    }
    m_buffer = rest;
    const ScaleFrameReading reading = ScaleFrameParser::read(QString::fromLatin1(text));
    if (reading.kind == ScaleFrameReading::Kind::Weight)
        updateWeightValue(reading.value);
    else if (reading.kind == ScaleFrameReading::Kind::Negative) {
        // The last positive weight no longer stands on the scale: never charge it.
        setWeights(QStringLiteral("0"), 0, QStringLiteral("0 g"));
        log(QStringLiteral("Negative weight ignored: ") + reading.frame.trimmed(), LogType::Debug);
    }
}

void ScaleController::updateWeightValue(double value)
{
    const double grams = m_outputsInKg ? value * 1000 : value;
    const double rounded = std::round(grams);
    const QString display = grams >= 1000 ? QString::number(rounded / 1000, 'f', 3) + QStringLiteral(" kg")
                                          : QString::number(qint64(rounded)) + QStringLiteral(" g");
    const QString text = QString::number(qint64(rounded));
    setWeights(text, grams, display);
    log(QStringLiteral("Weight received: ") + scaleShortestNumber(value) + QStringLiteral(" → ") + text + QStringLiteral(" g (")
            + display + QLatin1Char(')'),
        LogType::Success);
}
