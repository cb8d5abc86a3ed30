#pragma once

#include "BasePrinterAdapter.h"
#include "WindowsPrinterHelper.h"

#include <QHash>

// Printers installed as system queues, addressed by queue name; each job
// is one RAW document, untouched by the driver.
class WindowsSystemPrinterAdapter : public BasePrinterAdapter {
public:
    explicit WindowsSystemPrinterAdapter(WindowsPrinterHelper& helper);

    // A finite stream of the installed queues, read when the caller has
    // had the chance to listen; it ends after the last one.
    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<> stopDiscovery() override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override;

private:
    WindowsPrinterHelper& m_helper;
    QHash<QString, ThermalPrinter> m_connected;
};
