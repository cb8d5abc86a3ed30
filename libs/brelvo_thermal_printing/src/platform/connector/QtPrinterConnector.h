#pragma once

#include "PrinterConnector.h"

// The printer connector of this platform: raw TCP through Qt, USB printers
// (printer class, bulk OUT) through libusb, Bluetooth scans through Qt
// Bluetooth. Network scanning finds nothing: network printers are entered
// by hand with their address.
class QtPrinterConnector : public PrinterConnector {
public:
    // A network send fails when the printer takes no byte for sendStallMs,
    // or resets the connection within closeWaitMs of acknowledging the last
    // one; a printer that keeps its end open past closeWaitMs printed it.
    static constexpr qint64 sendStallMs = 5000;
    static constexpr qint64 closeWaitMs = 2000;

    QtPrinterConnector();
    ~QtPrinterConnector() override;

    std::unique_ptr<DeviceScan> scanNetwork() override;
    std::unique_ptr<DeviceScan> scanUsb() override;
    std::unique_ptr<DeviceScan> scanBluetooth() override;
    QCoro::Task<std::unique_ptr<PrinterLink>> openNetwork(
        QString host, quint16 port, qint64 timeoutMs) override;
    QCoro::Task<std::unique_ptr<PrinterLink>> openUsb(QString deviceName) override;
};
