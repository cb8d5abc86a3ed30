#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>

class QSerialPort;

// The weighing scale on a serial port. Screens that want a weight read
// isConnected and listen to weightText (whole grams). Discovery helper
// processes are tracked so they can be stopped when the program ends
// abruptly.
class ScaleController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString weightText READ weightText NOTIFY weightTextChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectedChanged)
public:
    static inline const QString savedPortKey = QStringLiteral("scale_device_name");
    static constexpr int defaultBaudRate = 9600;

    explicit ScaleController(QObject* parent = nullptr);
    ~ScaleController() override;

    // A discovery helper that has been started (not owned).
    void trackHelperProcess(QProcess* process);
    int pendingHelperCount() const { return int(m_helpers.size()); }

    // Sends a termination signal to every helper still running (errors per
    // process are ignored) and forgets them all.
    void killPendingHelperProcesses();

    // Whole grams of the last reading: "0.000" before any, "0" after a
    // disconnection.
    QString weightText() const { return m_weightText; }
    bool isConnected() const { return m_port != nullptr; }

    // Opens the port (a name, or a device path); false when it cannot.
    bool connectDevice(const QString& portName, int baudRate = defaultBaudRate);
    // Connects to the port saved in the preferences when not connected; a
    // saved port that cannot be opened is only logged.
    Q_INVOKABLE void connectIfSaved();
    Q_INVOKABLE void disconnectDevice();

    // One received chunk: complete lines are read for a weight. The scale
    // sends kilograms ("ST,GS,+0001.250kg").
    void feed(const QByteArray& bytes);

signals:
    void weightTextChanged();
    void connectedChanged();

private:
    void setWeightText(const QString& text);

    QList<QPointer<QProcess>> m_helpers;
    QSerialPort* m_port = nullptr;
    QByteArray m_buffer;
    QString m_weightText = QStringLiteral("0.000");
};
