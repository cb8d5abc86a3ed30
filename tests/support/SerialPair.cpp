#include "SerialPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QStandardPaths>

SerialPair::SerialPair(QObject* parent)
    : QObject(parent)
{
}

SerialPair::~SerialPair()
{
    stop();
}

bool SerialPair::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

bool SerialPair::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (program.isEmpty() || !m_dir.isValid())
        return false;
    m_socat.start(program,
        { QStringLiteral("pty,raw,echo=0,link=") + scaleEnd(), QStringLiteral("pty,raw,echo=0,link=") + simulatorEnd() });
    if (!m_socat.waitForStarted())
        return false;
    // socat makes the links a moment after it starts.
    const QDeadlineTimer limit(10000);
    while (!(QFile::exists(scaleEnd()) && QFile::exists(simulatorEnd()))) {
        if (limit.hasExpired() || m_socat.state() == QProcess::NotRunning)
            return false;
        m_socat.waitForFinished(20);
        QCoreApplication::processEvents();
    }
    m_far = new QSerialPort(this);
    m_far->setPortName(simulatorEnd());
    if (!m_far->open(QIODevice::ReadWrite)) {
        delete m_far;
        m_far = nullptr;
        return false;
    }
    connect(m_far, &QSerialPort::readyRead, this, [this] {
        m_received += m_far->readAll();
        emit bytesReceived();
    });
    return true;
}

void SerialPair::stop()
{
    if (m_far) {
        m_far->close();
        delete m_far;
        m_far = nullptr;
    }
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        m_socat.waitForFinished(5000);
    }
}

bool SerialPair::send(const QByteArray& bytes)
{
    if (!m_far)
        return false;
    const bool written = m_far->write(bytes) == bytes.size();
    return written && m_far->waitForBytesWritten(1000);
}
