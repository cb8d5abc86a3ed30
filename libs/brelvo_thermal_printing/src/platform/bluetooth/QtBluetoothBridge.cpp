#include "QtBluetoothBridge.h"

#include "AsyncWaits.h"

#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

namespace {
constexpr qint64 kConnectTimeoutMs = 15000;

BridgeReply answer(bool value)
{
    return BridgeReply { value };
}

bool isPoweredOn(const QBluetoothLocalDevice& device)
{
    return device.isValid() && device.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}
}

QtBluetoothBridge::QtBluetoothBridge() = default;

QtBluetoothBridge::~QtBluetoothBridge()
{
    closeClassic();
}

QCoro::Task<BridgeReply> QtBluetoothBridge::invokeMethod(QString method, QVariantMap arguments)
{
    if (method == u"isBluetoothEnabled")
        co_return answer(isPoweredOn(QBluetoothLocalDevice()));
    if (method == u"enableBluetooth") {
        QBluetoothLocalDevice device;
        if (device.isValid() && !isPoweredOn(device))
            device.powerOn();
        co_return answer(isPoweredOn(device));
    }
    if (method == u"connectClassic")
        co_return answer(
            co_await connectClassic(arguments.value(QStringLiteral("address")).toString()));
    if (method == u"writeClassic")
        co_return answer(
            co_await writeClassic(arguments.value(QStringLiteral("data")).toByteArray(),
                arguments.value(QStringLiteral("chunkSize"), 512).toInt(),
                arguments.value(QStringLiteral("delayMs"), 10).toInt(),
                arguments.value(QStringLiteral("postWriteDelayMs"), 200).toInt()));
    if (method == u"disconnectClassic") {
        closeClassic();
        co_return answer(true);
    }
    if (method.endsWith(u"Ble"))
        co_return BridgeReply { {}, BridgeReply::Failure::platform,
            QStringLiteral("Bluetooth Low Energy printers are not supported on this platform") };
    co_return BridgeReply { {}, BridgeReply::Failure::other,
        QStringLiteral("No implementation found for method %1 on channel %2")
            .arg(method, channelName) };
}

QCoro::Task<bool> QtBluetoothBridge::connectClassic(QString address)
{
    closeClassic(); // the bridge keeps one classic connection
    auto* socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
    m_classic = socket;
    auto connected = std::make_shared<Settle<bool>>();
    QObject::connect(
        socket, &QBluetoothSocket::connected, socket, [connected] { connected->set(true); });
    QObject::connect(
        socket, &QBluetoothSocket::errorOccurred, socket, [connected] { connected->set(false); });
    const Clock::TimerId timer = Clock::instance().schedule(
        kConnectTimeoutMs, nullptr, [connected] { connected->set(false); });
    socket->connectToService(
        QBluetoothAddress(address), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    const bool ok = co_await *connected;
    Clock::instance().cancel(timer);
    if (!ok && m_classic == socket)
        closeClassic();
    co_return ok;
}

QCoro::Task<bool> QtBluetoothBridge::writeClassic(
    QByteArray data, int chunkSize, int delayMs, int postWriteDelayMs)
{
    QPointer<QBluetoothSocket> socket = m_classic;
    if (!socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        co_return false;
    for (qsizetype at = 0; at < data.size(); at += chunkSize) {
        if (!socket || socket->write(data.mid(at, chunkSize)) < 0)
            co_return false;
        if (at + chunkSize < data.size())
            co_await Clock::instance().sleep(delayMs);
    }
    co_await Clock::instance().sleep(postWriteDelayMs);
    co_return socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

void QtBluetoothBridge::closeClassic()
{
    if (QBluetoothSocket* socket = m_classic) {
        m_classic.clear();
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
}
