#pragma once

#include "BasePrinterAdapter.h"
#include "PrinterConnector.h"

#include <QHash>

#include <memory>

// Raw TCP printers, port 9100 unless the record names another. Every job
// opens a connection of its own, sends once and closes it.
class NetworkPrinterAdapter : public BasePrinterAdapter {
public:
    static constexpr quint16 defaultPort = 9100;
    static constexpr qint64 connectTimeoutMs = 5000;

    explicit NetworkPrinterAdapter(PrinterConnector& connector);
    ~NetworkPrinterAdapter() override;

    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

    static quint16 portOf(const ThermalPrinter& printer);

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
