// KOT printing from the order feed: a "new_kot" published on a loopback
// broker until the kitchen's loopback printer has the ticket's last byte
// (delivery, routing, the ticket map, the print manager, ESC/POS over TCP),
// and the per-kitchen ticket maps of a 100-line order in 10 kitchens.
#include "DotEnv.h"
#include "FeedBenchSupport.h"
#include "FeedKotMaps.h"
#include "MedianMs.h"
#include "MqttBroker.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OrderMqttHandler.h"
#include "PrintingRig.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTextStream>

#include <functional>

// Measures two things in turn: the ticket maps alone, in memory, and then the whole way from a
// published message to a printed ticket. For the second, the broker, printer, print manager, MQTT
// service and feed handler are brought up in that order, each step waiting for what the next one
// needs. The handler reaches the print manager through a hook, and the printer's count of closed
// connections tells when a ticket is done. A set-up step that fails its check ends the run with
// code 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops every Qt log message, so console output does not add to the measured times.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    const int tickets = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200;
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 12 }, { "tenantId", 1 },
        { "device", QJsonObject { { "id", 9 } } } });

    {
        QJsonArray lines;
        for (int i = 0; i < 100; ++i)
            lines << QJsonObject { { "item_name", QStringLiteral("Dish %1").arg(i) }, { "quantity", 1 + i % 3 },
                { "price", 4.5 }, { "kitchen_name", QStringLiteral("Kitchen %1").arg(i % 10) },
                { "variations", QJsonArray { QJsonObject { { "variation_name", "Large" } } } } };
        const QJsonObject order { { "id", 1 }, { "order_serial_no", "A1" }, { "order_type", 20 },
            { "table_number", "T4" }, { "order_items", lines } };
        KotPrintContext context;
        // Counts the maps that are not empty over all 51 runs. Dividing by 51 afterwards should
        // print 10, one for each kitchen, which shows that the timed work produced tickets.
        int maps = 0;
        const double ms = medianMs(51, [&] {
            // The conversion is inside the timed body, so the figure covers grouping the lines by
            // kitchen as well as building the maps.
            const QJsonObject message = FeedKotMaps::fromBackOfficeOrder(order);
            for (const QJsonValue& group : message.value("kot_data").toObject().value("kitchen_groups").toArray()) {
                const QJsonObject g = group.toObject();
                maps += FeedKotMaps::kitchenKot(g.value("items").toArray().toVariantList(),
                            g.value("kitchen_name").toString(), g.value("kot_number").toString(), order,
                            KotOrderCodes::BackOffice, context)
                            .size()
                    > 0;
            }
        });
        out << "KOT maps of 100 lines in 10 kitchens: median " << ms << " ms (" << maps / 51 << " maps)" << Qt::endl;
    }

    MqttBroker broker;
    if (!broker.start()) {
        out << broker.error() << Qt::endl;
        return 1;
    }
    // The settings are loaded after the broker has started, because its port is read from it, and
    // before the MQTT service is made.
    DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\nMQTT_BROKER_HOST=127.0.0.1\n"
                                        "MQTT_PORT=%1\n")
                             .arg(broker.port()));
    LoopbackPrinter kitchen;
    if (!kitchen.start())
        return 1;
    auto platform = std::make_unique<PrinterPlatform>();
    platform->connector = std::make_unique<ScanConnector>();
    platform->bluetooth = std::make_unique<SwitchBridge>();
    platform->queue = std::make_unique<NoPrinterQueue>();
    // Stored before the manager is initialized. The kitchen name Grill must match the kitchen_name
    // in the published tickets.
    PrinterStorage::create()->saveConnectedPrinters(
        { loopbackPrinter("grill", kitchen, PrinterPurpose::kot, QStringLiteral("Grill")) });
    PrinterManager printers(std::move(platform));
    QCoro::waitFor(printers.initialize());

    MqttService mqtt(nullptr);
    auto connecting = mqtt.initializeMqtt();
    if (!benchSpinUntil([&] { return mqtt.isReady(); }))
        return 1;
    // The flag is connected before the handler starts, so a quick confirmation cannot be missed.
    // Publishing waits for it, since MQTT gives a later subscriber only retained messages.
    bool confirmed = false;
    QObject::connect(&mqtt, &MqttService::subscriptionConfirmed, [&confirmed] { confirmed = true; });
    OrderFeedHooks hooks;
    // The order is taken by value so the coroutine owns it while printing is suspended. The
    // captured manager is used only before the co_await, and it must outlive the handler.
    hooks.printKotsByKitchen = [&printers](QVariantMap order) -> QCoro::Task<QList<PrintJobResult>> {
        auto task = printers.printKOTsByKitchen(std::move(order));
        co_return co_await std::move(task);
    };
    OrderMqttHandler handler(&mqtt, hooks, std::make_shared<BenchFeedSettings>());
    auto starting = handler.initialize();
    if (!benchSpinUntil([&] { return confirmed; }))
        return 1;
    MqttTestClient publisher;
    if (!publisher.connectTo(broker.port()))
        return 1;
    // The closed count runs on over the whole benchmark, so ticket i is done when it equals i + 1.
    // This expects exactly one printer connection per ticket.
    const QList<double> ms = benchPublishTimes(
        publisher, tickets,
        [](int i) {
            // One arg call fills all three %1 marks, so the first message carries K-1, id 1 and
            // A1.
            return QStringLiteral(
                R"({"message_type":"new_kot","kot":{"kot_number":"K-%1","kitchen_name":"Grill","items":[)"
                R"({"item_name":"Steak","quantity":1,"kitchen_name":"Grill"},{"item_name":"Ribs","quantity":2,"kitchen_name":"Grill"}]},)"
                R"("order":{"id":%1,"source":10,"order_type":1,"order_serial_no":"A%1","table_number":"T4"}})")
                .arg(i + 1)
                .toUtf8();
        },
        [&](int i) { return kitchen.closedCount() == i + 1; });
    // Stops before the percentiles read an empty list. They index it directly, which relies on
    // ascending times: 200 tickets read index 100 and index 190.
    if (ms.isEmpty())
        return 1;
    out << tickets << " new_kot messages published on loopback until the last KOT byte: p50 " << ms.at(ms.size() / 2)
        << " ms, p95 " << ms.at(ms.size() * 95 / 100) << " ms (goal p50 <= 20 ms)" << Qt::endl;
    return 0;
}
