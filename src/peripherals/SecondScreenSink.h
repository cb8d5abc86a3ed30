#pragma once

#include "CustomerDisplaySink.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <functional>

class DisplayScreens;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The customer's window on a second monitor: a second process of this
// program ("--customer-display") that the sink starts when there is
// something to show, feeds over a loopback WebSocket and ends. Numbers the
// customer types there come back through the phone callback.
class SecondScreenSink : public QObject, public CustomerDisplaySink {
    Q_OBJECT
public:
    using PhoneCallback = std::function<void(const QString& phone)>;

    // screens: the monitors to ask (the system's when null; not owned).
    explicit SecondScreenSink(
        PhoneCallback onPhone, QObject* parent = nullptr, const DisplayScreens* screens = nullptr);
    ~SecondScreenSink() override;

    // How long show() waits for a display it started to connect.
    static constexpr int connectWaitMs = 5000;

    static bool hasSecondDisplay();

    // Remembers the message and sends it to the display, starting one when
    // the message is not idle and a second monitor exists.
    QCoro::Task<> show(CustomerDisplayContent message) override;
    // Tells the display to end, then stops the process and the server.
    QCoro::Task<> dispose();

    // The program started as the display; this program by default.
    void setExecutable(const QString& path) { m_executable = path; }

    quint16 serverPort() const;
    bool displayRunning() const { return m_process != nullptr; }
    bool displayConnected() const { return !m_socket.isNull(); }

signals:
    void displayFinished(int exitCode, QProcess::ExitStatus status);

private:
    QCoro::Task<> ensureRunning();
    bool bindServer();
    void startDisplay();
    void forgetProcess(QProcess* process);
    void onRequestBytes(QTcpSocket* socket);
    void onNewConnection();
    void onFrame(const QString& text);

    PhoneCallback m_onPhone;
    const DisplayScreens* m_screens;
    QString m_executable;
    QTcpServer* m_listener = nullptr;
    QWebSocketServer* m_server = nullptr;
    QPointer<QWebSocket> m_socket;
    QProcess* m_process = nullptr;
    QByteArray m_token; // the running child's, until it has connected once
    CustomerDisplayContent m_last;
    quint64 m_shows = 0;
};
