#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QVariantList>

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class ClockTimer;
class QSerialPort;

// One serial port the scale may be on.
struct ScaleDevice {
    QString name;
    QString product = QStringLiteral("COM Port");
    QString port; // what is opened; equal to name
    QString text() const { return name + QStringLiteral(" (") + product + QLatin1Char(')'); }
};

// One line of the scale's activity log.
struct ScaleLogEntry {
    enum class Type { Info, Success, Error, Debug };
    QString message;
    QDateTime timestamp;
    Type type = Type::Info;
    // Counts up from the first line: names the line in the shown list.
    qint64 serial = 0;
    static QString typeName(Type type);
    QString typeText() const { return QStringLiteral("LogType.") + typeName(type); }
};

// The weighing scale on a serial port: port scan, connection (8N1,
// exclusive), a read every 100 ms, a weight poll every 500 ms unless the
// scale sends by itself, tare, one reconnect after a lost port and a log of
// at most 50 lines. Screens that want a weight read isConnected and listen to
// weightText (whole grams). Time goes through the process Clock.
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
    static inline const QString savedPortKey = QStringLiteral("scale_device_name");
    static inline const QString savedProductKey = QStringLiteral("scale_device_product");
    static inline const QString baudRateKey = QStringLiteral("scale_baud_rate");
    static inline const QString autoConnectKey = QStringLiteral("scale_auto_connect");
    static inline const QString outputsInKgKey = QStringLiteral("scale_outputs_in_kg");
    static inline const QString continuousModeKey = QStringLiteral("scale_continuous_mode");
    static constexpr int defaultBaudRate = 9600;
    static constexpr qint64 readPeriodMs = 100;
    static constexpr qint64 pollPeriodMs = 500;
    static constexpr qint64 reconnectDelayMs = 3000;
    static constexpr qint64 helperLimitMs = 5000;
    static constexpr int maxLogLines = 50;
    static constexpr int readChunk = 256;
    static inline const QString connectFailureText = QStringLiteral(
        "Unable to connect to the scale.\nPossible reasons:\n- Scale is not powered on\n"
        "- Incorrect device selected\n- Communication settings mismatch\n"
        "- Device is being used by another application\n"
        "- Permission issues (try running as administrator on Windows)\n        ");

    // The names of the serial ports present; empty when none was found.
    using PortLister = std::function<QCoro::Task<QStringList>(ScaleController&)>;

    explicit ScaleController(QObject* parent = nullptr);
    ~ScaleController() override;

    // Tests fill the port list; the default asks the system.
    void setPortLister(PortLister lister) { m_lister = std::move(lister); }
    static QCoro::Task<QStringList> systemPorts(ScaleController& scale);

    // Registry hooks.
    void onInit();
    void onClose();

    QString weightText() const { return m_weightText; }
    double weightGrams() const { return m_weightGrams; }
    QString displayWeight() const { return m_displayWeight; }
    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    const QList<ScaleDevice>& devices() const { return m_devices; }
    QVariantList availableDevicesList() const;
    std::optional<ScaleDevice> selectedDevice() const { return m_selected; }
    int selectedDeviceIndex() const { return m_selectedIndex; }
    bool hasSelectedDevice() const { return m_selected.has_value(); }
    Q_INVOKABLE void selectDevice(int index);
    static QList<int> baudRateChoices() { return { 9600, 2400, 4800, 19200, 1200, 38400, 57600 }; }
    QVariantList baudRatesList() const;
    int baudRate() const { return m_baudRate; }
    int baudRateIndex() const { return int(baudRateChoices().indexOf(m_baudRate)); }
    void setBaudRate(int rate);
    bool autoConnect() const { return m_autoConnect; }
    void setAutoConnect(bool on);
    bool outputsInKg() const { return m_outputsInKg; }
    void setOutputsInKg(bool on);
    bool continuousMode() const { return m_continuousMode; }
    void setContinuousMode(bool on);
    // The page's switches: set the option and store every setting.
    Q_INVOKABLE void switchOutputsInKg(bool on);
    Q_INVOKABLE void switchAutoConnect(bool on);
    Q_INVOKABLE void switchContinuousMode(bool on);
    const QList<ScaleLogEntry>& logEntries() const { return m_logs; }
    QVariantList logsList() const;
    QString errorDialogMessage() const { return m_dialogMessage; }
    Q_INVOKABLE void dismissErrorDialog();

    QCoro::Task<> initialize();
    QCoro::Task<> refreshDevicesTask();
    QCoro::Task<> connectDeviceTask();
    QCoro::Task<> disconnectDeviceTask();
    QCoro::Task<> connectIfSavedTask();
    QCoro::Task<> sendTareCommandTask();
    QCoro::Task<> saveSettingsTask();
    Q_INVOKABLE void refreshDevices() { refreshDevicesTask(); }
    Q_INVOKABLE void connectDevice() { connectDeviceTask(); }
    Q_INVOKABLE void disconnectDevice() { disconnectDeviceTask(); }
    Q_INVOKABLE void connectIfSaved() { connectIfSavedTask(); }
    Q_INVOKABLE void sendTareCommand() { sendTareCommandTask(); }
    Q_INVOKABLE void saveSettings() { saveSettingsTask(); }

    void log(const QString& message, ScaleLogEntry::Type type = ScaleLogEntry::Type::Info);
    Q_INVOKABLE void clearLogs();

    // One helper process's standard output: empty when it fails or runs past
    // helperLimitMs (then it is killed). Tracked while it runs.
    QCoro::Task<QString> runTrackedProcess(const QString& program, const QStringList& arguments);
    void trackHelperProcess(QProcess* process);
    int pendingHelperCount() const { return int(m_helpers.size()); }
    // Kills every helper still running (errors per process are ignored) and forgets them all.
    void killPendingHelperProcesses();

    // Received bytes, one character per byte; a weight is read once a line
    // end came or more than 30 characters wait.
    void feed(const QByteArray& bytes);

signals:
    void weightTextChanged();
    void weightChanged();
    void connectedChanged();
    void devicesChanged();
    void settingsChanged();
    void logsChanged();
    void errorDialogChanged();
    // A "Connection Error" dialog over the current screen.
    void errorDialogRequested(const QString& message);

private:
    QCoro::Task<QStringList> allPortsTask();
    QCoro::Task<> attemptAutoConnect();
    QCoro::Task<bool> openPort();
    void loadSavedSettingsOnly();
    void startWeightReading();
    void readTick();
    void pollTick();
    void writeBytes(const QByteArray& bytes);
    void scheduleReconnectAfterDisconnect();
    QCoro::Task<> reconnectAfterDisconnect();
    void showErrorDialog(const QString& message);
    void updateWeightValue(double value);
    void setWeights(const QString& text, double grams, const QString& display);
    void closePort();
    void setConnected(bool connected);

    PortLister m_lister;
    QList<QPointer<QProcess>> m_helpers;
    QSerialPort* m_port = nullptr;
    ClockTimer* m_readTimer = nullptr;
    ClockTimer* m_pollTimer = nullptr;
    qint64 m_pollStartMs = 0;
    QByteArray m_buffer;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_autoConnecting = false;
    QString m_weightText = QStringLiteral("0.000");
    double m_weightGrams = 0;
    QString m_displayWeight = QStringLiteral("0 g");
    QList<ScaleDevice> m_devices;
    std::optional<ScaleDevice> m_selected;
    int m_selectedIndex = -1;
    int m_baudRate = defaultBaudRate;
    bool m_autoConnect = false;
    bool m_outputsInKg = true;
    bool m_continuousMode = false;
    QList<ScaleLogEntry> m_logs;
    qint64 m_logSerial = 0;
    QString m_dialogMessage;
};
