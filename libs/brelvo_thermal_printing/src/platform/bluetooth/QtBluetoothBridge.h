#pragma once

#include "BluetoothBridge.h"

#include <QHash>
#include <QPointer>

#include <memory>

class QBluetoothSocket;

// The bridge's native side on this platform, over Qt Bluetooth: the local
// adapter's power, one classic RFCOMM (serial port profile) connection and
// one BLE connection per device address (a writable GATT characteristic),
// each with chunked and paced writes. Every wait is bounded on the process
// clock; failures answer false.
class QtBluetoothBridge : public BluetoothBridge {
public:
    QtBluetoothBridge();
    ~QtBluetoothBridge() override;

    QCoro::Task<BridgeReply> invokeMethod(QString method, QVariantMap arguments) override;

    // Bounds on the platform's answers, on the process clock.
    static constexpr qint64 classicConnectTimeoutMs = 15000;
    static constexpr qint64 bleConnectTimeoutMs = 10000;
    static constexpr qint64 bleDiscoveryTimeoutMs = 10000;
    static constexpr qint64 bleServiceTimeoutMs = 5000;
    static constexpr qint64 bleWriteTimeoutMs = 5000;
    static constexpr qint64 bleSettleMs = 200;

private:
    struct BleLink;

    QCoro::Task<bool> connectClassic(QString address);
    QCoro::Task<bool> writeClassic(
        QByteArray data, int chunkSize, int delayMs, int postWriteDelayMs);
    void closeClassic();

    QCoro::Task<bool> connectBle(QString address);
    QCoro::Task<bool> writeBle(QString address, QByteArray data, int chunkSize, int delayMs);
    void closeBle(const QString& address);

    QPointer<QBluetoothSocket> m_classic;
    QHash<QString, std::shared_ptr<BleLink>> m_ble; // by normalised address
};
