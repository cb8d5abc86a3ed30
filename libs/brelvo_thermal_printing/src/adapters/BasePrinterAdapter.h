#pragma once

#include "PrintResults.h"
#include "PrinterDiscoveryStream.h"
#include "ThermalPrinter.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

// The contract of every connection adapter. No operation throws: every
// failure comes back as a PrintResult with success false and a message.
class BasePrinterAdapter {
public:
    virtual ~BasePrinterAdapter() = default;

    virtual PrinterDiscoveryStream* discover(bool isBle = false) = 0;
    virtual QCoro::Task<> stopDiscovery() = 0;
    virtual QCoro::Task<PrintResult> connect(ThermalPrinter printer) = 0;
    virtual QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) = 0;
    virtual QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) = 0;
    virtual QCoro::Task<bool> isConnected(ThermalPrinter printer) = 0;
    // A connect or print waits on its printer; the adapter outlives it.
    virtual bool hasJobRunning() const { return false; }
};
