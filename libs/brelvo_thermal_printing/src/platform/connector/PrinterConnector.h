#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

// One device the connector found while scanning.
struct FoundDevice {
    QString name;
    QString address;
};

// A running scan: devices as they are found, then finished() or failed().
// Deleting it cancels the scan.
class DeviceScan : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void found(const FoundDevice& device);
    void failed(const QString& error);
    void finished();
};

// The open connection of one job. Only that job sends over it; destroying
// it closes the connection.
class PrinterLink {
public:
    virtual ~PrinterLink() = default;
    // Writes every byte; true only when the printer took them all. A
    // network link half-closes after the last byte and answers true once
    // the printer closes its end; a reset or a stall answers false.
    virtual QCoro::Task<bool> send(QByteArray bytes) = 0;
    // Stops a send in progress: it answers false soon after and no
    // further byte goes out.
    virtual void cancel() { }
};

// Reaches raw TCP and USB printers and scans for them and for Bluetooth
// devices. Every open gives the caller a connection of its own, so
// overlapping jobs never share or close one another's connection.
class PrinterConnector {
public:
    virtual ~PrinterConnector() = default;

    virtual std::unique_ptr<DeviceScan> scanNetwork() = 0;
    virtual std::unique_ptr<DeviceScan> scanUsb() = 0;
    virtual std::unique_ptr<DeviceScan> scanBluetooth() = 0;

    // Nothing when no connection is open within timeoutMs on the clock, or
    // the peer refused; never throws.
    virtual QCoro::Task<std::unique_ptr<PrinterLink>> openNetwork(
        QString host, quint16 port, qint64 timeoutMs)
        = 0;
    // Nothing when no USB printer of that name can be opened.
    virtual QCoro::Task<std::unique_ptr<PrinterLink>> openUsb(QString deviceName) = 0;
};
