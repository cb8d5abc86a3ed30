/*
 * Presents the scale to QML and C++ as one object and hands most calls to the part that does the
 * work. The options live here in m_settings, which the reading and the connection share by
 * reference, so a setter's change is visible to them at once. Results travel back as signals: the
 * parts notify the controller, which re-emits under its own name and so refreshes the bound
 * properties. Long operations are coroutines; C++ can await the task versions, while QML starts
 * them through void wrappers and learns the outcome from the signals.
 */
#pragma once

#include "ScaleConnection.h"
#include "ScaleLog.h"
#include "ScalePorts.h"
#include "ScaleReading.h"
#include "ScaleSettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The weighing scale as screens see it: the port list (ScalePorts), the
// connection (ScaleConnection) and the reading of its weight (ScaleReading),
// sharing one log and the stored options, which this controller keeps.
// Screens that want a weight read isConnected and listen to weightText
// (whole grams). Time goes through the process Clock.
class ScaleController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registered scale")
    Q_PROPERTY(QString weightText READ weightText NOTIFY weightTextChanged)
    Q_PROPERTY(double weightGrams READ weightGrams NOTIFY weightChanged)
    Q_PROPERTY(QString displayWeight READ displayWeight NOTIFY weightChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(QVariantList availableDevices READ availableDevicesList NOTIFY devicesChanged)
    Q_PROPERTY(int selectedDeviceIndex READ selectedDeviceIndex NOTIFY devicesChanged)
    Q_PROPERTY(bool hasSelectedDevice READ hasSelectedDevice NOTIFY devicesChanged)
    Q_PROPERTY(QVariantList baudRates READ baudRatesList CONSTANT)
    Q_PROPERTY(int baudRate READ baudRate WRITE setBaudRate NOTIFY settingsChanged)
    Q_PROPERTY(int baudRateIndex READ baudRateIndex NOTIFY settingsChanged)
    Q_PROPERTY(bool autoConnect READ autoConnect WRITE setAutoConnect NOTIFY settingsChanged)
    Q_PROPERTY(bool outputsInKg READ outputsInKg WRITE setOutputsInKg NOTIFY settingsChanged)
    Q_PROPERTY(bool continuousMode READ continuousMode WRITE setContinuousMode NOTIFY settingsChanged)
    // Newest first: id, message, time, type.
    Q_PROPERTY(QVariantList logs READ logsList NOTIFY logsChanged)
    Q_PROPERTY(QString errorDialogMessage READ errorDialogMessage NOTIFY errorDialogChanged)
public:
    // These are references, not copies, so the keys have a single definition in ScaleSettings, and
    // code that knows only the controller can still use them.
    static inline const QString& savedPortKey = ScaleSettings::savedPortKey;
    static inline const QString& savedProductKey = ScaleSettings::savedProductKey;
    static inline const QString& baudRateKey = ScaleSettings::baudRateKey;
    static inline const QString& autoConnectKey = ScaleSettings::autoConnectKey;
    static inline const QString& outputsInKgKey = ScaleSettings::outputsInKgKey;
    static inline const QString& continuousModeKey = ScaleSettings::continuousModeKey;
    static constexpr int defaultBaudRate = ScaleSettings::defaultBaudRate;
    static constexpr qint64 readPeriodMs = ScaleReading::readPeriodMs;
    static constexpr qint64 pollPeriodMs = ScaleReading::pollPeriodMs;
    // Taken from ScaleConnection, where it is 3000, so a lost port is retried after three seconds.
    static constexpr qint64 reconnectDelayMs = ScaleConnection::reconnectDelayMs;
    static constexpr qint64 helperLimitMs = ScalePorts::helperLimitMs;
    static constexpr int maxLogLines = ScaleLog::maxLines;
    static constexpr int readChunk = ScaleReading::readChunk;
    static inline const QString& connectFailureText = ScaleConnection::connectFailureText;

    // The names of the serial ports present; empty when none was found.
    using PortLister = std::function<QCoro::Task<QStringList>(ScaleController&)>;

    explicit ScaleController(QObject* parent = nullptr);
    ~ScaleController() override;

    // Tests fill the port list; the default asks the system.
    void setPortLister(PortLister lister) { m_lister = std::move(lister); }
    // Static with the controller passed in, so its address fits PortLister directly.
    static QCoro::Task<QStringList> systemPorts(ScaleController& scale);

    // Direct access to the parts. The controller owns them as plain members, so the references are
    // valid only as long as it lives.
    ScalePorts& ports() { return m_ports; }
    ScaleConnection& connection() { return m_connection; }
    ScaleReading& reading() { return m_reading; }

    // Registry hooks.
    void onInit();
    void onClose();

    QString weightText() const { return m_reading.weightText(); }
    double weightGrams() const { return m_reading.weightGrams(); }
    QString displayWeight() const { return m_reading.displayWeight(); }
    bool isConnected() const { return m_connection.isConnected(); }
    // For C++ callers: no property or change signal carries this state to QML.
    bool isConnecting() const { return m_connection.isConnecting(); }
    const QList<ScaleDevice>& devices() const { return m_ports.devices(); }
    QVariantList availableDevicesList() const { return m_ports.devicesList(); }
    std::optional<ScaleDevice> selectedDevice() const { return m_ports.selected(); }
    int selectedDeviceIndex() const { return m_ports.selectedIndex(); }
    // Shares devicesChanged with the list and the index, so a binding sees all three refreshed
    // together.
    bool hasSelectedDevice() const { return m_ports.selected().has_value(); }
    // Another device only while none is connected.
    Q_INVOKABLE void selectDevice(int index);
    // The list of accepted rates: setBaudRate refuses a rate outside it, and baudRateIndex counts
    // positions in it.
    static QList<int> baudRateChoices() { return ScaleSettings::baudRateChoices(); }
    QVariantList baudRatesList() const;
    int baudRate() const { return m_settings.baudRate; }
    // Zero-based position in baudRateChoices(), so the second choice gives 1. QList::indexOf
    // returns -1 for a rate that is not listed.
    int baudRateIndex() const { return int(baudRateChoices().indexOf(m_settings.baudRate)); }
    // Changes the option in memory and emits settingsChanged only on a real change; nothing is
    // stored until saveSettingsTask runs. The other option setters work the same way.
    void setBaudRate(int rate);
    bool autoConnect() const { return m_settings.autoConnect; }
    void setAutoConnect(bool on);
    bool outputsInKg() const { return m_settings.outputsInKg; }
    void setOutputsInKg(bool on);
    bool continuousMode() const { return m_settings.continuousMode; }
    void setContinuousMode(bool on);
    // The page's switches: set the option and store every setting.
    Q_INVOKABLE void switchOutputsInKg(bool on);
    Q_INVOKABLE void switchAutoConnect(bool on);
    Q_INVOKABLE void switchContinuousMode(bool on);
    const QList<ScaleLogEntry>& logEntries() const { return m_log.entries(); }
    QVariantList logsList() const { return m_log.list(); }
    QString errorDialogMessage() const { return m_connection.errorDialogMessage(); }
    Q_INVOKABLE void dismissErrorDialog() { m_connection.dismissErrorDialog(); }

    // Loads the options, lists the ports and tries the saved device. It can be awaited, whereas
    // onInit starts it and returns.
    QCoro::Task<> initialize();
    QCoro::Task<> refreshDevicesTask() { return m_ports.refresh(); }
    QCoro::Task<> connectDeviceTask() { return m_connection.connectDevice(); }
    QCoro::Task<> disconnectDeviceTask() { return m_connection.disconnectDevice(); }
    QCoro::Task<> connectIfSavedTask() { return m_connection.connectIfSaved(); }
    QCoro::Task<> sendTareCommandTask() { return m_reading.sendTare(); }
    // Writes all options, and the selected device if there is one. The outcome is reported in the
    // log, not to the caller.
    QCoro::Task<> saveSettingsTask();
    // This wrapper and those below drop the task. A QCoro coroutine starts at once and runs on
    // without its Task object, so the call returns at the first suspension and the result shows up
    // through signals.
    Q_INVOKABLE void refreshDevices() { refreshDevicesTask(); }
    Q_INVOKABLE void connectDevice() { connectDeviceTask(); }
    Q_INVOKABLE void disconnectDevice() { disconnectDeviceTask(); }
    Q_INVOKABLE void connectIfSaved() { connectIfSavedTask(); }
    Q_INVOKABLE void sendTareCommand() { sendTareCommandTask(); }
    Q_INVOKABLE void saveSettings() { saveSettingsTask(); }

    // Without a type the entry is logged as Info.
    void log(const QString& message, ScaleLogEntry::Type type = ScaleLogEntry::Type::Info) { m_log.add(message, type); }
    Q_INVOKABLE void clearLogs() { m_log.clear(); }

    // Runs a helper and yields its output. The port list keeps track of it, so
    // killPendingHelperProcesses can end it early.
    QCoro::Task<QString> runTrackedProcess(const QString& program, const QStringList& arguments)
    {
        return m_ports.runTrackedProcess(program, arguments);
    }
    // Adds a process that was started elsewhere, so that it is counted and killed along with the
    // port list's own helpers.
    void trackHelperProcess(QProcess* process) { m_ports.trackHelperProcess(process); }
    int pendingHelperCount() const { return m_ports.pendingHelperCount(); }
    void killPendingHelperProcesses() { m_ports.killPendingHelperProcesses(); }

    // Hands raw bytes to the reading without a port being involved.
    void feed(const QByteArray& bytes) { m_reading.feed(bytes); }

signals:
    // Separate from weightChanged: this one serves weightText alone, while weightChanged serves
    // both weightGrams and displayWeight.
    void weightTextChanged();
    void weightChanged();
    void connectedChanged();
    void devicesChanged();
    // One signal for all options: baudRate, baudRateIndex, autoConnect, outputsInKg and
    // continuousMode are all re-read when one of them changes.
    void settingsChanged();
    void logsChanged();
    void errorDialogChanged();
    // A "Connection Error" dialog over the current screen.
    void errorDialogRequested(const QString& message);

private:
    // Fills m_settings through the setters, so bound properties are notified; it opens no port.
    void loadSavedSettingsOnly();

    // Read anew on each port scan, so replacing it affects the next scan. An empty function yields
    // an empty list.
    PortLister m_lister;
    // The declaration order from here on matters: members are built top to bottom and destroyed
    // bottom to top. Settings and log come before the parts that hold references to them, and the
    // connection comes last because it also refers to the ports and the reading.
    ScaleSettings m_settings;
    ScaleLog m_log;
    ScalePorts m_ports;
    ScaleReading m_reading;
    ScaleConnection m_connection;
};
