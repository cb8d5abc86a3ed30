#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The answer of one bridge method call: a value, or the error the bridge
// reported (platform), or any other failure to reach it.
struct BridgeReply {
    enum class Failure { none, platform, other };
    QVariant value;
    Failure failure = Failure::none;
    QString error;
};

// The native Bluetooth side, called by method name over one named channel.
class BluetoothBridge {
public:
    static inline const QString channelName
        = QStringLiteral("com.kavrin.thermal_printing/bluetooth");

    virtual ~BluetoothBridge() = default;
    virtual QCoro::Task<BridgeReply> invokeMethod(QString method, QVariantMap arguments) = 0;
};
