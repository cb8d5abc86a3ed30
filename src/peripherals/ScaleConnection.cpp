/*
 * Opens and closes the scale's serial port and keeps the connected state, on request, at start
 * from a saved device, or after a lost connection. Each way in ends in connectDevice, which first
 * disconnects, pauses, opens the port and then starts the reading. Two flags steer this:
 * m_connecting turns away overlapping attempts, and m_autoConnecting sends errors to the log
 * instead of a dialog. The coroutines hold a QPointer to this object and check it after their
 * pauses, since it may be destroyed meanwhile.
 */
#include "ScaleConnection.h"

#include "AsyncWait.h"
#include "CompletionWaiter.h"
#include "Preferences.h"
#include "ScaleSerialErrors.h"

#include <QDebug>
#include <QPointer>
#include <QSerialPort>

namespace {
using LogType = ScaleLogEntry::Type;
}

ScaleConnection::ScaleConnection(ScaleLog& log, ScalePorts& ports, ScaleReading& reading, const ScaleSettings& settings,
    std::function<QCoro::Task<>()> saveSettings, QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_ports(ports)
    , m_reading(reading)
    , m_settings(settings)
    , m_saveSettings(std::move(saveSettings))
{
}

ScaleConnection::~ScaleConnection()
{
    // Closes the port at once. The port is a child of this object, so it is deleted with it even
    // if the event loop never gets to its deferred deletion.
    closePort();
}

void ScaleConnection::setConnected(bool connected)
{
    // The signal marks real changes only: the disconnect at the start of each connection attempt
    // stays silent when nothing was connected.
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit connectedChanged();
}

void ScaleConnection::showErrorDialog(const QString& message)
{
    // Nobody asked for an automatic attempt, so its failure must not interrupt the user.
    if (m_autoConnecting) {
        m_log.add(QStringLiteral("⚠️ Auto-connect error (not showing dialog): ") + message, LogType::Debug);
        return;
    }
    m_dialogMessage = message;
    emit errorDialogChanged();
    emit errorDialogRequested(message);
}

void ScaleConnection::dismissErrorDialog()
{
    if (m_dialogMessage.isEmpty())
        return;
    m_dialogMessage.clear();
    emit errorDialogChanged();
}

QCoro::Task<> ScaleConnection::attemptAutoConnect()
{
    QPointer<ScaleConnection> self(this);
    // Stays set through the awaits below, so that errors raised inside connectDevice and openPort
    // are only logged, and a reconnect asked for meanwhile is ignored.
    m_autoConnecting = true;
    if (!m_settings.autoConnect) {
        m_log.add(QStringLiteral("Auto-connect is disabled"), LogType::Debug);
    } else if (!Preferences::instance().contains(ScaleSettings::savedPortKey)) {
        m_log.add(QStringLiteral("No saved device name found"), LogType::Debug);
    } else {
        const QString name = Preferences::instance().getString(ScaleSettings::savedPortKey);
        m_log.add(QStringLiteral("Auto-connect enabled. Looking for saved device: ") + name);
        // Selecting is what directs the attempt: connectDevice takes no device and uses the one
        // selected in m_ports.
        if (!m_ports.selectNamed(name)) {
            QStringList listed;
            for (const ScaleDevice& d : m_ports.devices())
                listed << d.name;
            m_log.add(QStringLiteral("Saved device \"") + name + QStringLiteral("\" not found in available devices. Found devices: ")
                + listed.join(QStringLiteral(", ")));
        } else {
            m_log.add(QStringLiteral("Found saved device \"") + name + QStringLiteral("\" in available devices"), LogType::Success);
            // With the pauses in connectDevice and disconnectDevice, at least 300 + 100 + 300 =
            // 700 ms pass before the port is opened.
            co_await asyncwait::sleepFor(this, 300);
            if (!self)
                co_return;
            m_log.add(QStringLiteral("Attempting auto-connect..."));
            co_await connectDevice();
            if (!self)
                co_return;
            // connectDevice returns nothing, so the outcome is read from the state it leaves.
            if (m_connected)
                m_log.add(QStringLiteral("✅ Auto-connect successful!"), LogType::Success);
            else
                m_log.add(QStringLiteral("⚠️ Auto-connect attempted but not connected"));
        }
    }
    m_autoConnecting = false;
}

QCoro::Task<> ScaleConnection::connectDevice()
{
    if (m_connecting) {
        m_log.add(QStringLiteral("Connection already in progress"));
        co_return;
    }
    if (m_connected) {
        m_log.add(QStringLiteral("Scale is already connected"));
        co_return;
    }
    QPointer<ScaleConnection> self(this);
    // Set before the first await; a second call during the pauses is turned away above.
    m_connecting = true;
    // Needed although nothing is connected: an attempt that failed while configuring leaves its
    // port open, and this closes it.
    co_await disconnectDevice();
    if (!self)
        co_return;
    co_await asyncwait::sleepFor(this, 300);
    if (!self)
        co_return;
    // Read only after the pauses, as the selection may have changed during them.
    const std::optional<ScaleDevice> selected = m_ports.selected();
    if (!selected) {
        m_log.add(QStringLiteral("Please select a device"), LogType::Error);
        showErrorDialog(QStringLiteral("Please select a device"));
        m_connecting = false;
        co_return;
    }
    const QString name = selected->name;
    m_log.add(QStringLiteral("Attempting to connect to ") + name);
    const bool opened = co_await openPort();
    if (!self)
        co_return;
    if (opened) {
        // The state changes before the reading starts, and the settings are saved last, after a
        // connection has succeeded.
        setConnected(true);
        m_log.add(QStringLiteral("Connected successfully to ") + name, LogType::Success);
        m_reading.start();
        co_await m_saveSettings();
    } else {
        m_log.add(QStringLiteral("Failed to connect to the scale"), LogType::Error);
        showErrorDialog(connectFailureText);
    }
    // The save is awaited, so this object may be gone by now. Until here m_connecting has kept
    // further attempts out.
    if (self)
        m_connecting = false;
}

QCoro::Task<bool> ScaleConnection::openPort()
{
    QPointer<ScaleConnection> self(this);
    // Precondition: a device is selected. connectDevice has just checked this, and no await lies
    // between that check and this line.
    const std::optional<ScaleDevice> selected = m_ports.selected();
    const QString portName = selected->port;
    m_log.add(QStringLiteral("Opening COM port: ") + portName + QStringLiteral(" with baud rate: ") + QString::number(m_settings.baudRate));
    if (m_port) {
        m_log.add(QStringLiteral("Closing previous handle before reopening"), LogType::Debug);
        // The old handle must go first, because an exclusive open would fail while it is still
        // held. The pause follows the close for the same port's sake.
        closePort();
        co_await asyncwait::sleepFor(this, 200);
        if (!self)
            co_return false;
    }
    auto* port = new QSerialPort(this);
    port->setPortName(portName);
    // QSerialPort opens exclusively (a lock and TIOCEXCL).
    if (!port->open(QIODevice::ReadWrite)) {
        // The code is taken from the port before the port is deleted.
        const int code = ScaleSerialErrors::code(port->error());
        m_log.add(QStringLiteral("Failed to open Windows COM port ") + portName + QStringLiteral(". ") + ScaleSerialErrors::openFailureReason(code),
            LogType::Error);
        delete port;
        co_return false;
    }
    // Kept only after a successful open, so a failed open leaves m_port null and nothing to close.
    m_port = port;
    m_log.add(QStringLiteral("Port opened successfully. Configuring settings..."));
    m_log.add(QStringLiteral("Current DCB retrieved. Setting parameters..."));
    m_log.add(QStringLiteral("Applying COM port configuration (baud: ") + QString::number(m_settings.baudRate)
        + QStringLiteral(", data: 8, parity: N, stop: 1)..."));
    // 8N1 at the chosen rate; flow control stays as the port had it.
    const bool configured = port->setBaudRate(m_settings.baudRate) && port->setDataBits(QSerialPort::Data8)
        && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop);
    if (!configured) {
        // The chain above stops at the first setting refused, and this code tells why.
        const int code = ScaleSerialErrors::code(port->error());
        m_log.add(QStringLiteral("Failed to set COM port state. Error: ") + QString::number(code), LogType::Error);
        showErrorDialog(ScaleSerialErrors::configureFailureText(code, selected ? selected->name : portName, m_settings.baudRate));
        co_return false; // half-open: the next connect or disconnect closes it
    }
    m_log.add(QStringLiteral("COM port state configured successfully"), LogType::Success);
    m_log.add(QStringLiteral("Windows COM port ") + portName + QStringLiteral(" opened and configured successfully"), LogType::Success);
    co_return true;
}

void ScaleConnection::closePort()
{
    if (!m_port)
        return;
    QSerialPort* port = m_port;
    // Cleared before closing, so that code run by the port's signals during close() finds no port
    // and a nested call returns at once. The deferred deletion lets a signal handler of the port
    // finish first.
    m_port = nullptr;
    port->close();
    port->deleteLater();
}

QCoro::Task<> ScaleConnection::disconnectDevice()
{
    QPointer<ScaleConnection> self(this);
    m_log.add(QStringLiteral("Disconnecting scale..."));
    // The reading stops before the pause and the close, so that it is no longer running when the
    // port goes away.
    m_reading.stop();
    co_await asyncwait::sleepFor(this, 100);
    if (!self)
        co_return;
    if (m_port) {
        m_log.add(QStringLiteral("Closing Windows COM port handle"), LogType::Debug);
        closePort();
    }
    // Runs even when no port was open, so the state and the reading end up the same in either
    // case.
    setConnected(false);
    m_reading.reset();
    m_log.add(QStringLiteral("Disconnected successfully"), LogType::Success);
}

QCoro::Task<> ScaleConnection::connectIfSaved()
{
    // Does nothing while connected or connecting. It goes by the saved port alone and does not ask
    // the autoConnect setting.
    if (m_connected || m_connecting)
        co_return;
    if (!Preferences::instance().contains(ScaleSettings::savedPortKey))
        co_return;
    const QString name = Preferences::instance().getString(ScaleSettings::savedPortKey);
    QPointer<ScaleConnection> self(this);
    // Refreshes only an empty list; one that already has devices is used as it stands.
    if (m_ports.devices().isEmpty()) {
        co_await m_ports.refresh();
        if (!self)
            co_return;
    }
    if (!m_ports.selectNamed(name)) {
        m_log.add(QStringLiteral("connectIfSaved: saved device \"") + name + QStringLiteral("\" not found in available list"), LogType::Debug);
        co_return;
    }
    // Set only around the attempt, to keep its errors out of the dialog.
    m_autoConnecting = true;
    co_await connectDevice();
    if (self)
        m_autoConnecting = false;
}


void ScaleConnection::scheduleReconnectAfterDisconnect()
{
    // During an automatic attempt, a disconnect must not start a second sequence that would close
    // the port being opened.
    if (m_autoConnecting)
        return;
    // Not awaited: the caller returns while the disconnect and the delay go on from the event
    // loop.
    reconnectAfterDisconnect();
}

QCoro::Task<> ScaleConnection::reconnectAfterDisconnect()
{
    QPointer<ScaleConnection> self(this);
    co_await disconnectDevice();
    // The disconnect is always carried out; only the new attempt depends on the setting and on a
    // device still being selected.
    if (!self || !m_settings.autoConnect || !m_ports.selected())
        co_return;
    m_log.add(QStringLiteral("Scheduling auto-reconnect in 3 seconds..."));
    co_await asyncwait::sleepFor(this, reconnectDelayMs);
    // Someone may have connected by hand during the delay. If such an attempt is still running,
    // connectDevice turns this one away.
    if (!self || m_connected)
        co_return;
    m_log.add(QStringLiteral("Attempting auto-reconnect..."));
    co_await connectDevice();
}
