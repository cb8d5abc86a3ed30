#include "ScaleController.h"

#include "Clock.h"
#include "Preferences.h"

#include <QDebug>
#include <QVariantMap>

namespace {
using LogType = ScaleLogEntry::Type;

QString scaleBool(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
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
        list << QVariantMap { { QStringLiteral("id"), e.serial }, { QStringLiteral("message"), e.message },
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
    m_logs.prepend({ message, Clock::instance().now(), type, ++m_logSerial });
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
