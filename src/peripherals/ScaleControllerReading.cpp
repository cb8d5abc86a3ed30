// Reading the scale: the read and poll ticks, tare, and the frames that
// become its weight.
#include "ScaleController.h"

#include "Clock.h"
#include "ScaleFrameParser.h"
#include "ScaleSerialErrors.h"

#include <QDebug>
#include <QLocale>
#include <QSerialPort>

#include <cmath>

namespace {
using LogType = ScaleLogEntry::Type;

// 1.25 and 340.0: the shortest form that reads back, whole numbers with ".0".
QString scaleShortestNumber(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

const QList<QByteArray>& scalePollCommands()
{
    static const QList<QByteArray> commands { QByteArray("W\r\n"), QByteArray("P\r\n"), QByteArray("\x1bP\r\n"),
        QByteArray("S\r\n"), QByteArray("R\r\n"), QByteArray("D\r\n") };
    return commands;
}

const QList<QByteArray>& scaleTareCommands()
{
    static const QList<QByteArray> commands { QByteArray("Z\r\n"), QByteArray("T\r\n"), QByteArray("\x1bT\r\n"),
        QByteArray("TARE\r\n"), QByteArray("ZERO\r\n") };
    return commands;
}
}

void ScaleController::startWeightReading()
{
    log(QStringLiteral("Starting weight reading"));
    if (m_port)
        m_readTimer->start();
    m_pollStartMs = Clock::instance().monotonicMs();
    m_pollTimer->start();
}

void ScaleController::readTick()
{
    if (!m_port)
        return;
    const QSerialPort::SerialPortError error = m_port->error();
    if (error != QSerialPort::NoError) {
        const int code = ScaleSerialErrors::code(error);
        m_port->clearError();
        if (code != 0 && code != 995) {
            log(QStringLiteral("ReadFile failed (error ") + QString::number(code)
                    + QStringLiteral(") — port disconnected, scheduling reconnect"),
                LogType::Error);
            scheduleReconnectAfterDisconnect();
            return;
        }
    }
    const QByteArray bytes = m_port->read(readChunk);
    if (!bytes.isEmpty())
        feed(bytes);
}

void ScaleController::pollTick()
{
    if (!m_connected || m_continuousMode)
        return;
    // Periods that passed while the terminal was busy count as well.
    const qint64 tick = (Clock::instance().monotonicMs() - m_pollStartMs) / pollPeriodMs;
    writeBytes(scalePollCommands().at(int(tick % scalePollCommands().size())));
}

void ScaleController::writeBytes(const QByteArray& bytes)
{
    if (!m_port)
        return;
    // Like the scale's native write: the result is not looked at, and it gives up after 500 ms.
    m_port->write(bytes);
    m_port->waitForBytesWritten(500);
}

QCoro::Task<> ScaleController::sendTareCommandTask()
{
    if (!m_connected) {
        log(QStringLiteral("Cannot send tare: Not connected"), LogType::Error);
        co_return;
    }
    QPointer<ScaleController> self(this);
    for (const QByteArray& command : scaleTareCommands()) {
        writeBytes(command);
        QString shown = QString::fromLatin1(command);
        shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        log(QStringLiteral("Tare command sent: ") + shown, LogType::Success);
        co_await Clock::instance().sleep(100);
        if (!self)
            co_return;
    }
}


void ScaleController::feed(const QByteArray& bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() > 500) {
        log(QStringLiteral("Buffer overflow, clearing old data"), LogType::Debug);
        m_buffer = m_buffer.right(100);
    }
    const qsizetype lastEnd = qMax(m_buffer.lastIndexOf('\r'), m_buffer.lastIndexOf('\n'));
    if (lastEnd < 0 && m_buffer.size() <= 30)
        return; // a frame still arriving
    QByteArray text = m_buffer;
    QByteArray rest;
    if (lastEnd >= 0 && m_buffer.size() - lastEnd - 1 <= 30) {
        // An unfinished frame after the last line end waits for its end, so its
        // first digits are never read as a weight of their own.
        rest = m_buffer.mid(lastEnd + 1);
        text = m_buffer.left(lastEnd + 1);
    }
    m_buffer = rest;
    const ScaleFrameReading reading = ScaleFrameParser::read(QString::fromLatin1(text));
    if (reading.kind == ScaleFrameReading::Kind::Weight)
        updateWeightValue(reading.value);
    else if (reading.kind == ScaleFrameReading::Kind::Negative) {
        // The last positive weight no longer stands on the scale: never charge it.
        setWeights(QStringLiteral("0"), 0, QStringLiteral("0 g"));
        log(QStringLiteral("Negative weight ignored: ") + reading.frame.trimmed(), LogType::Debug);
    }
}

void ScaleController::updateWeightValue(double value)
{
    const double grams = m_outputsInKg ? value * 1000 : value;
    const double rounded = std::round(grams);
    const QString display = grams >= 1000 ? QString::number(rounded / 1000, 'f', 3) + QStringLiteral(" kg")
                                          : QString::number(qint64(rounded)) + QStringLiteral(" g");
    const QString text = QString::number(qint64(rounded));
    setWeights(text, grams, display);
    log(QStringLiteral("Weight received: ") + scaleShortestNumber(value) + QStringLiteral(" → ") + text + QStringLiteral(" g (")
            + display + QLatin1Char(')'),
        LogType::Success);
}
