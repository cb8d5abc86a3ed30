#pragma once

#include "ScaleLog.h"
#include "ScalePorts.h"
#include "ScaleReading.h"
#include "ScaleSettings.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QSerialPort;

// The scale's connection on the picked port (8N1, exclusive): connecting
// and disconnecting, the auto-connect to the saved port, one reconnect after
// a lost port, and the error dialog a failed connect raises.
class ScaleConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 reconnectDelayMs = 3000;
    static inline const QString connectFailureText = QStringLiteral(
        "Unable to connect to the scale.\nPossible reasons:\n- Scale is not powered on\n"
        "- Incorrect device selected\n- Communication settings mismatch\n"
        "- Device is being used by another application\n"
        "- Permission issues (try running as administrator on Windows)\n        ");

    // saveSettings stores the options once a connection stands.
    ScaleConnection(ScaleLog& log, ScalePorts& ports, ScaleReading& reading, const ScaleSettings& settings,
        std::function<QCoro::Task<>()> saveSettings, QObject* parent = nullptr);
    ~ScaleConnection() override;

    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    QSerialPort* port() const { return m_port; }
    QString errorDialogMessage() const { return m_dialogMessage; }
    void dismissErrorDialog();

    QCoro::Task<> attemptAutoConnect();
    QCoro::Task<> connectDevice();
    QCoro::Task<> disconnectDevice();
    QCoro::Task<> connectIfSaved();
    // After a lost port: disconnect, then one reconnect when auto-connect is on.
    void scheduleReconnectAfterDisconnect();

signals:
    void connectedChanged();
    void errorDialogChanged();
    // A "Connection Error" dialog over the current screen.
    void errorDialogRequested(const QString& message);

private:
    QCoro::Task<bool> openPort();
    void closePort();
    QCoro::Task<> reconnectAfterDisconnect();
    void showErrorDialog(const QString& message);
    void setConnected(bool connected);

    ScaleLog& m_log;
    ScalePorts& m_ports;
    ScaleReading& m_reading;
    const ScaleSettings& m_settings;
    std::function<QCoro::Task<>()> m_saveSettings;
    QSerialPort* m_port = nullptr;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_autoConnecting = false;
    QString m_dialogMessage;
};
