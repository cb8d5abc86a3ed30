/*
 * Polls the scale and turns the bytes it sends into a current weight. Poll ticks write request
 * commands while read ticks collect whatever has arrived; feed() gathers the bytes into frames,
 * the parser picks a number, and setWeights() stores and announces it. The port and the connection
 * state are asked for through callbacks at the time of use, so a missing port makes a tick or
 * write do nothing. stop() halts only the timers and reset() clears only the buffer and weight, so
 * ending a session completely takes both.
 */
#include "ScaleReading.h"

#include "Clock.h"
#include "ScaleFrameParser.h"
#include "ScaleSerialErrors.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>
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
    // pollTick() picks from this list by position, so the order is the sending order. A letter
    // from A to F directly after \x1b would be read as part of the hex escape; P is not a hex
    // digit.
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

ScaleReading::ScaleReading(ScaleLog& log, const ScaleSettings& settings, std::function<QSerialPort*()> port,
    std::function<bool()> connected, QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_settings(settings)
    , m_port(std::move(port))
    , m_connected(std::move(connected))
    , m_readTimer(new ClockTimer(this))
    , m_pollTimer(new ClockTimer(this))
{
    // Only the periods are set here; the timers run from start() on.
    m_readTimer->setInterval(readPeriodMs);
    m_pollTimer->setInterval(pollPeriodMs);
    connect(m_readTimer, &ClockTimer::timeout, this, &ScaleReading::readTick);
    connect(m_pollTimer, &ClockTimer::timeout, this, &ScaleReading::pollTick);
}

void ScaleReading::start()
{
    m_log.add(QStringLiteral("Starting weight reading"));
    if (m_port())
        m_readTimer->start();
    // The base for choosing the poll command: starting again also restarts the turn through the
    // list.
    m_pollStartMs = Clock::instance().monotonicMs();
    m_pollTimer->start();
}

void ScaleReading::stop()
{
    m_readTimer->stop();
    m_pollTimer->stop();
}

void ScaleReading::reset()
{
    // Otherwise half a frame left from before would be joined to the next bytes and could form a
    // false number.
    m_buffer.clear();
    setWeights(QStringLiteral("0"), 0, QStringLiteral("0 g"));
}

void ScaleReading::setWeights(const QString& text, double grams, const QString& display)
{
    m_weightGrams = grams;
    m_displayWeight = display;
    // Compared before the old text is overwritten. weightChanged() goes out on every call, but
    // weightTextChanged() only when the text differs: 340.2 g followed by 340.4 g is "340" both
    // times. Both signals come after all three fields are set.
    const bool textChanged = text != m_weightText;
    m_weightText = text;
    emit weightChanged();
    if (textChanged)
        emit weightTextChanged();
}

void ScaleReading::readTick()
{
    QSerialPort* port = m_port();
    if (!port)
        return;
    const QSerialPort::SerialPortError error = port->error();
    if (error != QSerialPort::NoError) {
        const int code = ScaleSerialErrors::code(error);
        // Cleared so that the next tick does not report the same error again.
        port->clearError();
        // Codes 0 and 995 do not count as a lost port: the tick carries on and reads.
        if (code != 0 && code != 995) {
            m_log.add(QStringLiteral("ReadFile failed (error ") + QString::number(code)
                    + QStringLiteral(") — port disconnected, scheduling reconnect"),
                LogType::Error);
            // The tick ends right after the signal, so the pointer fetched above is not used once
            // a slot has reacted to the failure.
            emit portFailed();
            return;
        }
    }
    // Takes at most readChunk bytes; more than that waits in the port for the next tick.
    const QByteArray bytes = port->read(readChunk);
    if (!bytes.isEmpty())
        feed(bytes);
}

void ScaleReading::pollTick()
{
    if (!m_connected() || m_settings.continuousMode)
        return;
    // Periods that passed while the terminal was busy count as well.
    const qint64 tick = (Clock::instance().monotonicMs() - m_pollStartMs) / pollPeriodMs;
    // The six commands take turns by elapsed periods: tick 7 gives 7 % 6 = 1, the "P" command.
    // Missed periods therefore skip commands instead of delaying the turn.
    writeBytes(scalePollCommands().at(int(tick % scalePollCommands().size())));
}

void ScaleReading::writeBytes(const QByteArray& bytes)
{
    QSerialPort* port = m_port();
    if (!port)
        return;
    // Like the scale's native write: the result is not looked at, and it gives up after 500 ms.
    port->write(bytes);
    // Blocks the calling thread until bytes are written or the time is up, so a slow port holds up
    // the timers as well.
    port->waitForBytesWritten(500);
}

QCoro::Task<> ScaleReading::sendTare()
{
    if (!m_connected()) {
        m_log.add(QStringLiteral("Cannot send tare: Not connected"), LogType::Error);
        co_return;
    }
    QPointer<ScaleReading> self(this);
    // All five commands go out one after another with 100 ms between them, without waiting for a
    // reply. The list is static, so the loop's reference stays valid across the pauses.
    for (const QByteArray& command : scaleTareCommands()) {
        writeBytes(command);
        QString shown = QString::fromLatin1(command);
        shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        m_log.add(QStringLiteral("Tare command sent: ") + shown, LogType::Success);
        // The object may be destroyed during this pause, so self is checked before the loop goes
        // on to use members.
        co_await Clock::instance().sleep(100);
        if (!self)
            co_return;
    }
}


void ScaleReading::feed(const QByteArray& bytes)
{
    m_buffer += bytes;
    // Bounds the memory used by input that never forms a frame: at 501 bytes only the newest 100
    // are kept.
    if (m_buffer.size() > 500) {
        m_log.add(QStringLiteral("Buffer overflow, clearing old data"), LogType::Debug);
        m_buffer = m_buffer.right(100);
    }
    // Either character may end a frame; lastIndexOf gives -1 for one that is absent, so lastEnd is
    // negative only when both are.
    const qsizetype lastEnd = qMax(m_buffer.lastIndexOf('\r'), m_buffer.lastIndexOf('\n'));
    if (lastEnd < 0 && m_buffer.size() <= 30)
        return; // a frame still arriving
    // By default the whole buffer is read. This covers a scale that sends no line ends, once more
    // than 30 bytes have gathered, and a tail too long to be a frame still arriving.
    QByteArray text = m_buffer;
    QByteArray rest;
    // "1.250\r\n0.3" is split into "1.250\r\n", read now, and "0.3", kept for the next call.
    if (lastEnd >= 0 && m_buffer.size() - lastEnd - 1 <= 30) {
        // An unfinished frame after the last line end waits for its end, so its
        // first digits are never read as a weight of their own.
        rest = m_buffer.mid(lastEnd + 1);
        text = m_buffer.left(lastEnd + 1);
    }
    // The text being read leaves the buffer whatever the parser finds. If it holds no usable
    // number, the previous weight stays.
    m_buffer = rest;
    const ScaleFrameReading reading = ScaleFrameParser::read(QString::fromLatin1(text));
    if (reading.kind == ScaleFrameReading::Kind::Weight)
        updateWeightValue(reading.value);
    else if (reading.kind == ScaleFrameReading::Kind::Negative) {
        // The last positive weight no longer stands on the scale: never charge it.
        setWeights(QStringLiteral("0"), 0, QStringLiteral("0 g"));
        m_log.add(QStringLiteral("Negative weight ignored: ") + reading.frame.trimmed(), LogType::Debug);
    }
}

void ScaleReading::updateWeightValue(double value)
{
    // The parser's value has no unit; this setting alone decides it, even if the frame says "kg"
    // or "g". With kilograms, 1.25 becomes 1250.
    const double grams = m_settings.outputsInKg ? value * 1000 : value;
    const double rounded = std::round(grams);
    // 1250 g is shown as "1.250 kg" and 340.2 g as "340 g".
    const QString display = grams >= 1000 ? QString::number(rounded / 1000, 'f', 3) + QStringLiteral(" kg")
                                          : QString::number(qint64(rounded)) + QStringLiteral(" g");
    const QString text = QString::number(qint64(rounded));
    // The text is in whole grams while the number keeps its fraction: 340.4 is stored beside
    // "340".
    setWeights(text, grams, display);
    m_log.add(QStringLiteral("Weight received: ") + scaleShortestNumber(value) + QStringLiteral(" → ") + text + QStringLiteral(" g (")
            + display + QLatin1Char(')'),
        LogType::Success);
}
