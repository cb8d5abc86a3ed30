#pragma once

#include "AsyncWaits.h"
#include "ConnectorAdapterBase.h"
#include "SecureBluetoothService.h"

// Bluetooth printers through the bridge, classic or BLE by the record's
// mode. Each job switches Bluetooth on when needed, connects, writes once
// and disconnects.
class BluetoothPrinterAdapter : public ConnectorAdapterBase {
public:
    static constexpr qint64 enableSettleMs = 1000;
    static constexpr qint64 classicSettleMs = 500;

    BluetoothPrinterAdapter(SecureBluetoothService& service, PrinterConnector& connector);
    ~BluetoothPrinterAdapter() override;

    PrinterDiscoveryStream* discover(bool isBle = false) override;
    QCoro::Task<PrintResult> connect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> disconnect(ThermalPrinter printer) override;
    QCoro::Task<PrintResult> print(ThermalPrinter printer, QByteArray bytes) override;

    QCoro::Task<bool> ensureBluetoothEnabled();

private:
    static bool isBle(const ThermalPrinter& printer);
    QCoro::Task<PrintResult> connectHeld(ThermalPrinter printer);
    QCoro::Task<PrintResult> disconnectHeld(ThermalPrinter printer);
    QCoro::Task<PrintResult> printHeld(ThermalPrinter printer, QByteArray bytes);

    SecureBluetoothService& m_service;
    // The bridge holds one classic connection: classic work runs one job at a time.
    AsyncQueueLock m_classic;
};
