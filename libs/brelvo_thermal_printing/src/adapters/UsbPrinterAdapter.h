#pragma once

#include "ConnectorAdapterBase.h"

// USB printers, addressed by name (advName, else deviceName). Every job
// opens the printer, sends once and releases it.
class UsbPrinterAdapter : public ConnectorAdapterBase {
public:
    static constexpr qint64 connectTimeoutMs = 10000;
    static constexpr qint64 sendTimeoutMs = 20000;

    explicit UsbPrinterAdapter(PrinterConnector& connector);
    ~UsbPrinterAdapter() override;

    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;

private:
    QCoro::Task<Opened> open(ThermalPrinter printer);
};
