// The cloud-kitchen relay's feed: 500 "new_order" messages published one at
// a time on a loopback broker to a paired terminal following brand 12, each
// timed until the relay lists the order and rings for it; and the longest
// the GUI thread went without turning its event loop meanwhile.
#include "AlertSound.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FeedBenchSupport.h"
#include "MqttBroker.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OutletRelayController.h"
#include "OutletRelayStore.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>
#include <QTimer>

namespace {
// Measures delivery latency end to end by running the real MQTT service and relay controller
// against an in-process broker and a fake HTTP back office. Both servers start first because the
// configuration needs their addresses; then the service connects, the pairing is saved, and the
// controller starts and its subscription is confirmed. Only then does a separate client publish.
// This silent sound counts loop requests, and that running count is part of the test for when an
// order has arrived.
class RelayBenchSound : public AlertSound {
public:
    int loops = 0;
    void playLoop() override { ++loops; }
    void playOnce() override { }
    void stop() override { }
};

// Printing is off so that no KOT work enters the timings, and the sound is on because the wait for
// each order needs its ring.
class RelayBenchSettings : public FeedSettings {
public:
    bool autoPrintKot() const override { return false; }
    bool aggregatorSound() const override { return true; }
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    const int orders = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 500;
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 1 }, { "tenantId", 1 } });

    MqttBroker broker;
    if (!broker.start()) {
        out << broker.error() << Qt::endl;
        return 1;
    }
    FakeBackOffice relay;
    // The initial order list is empty, so the orders counted later come from the published
    // messages.
    relay.on("GET", QStringLiteral("/order-relay/orders"),
        FakeResponse::json({ { "status", true }, { "data", QJsonArray() } }));
    if (!relay.listen())
        return 1;
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\n")
                             .arg(relay.apiBase())
                             .arg(broker.port()));
    ServiceRegistry& registry = ServiceRegistry::instance();
    registry.put(new DeviceController(Preferences::instance()));
    auto* mqtt = registry.put<MqttService>(
        new MqttService(registry.find<DeviceController>()), { MqttService::registryTag(), true, {} });
    bool subscribed = false;
    // Connected before anything can subscribe, and the flag stays set, so a confirmation that
    // comes before the wait begins still counts.
    QObject::connect(mqtt, &MqttService::subscriptionConfirmed, [&subscribed] { subscribed = true; });
    auto connecting = mqtt->initializeMqtt();
    if (!benchSpinUntil([&] { return mqtt->isReady(); }))
        return 1;

    OutletRelayStore::savePairing(3, QStringLiteral("POS 3"),
        { { 12, QStringLiteral("Wok Co"), {} }, { 1, QStringLiteral("Own"), {} } }, QStringLiteral("tok"));
    auto sound = std::make_shared<RelayBenchSound>();
    OutletRelayController controller(sound, std::make_shared<RelayBenchSettings>());
    auto starting = controller.start();
    if (!benchSpinUntil([&] { return subscribed; }))
        return 1;

    // A 1 ms ticker: the widest gap between its ticks is the longest stall.
    QElapsedTimer sinceTick;
    qint64 longestStallNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // A GUI thread blocked for 7 ms shows up as a gap of about 7 ms, while an idle loop still
        // reads about 1 ms.
        longestStallNs = std::max(longestStallNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    MqttTestClient publisher;
    if (!publisher.connectTo(broker.port()))
        return 1;
    // Started before the ticker, since the first tick already reads the elapsed time.
    sinceTick.start();
    ticker.start();
    // Message i is done when exactly i + 1 orders are listed and i + 1 loops were requested: the
    // third, i = 2, needs 3 of both.
    const QList<double> ms = benchPublishTimes(
        publisher, orders,
        [](int i) {
            // Both %1 markers take the same number, so i = 0 gives id 1 and serial WK-1, and no id
            // repeats.
            return QStringLiteral(R"({"message_type":"new_order","order":{"id":%1,"status":1,"requires_manual_accept":true,"order_serial_no":"WK-%1","total":"12.50","placed_at":"2026-03-05 09:07:01"},"items":[1,2]})")
                .arg(i + 1)
                .toUtf8();
        },
        [&](int i) { return controller.orders().size() == i + 1 && sound->loops == i + 1 && controller.isAlerting(); });
    ticker.stop();
    if (ms.isEmpty())
        return 1;
    out << orders << " relayed orders published on loopback until listed and ringing: p50 " << ms.at(ms.size() / 2)
        << " ms, p99 " << ms.at(ms.size() * 99 / 100) << " ms; longest GUI stall "
        << double(longestStallNs) / 1e6 << " ms (ticks 1 ms apart)" << Qt::endl;
    // Closed while the registered services still exist.
    controller.onClose();
    registry.reset();
    return 0;
}
