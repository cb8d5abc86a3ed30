#pragma once

#include "BasePrinterAdapter.h"
#include "PrinterConnector.h"

#include <QHash>

#include <memory>

// USB printers, addressed by name (advName, else deviceName). Every job
// opens the printer, sends once and releases it.
class UsbPrinterAdapter : public BasePrinterAdapter {
public:
    static constexpr qint64 connectTimeoutMs = 10000;
    static constexpr qint64 sendTimeoutMs = 20000;

    explicit UsbPrinterAdapter(PrinterConnector& connector);
    ~UsbPrinterAdapter() override;

    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

private:
    struct Opened {
        PrintResult result;
        std::unique_ptr<PrinterLink> link;
    };
    QCoro::Task<Opened> open(ThermalPrinter printer);

    PrinterConnector& m_connector;
    QHash<QString, ThermalPrinter> m_connected;
    std::unique_ptr<DeviceScan> m_scan;
    PrinterDiscoveryStream m_output;
};
