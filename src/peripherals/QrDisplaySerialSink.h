#pragma once

#include "CustomerDisplaySink.h"

#include <QStringList>

#include <functional>

// A small ESC/POS customer display on a serial port: each message opens the
// port, writes one whole screen and closes it again. Nothing is read back.
class QrDisplaySerialSink : public CustomerDisplaySink {
public:
    QrDisplaySerialSink(QString portName, int baudRate);

    // The serial ports the system lists, for choosing the display's port;
    // none, with the reason on the console, when they cannot be listed.
    static QStringList availablePorts();
    // The same over another listing, which throws std::exception when it
    // cannot list.
    static QStringList availablePorts(const std::function<QStringList()>& listPorts);
    static QByteArray bytesFor(const CustomerDisplayContent& message);

    // An empty port name writes nothing; port failures go to the console.
    QCoro::Task<> show(CustomerDisplayContent message) override;

    QString portName() const { return m_portName; }
    int baudRate() const { return m_baudRate; }

private:
    QString m_portName;
    int m_baudRate;
};
