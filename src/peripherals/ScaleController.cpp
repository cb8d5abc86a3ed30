#include "ScaleController.h"

#include "Preferences.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSerialPort>

#include <cmath>

ScaleController::ScaleController(QObject* parent)
    : QObject(parent)
{
}

ScaleController::~ScaleController() = default;

void ScaleController::trackHelperProcess(QProcess* process)
{
    m_helpers.append(process);
}

void ScaleController::killPendingHelperProcesses()
{
    for (const QPointer<QProcess>& process : std::as_const(m_helpers)) {
        if (process && process->state() != QProcess::NotRunning)
            process->terminate();
    }
    m_helpers.clear();
}

bool ScaleController::connectDevice(const QString& portName, int baudRate)
{
    if (m_port)
        return true;
    auto* port = new QSerialPort(portName, this);
    port->setBaudRate(baudRate);
    if (!port->open(QIODevice::ReadWrite)) {
        qWarning().noquote() << QStringLiteral("Scale: cannot open ") + portName + QStringLiteral(": ")
                + port->errorString();
        delete port;
        return false;
    }
    m_port = port;
    m_buffer.clear();
    connect(port, &QSerialPort::readyRead, this, [this] {
        if (m_port)
            feed(m_port->readAll());
    });
    emit connectedChanged();
    return true;
}

void ScaleController::connectIfSaved()
{
    if (m_port)
        return;
    const QString saved = Preferences::instance().getString(savedPortKey);
    if (saved.isEmpty())
        return;
    if (!connectDevice(saved))
        qInfo().noquote() << QStringLiteral("Scale: saved port not available: ") + saved;
}

void ScaleController::disconnectDevice()
{
    if (!m_port)
        return;
    m_port->close();
    m_port->deleteLater();
    m_port = nullptr;
    m_buffer.clear();
    setWeightText(QStringLiteral("0"));
    emit connectedChanged();
}

void ScaleController::feed(const QByteArray& bytes)
{
    m_buffer += bytes;
    static const QRegularExpression weight(QStringLiteral(R"([\+\-]?(\d+\.?\d*)[\s]*[kKgG])"));
    qsizetype end = -1;
    while ((end = m_buffer.indexOf('\n')) >= 0 || (end = m_buffer.indexOf('\r')) >= 0) {
        const QString line = QString::fromLatin1(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
        const QRegularExpressionMatch match = weight.match(line);
        if (!match.hasMatch())
            continue;
        const double kilograms = match.captured(1).toDouble();
        if (kilograms < 0 || kilograms >= 1000)
            continue;
        setWeightText(QString::number(qint64(std::round(kilograms * 1000))));
    }
}

void ScaleController::setWeightText(const QString& text)
{
    if (text == m_weightText)
        return;
    m_weightText = text;
    emit weightTextChanged();
}
