#pragma once

#include "ConnectorAdapterBase.h"

// Raw TCP printers, port 9100 unless the record names another. Every job
// opens a connection of its own, sends once and closes it.
class NetworkPrinterAdapter : public ConnectorAdapterBase {
public:
    static constexpr quint16 defaultPort = 9100;
    static constexpr qint64 connectTimeoutMs = 5000;

    explicit NetworkPrinterAdapter(PrinterConnector& connector);
    ~NetworkPrinterAdapter() override;

    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;

    static quint16 portOf(const ThermalPrinter& printer);

private:
    QCoro::Task<Opened> open(ThermalPrinter printer);
};
