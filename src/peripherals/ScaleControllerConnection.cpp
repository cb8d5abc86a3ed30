// Connecting to the scale: auto-connect, opening and closing the port,
// reconnecting after it went away.
#include "ScaleController.h"

#include "Clock.h"
#include "CompletionWaiter.h"
#include "Preferences.h"
#include "ScaleSerialErrors.h"

#include <QDebug>
#include <QSerialPort>

namespace {
using LogType = ScaleLogEntry::Type;
}

// Looks for the saved name in the device list as it stands and does not scan, so a refresh has to
// come first.
QCoro::Task<> ScaleController::attemptAutoConnect()
{
    QPointer<ScaleController> self(this);
    // While this is set, scheduleReconnectAfterDisconnect does nothing, so a port lost during the
    // attempt does not start a second sequence beside it.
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
            // The iterator's distance from the start is the list index: a match on the third
            // device gives 2. Selection and index are set together before devicesChanged, so
            // listeners see a matching pair.
            m_selectedIndex = int(found - m_devices.cbegin());
            emit devicesChanged();
            log(QStringLiteral("Found saved device \"") + name + QStringLiteral("\" in available devices"), LogType::Success);
            // Together with the 100 ms in the disconnect and the 300 ms in connectDeviceTask, the
            // port is opened about 700 ms after the device was found.
            co_await Clock::instance().sleep(300);
            if (!self)
                co_return;
            log(QStringLiteral("Attempting auto-connect..."));
            co_await connectDeviceTask();
            if (!self)
                co_return;
            // connectDeviceTask returns no result, so success is read from m_connected. The other
            // branch also covers a call that returned at once because another connect was running.
            if (m_connected)
                log(QStringLiteral("✅ Auto-connect successful!"), LogType::Success);
            else
                log(QStringLiteral("⚠️ Auto-connect attempted but not connected"));
        }
    }
    m_autoConnecting = false;
}

// Disconnects, waits, opens the port, then starts reading and saves the options. Failures end in a
// log entry and an error dialog, not in a result for the caller.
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
    // Set before the first co_await, so a second call arriving during the pauses is turned away
    // above.
    m_connecting = true;
    // Runs even though nothing is connected: it stops the timers and closes a port that an earlier
    // failed configuration left open.
    co_await disconnectDeviceTask();
    if (!self)
        co_return;
    co_await Clock::instance().sleep(300);
    if (!self)
        co_return;
    // Checked after the pauses, because a device refresh in the meantime may have cleared the
    // selection. openPort relies on this check and reads m_selected before it first suspends.
    if (!m_selected) {
        log(QStringLiteral("Please select a device"), LogType::Error);
        showErrorDialog(QStringLiteral("Please select a device"));
        m_connecting = false;
        co_return;
    }
    // Copied, since m_selected can change while the port is being opened.
    const QString name = m_selected->name;
    log(QStringLiteral("Attempting to connect to ") + name);
    const bool opened = co_await openPort();
    if (!self)
        co_return;
    if (opened) {
        setConnected(true);
        log(QStringLiteral("Connected successfully to ") + name, LogType::Success);
        startWeightReading();
        // Saving comes after the open has succeeded, so the stored port is one that could be
        // opened and configured.
        co_await saveSettingsTask();
    } else {
        log(QStringLiteral("Failed to connect to the scale"), LogType::Error);
        showErrorDialog(connectFailureText);
    }
    if (self)
        m_connecting = false;
}

// Needs a selected device. Yields true only when the port is both open and configured; a
// controller destroyed during the pause yields false.
QCoro::Task<bool> ScaleController::openPort()
{
    QPointer<ScaleController> self(this);
    const QString portName = m_selected->port;
    log(QStringLiteral("Opening COM port: ") + portName + QStringLiteral(" with baud rate: ") + QString::number(m_baudRate));
    // QSerialPort opens exclusively, so a handle still held here would block reopening the same
    // port.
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
        // The error code has to be read before the port object is deleted below.
        const int code = ScaleSerialErrors::code(port->error());
        log(QStringLiteral("Failed to open Windows COM port ") + portName + QStringLiteral(". ") + ScaleSerialErrors::openFailureReason(code),
            LogType::Error);
        // m_port does not point to this object yet, so it can be deleted directly.
        delete port;
        co_return false;
    }
    // Stored before the configuration, so that closePort can reach the port if a setting is
    // refused.
    m_port = port;
    log(QStringLiteral("Port opened successfully. Configuring settings..."));
    log(QStringLiteral("Current DCB retrieved. Setting parameters..."));
    log(QStringLiteral("Applying COM port configuration (baud: ") + QString::number(m_baudRate)
        + QStringLiteral(", data: 8, parity: N, stop: 1)..."));
    // 8N1 at the chosen rate; flow control stays as the port had it.
    const bool configured = port->setBaudRate(m_baudRate) && port->setDataBits(QSerialPort::Data8)
        && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop);
    if (!configured) {
        const int code = ScaleSerialErrors::code(port->error());
        log(QStringLiteral("Failed to set COM port state. Error: ") + QString::number(code), LogType::Error);
        showErrorDialog(ScaleSerialErrors::configureFailureText(code, m_selected ? m_selected->name : portName, m_baudRate));
        co_return false; // half-open: the next connect or disconnect closes it
    }
    log(QStringLiteral("COM port state configured successfully"), LogType::Success);
    log(QStringLiteral("Windows COM port ") + portName + QStringLiteral(" opened and configured successfully"), LogType::Success);
    co_return true;
}

// Does nothing without a port, so it may be called repeatedly.
void ScaleController::closePort()
{
    if (!m_port)
        return;
    QSerialPort* port = m_port;
    // Cleared before close(), so code that runs in response to the closing no longer finds the
    // port. deleteLater then keeps the object alive until control returns to the event loop, in
    // case one of its own signals led here.
    m_port = nullptr;
    port->close();
    port->deleteLater();
}

QCoro::Task<> ScaleController::disconnectDeviceTask()
{
    QPointer<ScaleController> self(this);
    log(QStringLiteral("Disconnecting scale..."));
    // Both timers stop before the pause, so no read or poll tick falls between here and the
    // closing of the port.
    m_readTimer->stop();
    m_pollTimer->stop();
    co_await Clock::instance().sleep(100);
    if (!self)
        co_return;
    if (m_port) {
        log(QStringLiteral("Closing Windows COM port handle"), LogType::Debug);
        closePort();
    }
    // Drops a partly received message, so its bytes are not joined to the first ones of the next
    // connection.
    m_buffer.clear();
    setConnected(false);
    setWeights(QStringLiteral("0"), 0, QStringLiteral("0 g"));
    log(QStringLiteral("Disconnected successfully"), LogType::Success);
}

// Connects to the saved device whether or not auto-connect is on. It scans only when the device
// list is empty and raises no dialog if the saved device is missing.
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


void ScaleController::scheduleReconnectAfterDisconnect()
{
    // During an automatic attempt, a disconnect started here would close the port that attempt is
    // working on.
    if (m_autoConnecting)
        return;
    reconnectAfterDisconnect();
}

QCoro::Task<> ScaleController::reconnectAfterDisconnect()
{
    QPointer<ScaleController> self(this);
    co_await disconnectDeviceTask();
    // The selection survives a disconnect, so it still names the device to return to.
    if (!self || !m_autoConnect || !m_selected)
        co_return;
    log(QStringLiteral("Scheduling auto-reconnect in 3 seconds..."));
    co_await Clock::instance().sleep(reconnectDelayMs);
    // The user may have connected during the wait. If not, the port is opened about 3.5 s after
    // the loss: 100 ms, 3000 ms, then 100 and 300 ms inside connectDeviceTask. There is no loop,
    // so a failed attempt is not repeated.
    if (!self || m_connected)
        co_return;
    log(QStringLiteral("Attempting auto-reconnect..."));
    co_await connectDeviceTask();
}
