/*
 * Ties the scale's options, log, port list, reading and connection together and keeps the options
 * in storage. The constructor wires the parts: callbacks let the reading reach the connection's
 * port, and the parts' signals are passed on as the controller's own. At start the stored options
 * are loaded, the ports are listed and the saved device is tried, in that order, since the last
 * step needs the first two. Option setters change memory and notify; writing to storage is a
 * separate step, which the switch methods and the connection also trigger.
 */
#include "ScaleController.h"

#include "Preferences.h"

#include <QPointer>

namespace {
using LogType = ScaleLogEntry::Type;

QString scaleBool(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

// m_connection is built last because it takes the other parts by reference, yet the reading's two
// lambdas already name it. They capture just this, so they may be called only once construction is
// over.
ScaleController::ScaleController(QObject* parent)
    : QObject(parent)
    , m_lister(&ScaleController::systemPorts)
    , m_ports(m_log)
    , m_reading(m_log, m_settings, [this] { return m_connection.port(); }, [this] { return m_connection.isConnected(); })
    , m_connection(m_log, m_ports, m_reading, m_settings, [this] { return saveSettingsTask(); })
{
    m_ports.setLister([this]() -> QCoro::Task<QStringList> {
        // m_lister is looked up at call time, so a lister set after construction still counts. The
        // empty answer comes from a lambda without captures, because a coroutine does not keep its
        // closure alive.
        if (!m_lister)
            return []() -> QCoro::Task<QStringList> { co_return QStringList(); }();
        return m_lister(*this);
    });
    connect(&m_log, &ScaleLog::changed, this, &ScaleController::logsChanged);
    connect(&m_ports, &ScalePorts::devicesChanged, this, &ScaleController::devicesChanged);
    connect(&m_reading, &ScaleReading::weightChanged, this, &ScaleController::weightChanged);
    connect(&m_reading, &ScaleReading::weightTextChanged, this, &ScaleController::weightTextChanged);
    // The reading reports a failed port and leaves the handling to the connection: a disconnect,
    // then perhaps one reconnect.
    connect(&m_reading, &ScaleReading::portFailed, &m_connection, &ScaleConnection::scheduleReconnectAfterDisconnect);
    connect(&m_connection, &ScaleConnection::connectedChanged, this, &ScaleController::connectedChanged);
    connect(&m_connection, &ScaleConnection::errorDialogChanged, this, &ScaleController::errorDialogChanged);
    connect(&m_connection, &ScaleConnection::errorDialogRequested, this, &ScaleController::errorDialogRequested);
}

ScaleController::~ScaleController() = default;

// Takes the controller as a parameter to fit PortLister, which lets it serve as the default
// lister.
QCoro::Task<QStringList> ScaleController::systemPorts(ScaleController& scale)
{
    return ScalePorts::systemPorts(scale.m_ports);
}

void ScaleController::onInit()
{
    initialize();
}

void ScaleController::onClose()
{
    // The returned task is dropped: nothing here waits for the disconnect to end.
    disconnectDeviceTask();
}

// ---------------------------------------------------------------- state

void ScaleController::selectDevice(int index)
{
    if (m_connection.isConnected())
        return;
    m_ports.select(index);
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
    // A rate outside baudRateChoices() is ignored without a message, which also covers a stray
    // value from storage.
    if (rate == m_settings.baudRate || !baudRateChoices().contains(rate))
        return;
    m_settings.baudRate = rate;
    emit settingsChanged();
}

void ScaleController::setAutoConnect(bool on)
{
    if (on == m_settings.autoConnect)
        return;
    m_settings.autoConnect = on;
    emit settingsChanged();
}

void ScaleController::setOutputsInKg(bool on)
{
    if (on == m_settings.outputsInKg)
        return;
    m_settings.outputsInKg = on;
    emit settingsChanged();
}

void ScaleController::setContinuousMode(bool on)
{
    if (on == m_settings.continuousMode)
        return;
    m_settings.continuousMode = on;
    emit settingsChanged();
}

void ScaleController::switchOutputsInKg(bool on)
{
    setOutputsInKg(on);
    // Saves even when the setter found nothing to change, and writes the other options along with
    // this one.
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

// ---------------------------------------------------------------- settings

void ScaleController::loadSavedSettingsOnly()
{
    const Preferences& prefs = Preferences::instance();
    setAutoConnect(prefs.getBool(autoConnectKey, false));
    // Without a stored rate the current one stays. The other options fall back to fixed values:
    // auto-connect off, kilograms on, continuous mode off.
    if (prefs.contains(baudRateKey))
        setBaudRate(int(prefs.getInt(baudRateKey, defaultBaudRate)));
    setOutputsInKg(prefs.getBool(outputsInKgKey, true));
    setContinuousMode(prefs.getBool(continuousModeKey, false));
    log(QStringLiteral("Loaded scale settings from storage"));
    log(QStringLiteral("Auto-connect: ") + scaleBool(m_settings.autoConnect) + QStringLiteral(", Baud: ") + QString::number(m_settings.baudRate)
            + QStringLiteral(", Unit: ") + (m_settings.outputsInKg ? QStringLiteral("KG") : QStringLiteral("Grams"))
            + QStringLiteral(", ContinuousMode: ") + scaleBool(m_settings.continuousMode),
        LogType::Debug);
}

// Contains no co_await, so the work is done when the call returns; it is a task because
// ScaleConnection awaits it as its save callback.
QCoro::Task<> ScaleController::saveSettingsTask()
{
    Preferences& prefs = Preferences::instance();
    bool ok = true;
    // With no device selected the stored port and product stay as they were, so changing an option
    // does not forget the device.
    if (const std::optional<ScaleDevice> selected = m_ports.selected()) {
        ok = prefs.setString(savedPortKey, selected->name) && prefs.setString(savedProductKey, selected->product);
    }
    // The chain stops at the first write that returns false; later keys are then not attempted,
    // while earlier ones were already set.
    ok = ok && prefs.setInt(baudRateKey, m_settings.baudRate) && prefs.setBool(autoConnectKey, m_settings.autoConnect)
        && prefs.setBool(outputsInKgKey, m_settings.outputsInKg) && prefs.setBool(continuousModeKey, m_settings.continuousMode);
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
    // The controller may have been destroyed during the scan, so self is checked before a member
    // is touched.
    if (!self)
        co_return;
    co_await m_connection.attemptAutoConnect();
}
