#include "SecureBluetoothService.h"

#include <QDebug>

namespace {
const QString kBluetoothTag = QStringLiteral("SecureBluetoothService: ");
}

SecureBluetoothService::SecureBluetoothService(BluetoothBridge* bridge)
    : m_bridge(bridge)
{
}

QCoro::Task<BridgeReply> SecureBluetoothService::call(QString method, QVariantMap arguments)
{
    if (!m_bridge)
        co_return BridgeReply { {}, BridgeReply::Failure::other,
            QStringLiteral(
                "MissingPluginException(No implementation found for method %1 on channel %2)")
                .arg(method, BluetoothBridge::channelName) };
    co_return co_await m_bridge->invokeMethod(method, arguments);
}

QCoro::Task<bool> SecureBluetoothService::flag(QString method, QVariantMap arguments)
{
    const BridgeReply reply = co_await call(method, arguments);
    if (reply.failure == BridgeReply::Failure::platform)
        qWarning().noquote() << kBluetoothTag + method + QStringLiteral(" error - ") + reply.error;
    else if (reply.failure == BridgeReply::Failure::other)
        qWarning().noquote() << kBluetoothTag + method + QStringLiteral(" unexpected error - ")
                + reply.error;
    if (reply.failure != BridgeReply::Failure::none)
        co_return false;
    co_return reply.value.isValid() && reply.value.toBool();
}

QCoro::Task<bool> SecureBluetoothService::isBluetoothEnabled()
{
    const BridgeReply reply = co_await call(QStringLiteral("isBluetoothEnabled"), {});
    if (reply.failure != BridgeReply::Failure::none) {
        qWarning().noquote() << kBluetoothTag + QStringLiteral("isBluetoothEnabled error - ") + reply.error;
        co_return false;
    }
    co_return reply.value.isValid() && reply.value.toBool();
}

QCoro::Task<bool> SecureBluetoothService::enableBluetooth()
{
    return flag(QStringLiteral("enableBluetooth"));
}

QCoro::Task<bool> SecureBluetoothService::connectClassic(QString address)
{
    return flag(QStringLiteral("connectClassic"), { { QStringLiteral("address"), address } });
}

QCoro::Task<bool> SecureBluetoothService::connectBle(QString address)
{
    return flag(QStringLiteral("connectBle"), { { QStringLiteral("address"), address } });
}

QCoro::Task<bool> SecureBluetoothService::writeClassic(QByteArray bytes)
{
    return flag(QStringLiteral("writeClassic"),
        { { QStringLiteral("data"), bytes }, { QStringLiteral("chunkSize"), 512 },
            { QStringLiteral("delayMs"), 10 }, { QStringLiteral("postWriteDelayMs"), 200 } });
}

QCoro::Task<bool> SecureBluetoothService::writeBle(QString address, QByteArray bytes)
{
    return flag(QStringLiteral("writeBle"),
        { { QStringLiteral("address"), address }, { QStringLiteral("data"), bytes },
            { QStringLiteral("chunkSize"), 20 }, { QStringLiteral("delayMs"), 20 } });
}

QCoro::Task<bool> SecureBluetoothService::disconnectClassic()
{
    return flag(QStringLiteral("disconnectClassic"));
}

QCoro::Task<bool> SecureBluetoothService::disconnectBle(std::optional<QString> address)
{
    QVariantMap arguments;
    if (address)
        arguments.insert(QStringLiteral("address"), *address);
    return flag(QStringLiteral("disconnectBle"), arguments);
}
