#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real mosquitto broker on 127.0.0.1 at a free port, with a generated
// config (anonymous clients allowed unless a password is required; a TLS
// listener with an openssl-made CA on request). Stopped in the destructor;
// stop() and start() again keep the same ports, so a client can lose and
// regain it.
class MqttBroker {
public:
    MqttBroker();
    ~MqttBroker();

    // Before start(): only this user, through a password file.
    void requirePassword(const QString& user, const QString& password);
    // Before start(): a second listener speaking TLS with a certificate for
    // 127.0.0.1 and localhost, signed by a CA made here. False when openssl fails.
    bool enableTls();
    quint16 tlsPort() const { return m_tlsPort; }
    QString caFile() const;

    // Before the first start(): listen on this port instead of a free one
    // (a broker brought back where its clients were told to look).
    void setPort(quint16 port)
    {
        m_port = port;
        m_portsKept = true;
    }
    // Starts the broker and waits until it says it runs: a port taken by
    // someone else between the choice and the bind is chosen again, so no
    // test ever talks to another test's broker. The broker ends with the
    // process that started it, however that one ends.
    bool start();
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    // What mosquitto itself printed so far, for a test's failure report.
    QString output() const;

    // The mosquitto program, empty when not installed.
    static QString program();

private:
    enum class Launch { Running, PortTaken, Failed };
    Launch launch();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    bool m_portsKept = false; // once it ran (or was told a port), it comes back on the same ones
    mutable QByteArray m_output;
    QString m_passwordFile;
    QString m_error;
};
