#include "MqttBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
}

MqttBroker::MqttBroker() = default;

MqttBroker::~MqttBroker()
{
    stop();
}

QString MqttBroker::program()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    return found;
}

bool MqttBroker::start()
{
    if (isRunning())
        return true;
    const QString exe = program();
    if (exe.isEmpty()) {
        m_error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    if (!m_port)
        m_port = freePort();
    const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n"
                              "log_dest stdout\n")
                   .arg(m_port)
                   .toUtf8());
    file.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(exe, { QStringLiteral("-c"), config });
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        return false;
    }
    // Ready once the port accepts a connection.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(500))
            return true;
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(100);
    }
    m_error = QStringLiteral("mosquitto did not listen: ")
        + QString::fromLocal8Bit(m_process->readAll());
    stop();
    return false;
}

void MqttBroker::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool MqttBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}
