#pragma once

#include "BluetoothBridge.h"

#include <QPointer>

class QBluetoothSocket;

// The bridge's native side on this platform, over Qt Bluetooth: the local
// adapter's power, one classic RFCOMM (serial port profile) connection,
// chunked and paced writes. BLE methods answer a platform error.
class QtBluetoothBridge : public BluetoothBridge {
public:
    QtBluetoothBridge();
    ~QtBluetoothBridge() override;

    QCoro::Task<BridgeReply> invokeMethod(QString method, QVariantMap arguments) override;

private:
    QCoro::Task<bool> connectClassic(QString address);
    QCoro::Task<bool> writeClassic(
        QByteArray data, int chunkSize, int delayMs, int postWriteDelayMs);
    void closeClassic();

    QPointer<QBluetoothSocket> m_classic;
};
