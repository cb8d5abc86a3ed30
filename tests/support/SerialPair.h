#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class QSerialPort;

// A socat pseudo-terminal pair standing in for a serial cable: the terminal
// opens scaleEnd() (or any device end) like a port, the test plays the
// device on the other end: it sends frames and sees every byte written to it.
// stop() takes the cable away (the terminal's port fails), start() puts it
// back under the same names.
class SerialPair : public QObject {
    Q_OBJECT
public:
    explicit SerialPair(QObject* parent = nullptr);
    ~SerialPair() override;

    static bool available(); // socat is installed
    // Starts socat and waits until both ends exist and the far end is open.
    bool start();
    void stop();

    QString scaleEnd() const { return m_dir.filePath(QStringLiteral("scale")); }
    QString simulatorEnd() const { return m_dir.filePath(QStringLiteral("simulator")); }

    bool send(const QByteArray& bytes);
    // Every byte the terminal wrote since the last clearReceived().
    QByteArray received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

signals:
    void bytesReceived();

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    QSerialPort* m_far = nullptr;
    QByteArray m_received;
};
