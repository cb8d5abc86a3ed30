#include "QtBluetoothBridge.h"

#include "AsyncWaits.h"
#include "ChunkedWrite.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyService>

#include <algorithm>

namespace {
BridgeReply answer(bool value)
{
    return BridgeReply { value };
}

bool isPoweredOn(const QBluetoothLocalDevice& device)
{
    return device.isValid() && device.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

// The gate's value, or false once ms pass on the process clock.
QCoro::Task<bool> settleWithin(std::shared_ptr<Settle<bool>> gate, qint64 ms)
{
    if (gate->isSet())
        co_return co_await *gate;
    const Clock::TimerId timer
        = Clock::instance().schedule(ms, nullptr, [gate] { gate->set(false); });
    const bool value = co_await *gate;
    Clock::instance().cancel(timer);
    co_return value;
}

// One bounded wait on a BLE operation: ends true on the signals it succeeds
// on, false on an error, the link's loss or the time-out. Its connections
// end with it.
class BleWait {
public:
    explicit BleWait(QLowEnergyController* controller)
    {
        failOn(controller, &QLowEnergyController::errorOccurred);
        failOn(controller, &QLowEnergyController::disconnected);
    }
    template <typename Sender, typename Signal> void succeedOn(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_scope, [gate = m_gate] { gate->set(true); });
    }
    template <typename Sender, typename Signal> void failOn(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_scope, [gate = m_gate] { gate->set(false); });
    }
    void set(bool value) { m_gate->set(value); }
    QObject* scope() { return &m_scope; }
    QCoro::Task<bool> within(qint64 ms) { return settleWithin(m_gate, ms); }

private:
    std::shared_ptr<Settle<bool>> m_gate = std::make_shared<Settle<bool>>();
    QObject m_scope;
};

// Services where BLE printers commonly take print data, tried first; the
// generic access and attribute services never carry it.
int servicePreference(const QBluetoothUuid& uuid)
{
    static const QList<QBluetoothUuid> printerServices { QBluetoothUuid(quint16(0x18F0)),
        QBluetoothUuid(QStringLiteral("e7810a71-73ae-499d-8c15-faa9aef0c3f2")),
        QBluetoothUuid(quint16(0xFF00)), QBluetoothUuid(quint16(0xFFE0)) };
    if (uuid == QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::GenericAccess)
        || uuid == QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::GenericAttribute))
        return -1;
    const qsizetype at = printerServices.indexOf(uuid);
    return at < 0 ? int(printerServices.size()) : int(at);
}
}

// One BLE connection: the controller and the characteristic print data goes to.
struct QtBluetoothBridge::BleLink {
    QPointer<QLowEnergyController> controller;
    QPointer<QLowEnergyService> service;
    QLowEnergyCharacteristic characteristic;
    QLowEnergyService::WriteMode mode = QLowEnergyService::WriteWithResponse;
    bool lost = false;
    std::unique_ptr<QObject> watch = std::make_unique<QObject>(); // scope of the loss signals

    ~BleLink() { close(); }

    bool usable() const
    {
        return !lost && controller && service && characteristic.isValid()
            && controller->state() != QLowEnergyController::UnconnectedState;
    }

    void close()
    {
        watch.reset();
        if (QLowEnergyController* open = controller) {
            controller.clear();
            open->disconnectFromDevice();
            open->deleteLater(); // its services go with it
        }
    }

    QCoro::Task<bool> open(QBluetoothAddress address)
    {
        QBluetoothDeviceInfo device(address, {}, 0);
        device.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        auto* central = QLowEnergyController::createCentral(device);
        controller = central;
        QObject::connect(
            central, &QLowEnergyController::errorOccurred, watch.get(), [this] { lost = true; });
        QObject::connect(
            central, &QLowEnergyController::disconnected, watch.get(), [this] { lost = true; });
        if (central->error() != QLowEnergyController::NoError)
            co_return false;

        BleWait connected(central);
        connected.succeedOn(central, &QLowEnergyController::connected);
        central->connectToDevice();
        QCoro::Task<bool> connecting = connected.within(bleConnectTimeoutMs);
        if (!co_await std::move(connecting) || !controller)
            co_return false;

        const qint64 deadline = Clock::instance().monotonicMs() + bleDiscoveryTimeoutMs;
        BleWait listed(central);
        listed.succeedOn(central, &QLowEnergyController::discoveryFinished);
        central->discoverServices();
        QCoro::Task<bool> listing = listed.within(bleDiscoveryTimeoutMs);
        if (!co_await std::move(listing) || !controller)
            co_return false;

        QList<QBluetoothUuid> candidates = central->services();
        candidates.removeIf([](const QBluetoothUuid& uuid) { return servicePreference(uuid) < 0; });
        std::stable_sort(candidates.begin(), candidates.end(),
            [](const QBluetoothUuid& a, const QBluetoothUuid& b) {
                return servicePreference(a) < servicePreference(b);
            });
        for (const QBluetoothUuid& uuid : std::as_const(candidates)) {
            const qint64 left = deadline - Clock::instance().monotonicMs();
            if (left <= 0 || lost || !controller)
                co_return false;
            QCoro::Task<bool> searching
                = takeWritable(central, uuid, qMin(left, bleServiceTimeoutMs));
            if (co_await std::move(searching))
                co_return true;
        }
        co_return false;
    }

    // Learns the service's characteristics and keeps the one to write to:
    // one writable without response, else one writable with response.
    QCoro::Task<bool> takeWritable(QLowEnergyController* central, QBluetoothUuid uuid, qint64 ms)
    {
        QPointer<QLowEnergyService> candidate = central->createServiceObject(uuid, central);
        if (!candidate)
            co_return false;
        BleWait detailed(central);
        QObject::connect(candidate, &QLowEnergyService::stateChanged, detailed.scope(),
            [&detailed](QLowEnergyService::ServiceState state) {
                if (state == QLowEnergyService::RemoteServiceDiscovered)
                    detailed.set(true);
            });
        detailed.failOn(candidate.data(), &QLowEnergyService::errorOccurred);
        candidate->discoverDetails(QLowEnergyService::SkipValueDiscovery);
        QCoro::Task<bool> learning = detailed.within(ms);
        const bool learnt = co_await std::move(learning);
        if (!candidate)
            co_return false;
        if (learnt) {
            for (const auto& [property, writeMode] :
                { std::pair { QLowEnergyCharacteristic::WriteNoResponse,
                      QLowEnergyService::WriteWithoutResponse },
                    std::pair {
                        QLowEnergyCharacteristic::Write, QLowEnergyService::WriteWithResponse } }) {
                const QList<QLowEnergyCharacteristic> all = candidate->characteristics();
                const auto wanted = property;
                const auto found = std::find_if(
                    all.cbegin(), all.cend(), [wanted](const QLowEnergyCharacteristic& c) {
                        return c.properties().testFlag(wanted);
                    });
                if (found != all.cend()) {
                    service = candidate;
                    characteristic = *found;
                    mode = writeMode;
                    QObject::connect(candidate, &QLowEnergyService::errorOccurred, watch.get(),
                        [this] { lost = true; });
                    co_return true;
                }
            }
        }
        candidate->deleteLater();
        co_return false;
    }

    // Sends one chunk; a write with response waits for the device's answer.
    QCoro::Task<bool> writeChunk(QByteArray chunk)
    {
        if (!usable())
            co_return false;
        if (mode == QLowEnergyService::WriteWithoutResponse) {
            service->writeCharacteristic(characteristic, chunk, mode);
            co_return usable();
        }
        BleWait written(controller);
        written.succeedOn(service.data(), &QLowEnergyService::characteristicWritten);
        written.failOn(service.data(), &QLowEnergyService::errorOccurred);
        service->writeCharacteristic(characteristic, chunk, mode);
        QCoro::Task<bool> writing = written.within(bleWriteTimeoutMs);
        const bool ok = co_await std::move(writing);
        co_return ok&& usable();
    }
};

QtBluetoothBridge::QtBluetoothBridge() = default;

QtBluetoothBridge::~QtBluetoothBridge()
{
    closeClassic();
    closeBle({});
}

QCoro::Task<BridgeReply> QtBluetoothBridge::invokeMethod(QString method, QVariantMap arguments)
{
    const QString address = arguments.value(QStringLiteral("address")).toString();
    const QByteArray data = arguments.value(QStringLiteral("data")).toByteArray();
    const auto number = [&arguments](const char* key, int otherwise) {
        return arguments.value(QLatin1String(key), otherwise).toInt();
    };
    if (method == u"isBluetoothEnabled")
        co_return answer(isPoweredOn(QBluetoothLocalDevice()));
    if (method == u"enableBluetooth") {
        QBluetoothLocalDevice device;
        if (device.isValid() && !isPoweredOn(device))
            device.powerOn();
        co_return answer(isPoweredOn(device));
    }
    if (method == u"connectClassic") {
        QCoro::Task<bool> connecting = connectClassic(address);
        co_return answer(co_await std::move(connecting));
    }
    if (method == u"writeClassic") {
        QCoro::Task<bool> writing = writeClassic(
            data, number("chunkSize", 512), number("delayMs", 10), number("postWriteDelayMs", 200));
        co_return answer(co_await std::move(writing));
    }
    if (method == u"disconnectClassic") {
        closeClassic();
        co_return answer(true);
    }
    if (method == u"connectBle") {
        QCoro::Task<bool> connecting = connectBle(address);
        co_return answer(co_await std::move(connecting));
    }
    if (method == u"writeBle") {
        QCoro::Task<bool> writing
            = writeBle(address, data, number("chunkSize", 20), number("delayMs", 20));
        co_return answer(co_await std::move(writing));
    }
    if (method == u"disconnectBle") {
        closeBle(address); // no address: every BLE connection
        co_return answer(true);
    }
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
    socket->connectToService(
        QBluetoothAddress(address), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    QCoro::Task<bool> connecting = settleWithin(connected, classicConnectTimeoutMs);
    const bool ok = co_await std::move(connecting);
    if (!ok && m_classic == socket)
        closeClassic();
    co_return ok;
}

QCoro::Task<bool> QtBluetoothBridge::writeClassic(
    QByteArray data, int chunkSize, int delayMs, int postWriteDelayMs)
{
    QPointer<QBluetoothSocket> socket = m_classic;
    const auto open = [socket] {
        return socket && socket->state() == QBluetoothSocket::SocketState::ConnectedState;
    };
    if (!open())
        co_return false;
    QCoro::Task<bool> writing
        = writeInChunks(data, chunkSize, delayMs, [socket](QByteArray chunk) -> QCoro::Task<bool> {
              co_return socket && socket->write(chunk) >= 0;
          });
    if (!co_await std::move(writing))
        co_return false;
    co_await Clock::instance().sleep(postWriteDelayMs);
    co_return open();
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

QCoro::Task<bool> QtBluetoothBridge::connectBle(QString address)
{
    const QBluetoothAddress device(address);
    if (device.isNull())
        co_return false;
    const QString key = device.toString();
    if (const std::shared_ptr<BleLink> kept = m_ble.value(key); kept && kept->usable())
        co_return true;
    closeBle(key);
    if (!isPoweredOn(QBluetoothLocalDevice()))
        co_return false; // no adapter, or switched off: nothing would answer
    auto link = std::make_shared<BleLink>();
    m_ble.insert(key, link);
    QCoro::Task<bool> opening = link->open(device);
    const bool open = co_await std::move(opening) && link->usable();
    if (!open && m_ble.value(key) == link)
        closeBle(key);
    co_return open;
}

QCoro::Task<bool> QtBluetoothBridge::writeBle(
    QString address, QByteArray data, int chunkSize, int delayMs)
{
    QCoro::Task<bool> connecting = connectBle(address);
    if (!co_await std::move(connecting))
        co_return false;
    const std::shared_ptr<BleLink> link = m_ble.value(QBluetoothAddress(address).toString());
    if (!link)
        co_return false;
    QCoro::Task<bool> writing = writeInChunks(data, chunkSize, delayMs,
        [link](QByteArray chunk) { return link->writeChunk(std::move(chunk)); });
    if (!co_await std::move(writing))
        co_return false;
    // Writes without response are only queued: let them leave before the
    // caller disconnects, and notice a loss meanwhile.
    co_await Clock::instance().sleep(bleSettleMs);
    co_return link->usable();
}

void QtBluetoothBridge::closeBle(const QString& address)
{
    if (address.isEmpty()) {
        const auto links = std::exchange(m_ble, {});
        for (const std::shared_ptr<BleLink>& link : links)
            link->close();
        return;
    }
    if (const std::shared_ptr<BleLink> link = m_ble.take(QBluetoothAddress(address).toString()))
        link->close();
}
