#pragma once

#include "PrinterConnector.h"
#include "ThermalPrinter.h"

#include <QObject>

#include <functional>

// A broadcast stream of found printers: whoever is connected hears each
// record as it is found. An adapter's stream stays open across discoveries;
// a finite one ends with finished().
class PrinterDiscoveryStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const ThermalPrinter& printer) { emit printerFound(printer); }
    void addError(const QString& error) { emit failed(error); }
    void close() { emit finished(); }

    // Adds a record for each device the scan finds, and the scan's errors.
    void follow(DeviceScan* scan, std::function<ThermalPrinter(const FoundDevice&)> makeRecord)
    {
        connect(scan, &DeviceScan::found, this,
            [this, makeRecord](const FoundDevice& device) { add(makeRecord(device)); });
        connect(scan, &DeviceScan::failed, this, &PrinterDiscoveryStream::addError);
    }

signals:
    void printerFound(const ThermalPrinter& printer);
    void failed(const QString& error);
    void finished();
};
