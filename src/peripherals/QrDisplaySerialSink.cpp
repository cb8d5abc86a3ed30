/*
 * Turns a display message into the bytes of one screen and writes them to a serial port that is
 * open only for that message. bytesFor chooses the text or QR code by mode, and show() opens,
 * configures, writes, waits and closes in that order. Failures to open or configure are logged and
 * end the send, so the caller sees no error.
 */
#include "QrDisplaySerialSink.h"

#include "EscPosQrDisplay.h"

#include <QDebug>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <QCoro/QCoroIODevice>

#include <exception>
#include <memory>

namespace {
QStringList withAmount(const QString& amount, QStringList lines)
{
    // The amount goes on top, and an empty one leaves no blank line.
    if (!amount.isEmpty())
        lines.prepend(amount);
    return lines;
}

void logFailure(const QString& port, const QString& error)
{
    qWarning().noquote() << QStringLiteral("QR display: write to ") + port
            + QStringLiteral(" failed: ") + error;
}
} // namespace

QrDisplaySerialSink::QrDisplaySerialSink(QString portName, int baudRate)
    : m_portName(std::move(portName))
    , m_baudRate(baudRate)
{
}

QStringList QrDisplaySerialSink::availablePorts()
{
    return availablePorts([] {
        QStringList names;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names << info.portName();
        return names;
    });
}

QStringList QrDisplaySerialSink::availablePorts(const std::function<QStringList()>& listPorts)
{
    // Catches what the listing throws, so a failed listing looks to the caller like a machine
    // without ports.
    try {
        return listPorts();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("QR display: could not list serial ports: ")
                + QString::fromUtf8(e.what());
        return {};
    }
}

QByteArray QrDisplaySerialSink::bytesFor(const CustomerDisplayContent& m)
{
    switch (m.mode) {
    case CustomerDisplayMode::idle:
        return EscPosQrDisplay::text(m.businessName.isEmpty()
                ? QStringList { QStringLiteral("Welcome") }
                : QStringList { QStringLiteral("Welcome"), m.businessName });
    case CustomerDisplayMode::cart:
        return EscPosQrDisplay::text({ QStringLiteral("Total"), m.amountText });
    case CustomerDisplayMode::payment:
        // Without QR data, payment falls through to the text below.
        if (m.qrData && !m.qrData->isEmpty()) {
            try {
                // The encoder throws for a payload over its byte limit; catching that here keeps
                // the payment screen useful instead of failing the send.
                return EscPosQrDisplay::qr(
                    *m.qrData, withAmount(m.amountText, { QStringLiteral("Scan to pay") }));
            } catch (const std::invalid_argument&) {
                // Too long for the device: point the customer to the main screen.
            }
        }
        return EscPosQrDisplay::text(withAmount(
            m.amountText, { QStringLiteral("Scan the QR"), QStringLiteral("on the screen") }));
    case CustomerDisplayMode::paid:
        return EscPosQrDisplay::text({ QStringLiteral("Payment received"), QStringLiteral("Thank you") });
    case CustomerDisplayMode::thanks:
        return EscPosQrDisplay::text(m.orderNumber.isEmpty()
                ? QStringList { QStringLiteral("Thank you") }
                : QStringList { QStringLiteral("Thank you"), QStringLiteral("Order ") + m.orderNumber });
    }
    // A mode outside the cases gives no bytes, not even the command that clears the screen.
    return {};
}

QCoro::Task<> QrDisplaySerialSink::show(CustomerDisplayContent message)
{
    if (m_portName.isEmpty())
        co_return;
    // The settings are copied and the port belongs to the coroutine, so nothing after the await
    // below needs this object.
    const QString portName = m_portName;
    const int baudRate = m_baudRate;
    const QByteArray bytes = bytesFor(message);
    auto port = std::make_unique<QSerialPort>(portName);
    // QSerialPort opens exclusively.
    if (!port->open(QIODevice::ReadWrite)) {
        logFailure(portName, port->errorString());
        co_return;
    }
    // The chain stops at the first setting refused, so the error text belongs to that one.
    const bool configured = port->setBaudRate(baudRate) && port->setDataBits(QSerialPort::Data8)
        && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop)
        && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        // Logged before closing, because close() resets the error text.
        logFailure(portName, port->errorString());
        port->close();
        co_return;
    }
    // Not every adapter has the modem lines; a refusal here is no failure.
    port->setDataTerminalReady(false);
    port->setRequestToSend(false);
    // This only queues the bytes; they go out while the loop below waits.
    port->write(bytes);
    // Let the bytes leave before the port closes; at the line's pace, with
    // room to spare. The outcome is not examined.
    const int limitMs = 2000 + int(qint64(bytes.size()) * 10 * 1000 / qMax(baudRate, 1));
    // A byte takes ten bits on the line with its start and stop bits: 960 bytes at 9600 baud need
    // 1000 ms, so the limit is 3000 ms. It holds for each wait, not for the whole loop, which
    // repeats because one wait may cover only part of the bytes. A wait that runs out ends the
    // loop.
    while (port->bytesToWrite() > 0) {
        if (!co_await qCoro(port.get()).waitForBytesWritten(limitMs))
            break;
    }
    port->close();
}
