#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real mosquitto broker on 127.0.0.1 at a free port, with a generated
// config (anonymous clients allowed). Stopped in the destructor; stop() and
// start() again keep the same port, so a client can lose and regain it.
class MqttBroker {
public:
    MqttBroker();
    ~MqttBroker();

    // Starts the broker and waits until it accepts connections.
    bool start();
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }

    // The mosquitto program, empty when not installed.
    static QString program();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
