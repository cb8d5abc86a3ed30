#pragma once

#include "BluetoothBridge.h"
#include "PrinterConnector.h"
#include "PrinterQueue.h"

#include <memory>

// What the print manager's adapters stand on: the printer connector (raw
// TCP, USB, scans), the Bluetooth bridge and the system printer queues.
struct PrinterPlatform {
    std::unique_ptr<PrinterConnector> connector;
    std::unique_ptr<BluetoothBridge> bluetooth;
    std::unique_ptr<PrinterQueue> queue;

    // Qt sockets and libusb, Qt Bluetooth, CUPS.
    static std::unique_ptr<PrinterPlatform> system();
};
