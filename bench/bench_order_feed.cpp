// The live feeds' own work: a burst of 1,000 table events debounced to one
// refresh, and an order published on a loopback broker until it is listed
// (publish, QoS 1 delivery to the terminal's client, routing, the list).
#include "Clock.h"
#include "DotEnv.h"
#include "FeedBenchSupport.h"
#include "MedianMs.h"
#include "MqttBroker.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OrderMqttHandler.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TableMqttHandler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>

#include <functional>

// Measures a debounced refresh without real waiting and an order's delivery with real network
// traffic. The table part swaps in a manual clock and puts the normal one back before anything
// connects. The order part is a chain in which each step needs the one before: broker, settings
// with its port, connected service, confirmed subscription, then a second client that publishes. A
// step that fails or does not come about in time ends the run with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    const int orders = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 300;
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 12 }, { "tenantId", 1 },
        { "device", QJsonObject { { "id", 9 } } } });

    // 1,000 events in one burst on a manual clock: one refresh 600 ms later.
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        int refreshes = 0;
        TableMqttHandler tables(nullptr, [&refreshes] { ++refreshes; });
        const QString event = QStringLiteral(R"({"event":"tables_changed"})");
        const double ms = medianMs(21, [&] {
            for (int i = 0; i < 1000; ++i)
                tables.handle(event);
            // Moves the clock by exactly the debounce delay, so the pending refresh falls due
            // inside the timed run.
            clock.advance(TableMqttHandler::refreshDelayMs);
        });
        out << "1,000 table events in a burst: " << refreshes << " refreshes in 21 bursts, median "
            << ms << " ms per burst" << Qt::endl;
        // The clock is a local object, so the global pointer to it is cleared before the block
        // ends.
        Clock::setInstance(nullptr);
    }

    MqttBroker broker;
    if (!broker.start()) {
        out << broker.error() << Qt::endl;
        return 1;
    }
    // The port is known only after the broker has started, and the service needs these settings
    // when it connects.
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\nMQTT_BROKER_HOST=127.0.0.1\n"
                                        "MQTT_PORT=%1\n")
                             .arg(broker.port()));
    MqttService mqtt(nullptr);
    auto connecting = mqtt.initializeMqtt();
    if (!benchSpinUntil([&] { return mqtt.isReady(); }))
        return 1;
    bool confirmed = false;
    // Connected before the handler subscribes, so the confirmation cannot be missed. Publishing
    // waits for it, because an order sent earlier might reach no subscriber.
    QObject::connect(&mqtt, &MqttService::subscriptionConfirmed, [&confirmed] { confirmed = true; });
    OrderMqttHandler handler(&mqtt, {}, std::make_shared<BenchFeedSettings>());
    auto starting = handler.initialize();
    if (!benchSpinUntil([&] { return confirmed; }))
        return 1;
    MqttTestClient publisher;
    if (!publisher.connectTo(broker.port()))
        return 1;
    const QList<double> ms = benchPublishTimes(
        publisher, orders,
        [](int i) {
            // One arg fills both places of %1: the first order gets id 1 and serial W-1, and no
            // two orders share an id.
            return QStringLiteral(R"({"message_type":"new_order","order":{"id":%1,"source":5,"order_serial_no":"W-%1","total":12.5}})")
                .arg(i + 1)
                .toUtf8();
        },
        [&](int i) { return handler.incomingOrderCount() == i + 1; });
    if (ms.isEmpty())
        return 1;
    out << orders << " orders published on loopback until listed: p50 " << ms.at(ms.size() / 2)
        << " ms, p95 " << ms.at(ms.size() * 95 / 100) << " ms" << Qt::endl;
    return 0;
}
