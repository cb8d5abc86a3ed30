#pragma once

#include "BluetoothBridge.h"

#include <QByteArray>

#include <optional>

// The terminal's client of the Bluetooth bridge: one channel call per
// operation, each answering a flag and never throwing. Without a bridge
// every call fails as a channel nobody answers.
class SecureBluetoothService {
public:
    explicit SecureBluetoothService(BluetoothBridge* bridge = nullptr);

    QCoro::Task<bool> isBluetoothEnabled();
    QCoro::Task<bool> enableBluetooth();
    QCoro::Task<bool> connectClassic(QString address);
    QCoro::Task<bool> connectBle(QString address);
    QCoro::Task<bool> writeClassic(QByteArray bytes);
    QCoro::Task<bool> writeBle(QString address, QByteArray bytes);
    QCoro::Task<bool> disconnectClassic();
    QCoro::Task<bool> disconnectBle(std::optional<QString> address = std::nullopt);

private:
    QCoro::Task<BridgeReply> call(QString method, QVariantMap arguments);
    QCoro::Task<bool> flag(QString method, QVariantMap arguments = {});

    BluetoothBridge* m_bridge;
};
