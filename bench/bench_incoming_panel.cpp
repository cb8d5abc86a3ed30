// The incoming-orders panel with 100 waiting feed orders of 30 items each,
// offscreen: the panel opened to its first frame, and the list after
// one more order arrived, to the next frame. A frame at 60 Hz is 16.7 ms.
#include "IncomingOrders.h"
#include "MedianMs.h"
#include "MqttService.h"
#include "OffscreenBench.h"
#include "OrderMqttHandler.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTextStream>

namespace {
// Orders differ only in id and serial number, so each one weighs the same in the list and the runs
// can be compared. The same shape serves the restored records and the live messages.
QVariantMap benchIncomingOrder(int id)
{
    QVariantList items;
    // Quantities go round 1, 2, 3 and prices run from 120 to 149, each line with one variation.
    for (int i = 0; i < 30; ++i)
        items << QVariantMap { { "item_name", QStringLiteral("Dish %1").arg(i + 1) }, { "quantity", 1 + i % 3 },
            { "price", 120 + i }, { "variations", QVariantList { QVariantMap { { "variation_name", "Large" } } } } };
    return { { "message_type", "new_order" }, { "requires_acceptance", true },
        { "order",
            QVariantMap { { "id", id }, { "order_serial_no", QStringLiteral("SW-%1").arg(id) }, { "source", 99 },
                { "customer_name", "Rahul Verma" }, { "total", 4120 }, { "subtotal", 3800 }, { "order_type", 3 },
                { "aggregator_platform", QVariantMap { { "platform_name", "Swiggy" }, { "platform_key", "swiggy" } } },
                { "aggregator_charges",
                    QVariantList { QVariantMap { { "type", "packing_charge" }, { "amount", 25 } },
                        QVariantMap { { "type", "aggregator_discount" }, { "amount", -30 } } } } } },
        { "order_items", items } };
}
}

int main(int argc, char** argv)
{
    useOffscreenBenchScreens();
    QGuiApplication app(argc, argv);
    silenceBenchLog();
    QTextStream out(stdout);
    SignedOutTerminal terminal;
    auto* handler = ServiceRegistry::instance().put(new OrderMqttHandler(nullptr));
    QVariantList records;
    for (int id = 1; id <= 100; ++id)
        records << benchIncomingOrder(id);
    // Ids 1 to 100 are handed over in one call before the layer is loaded, so filling the list is
    // not part of either figure.
    handler->restoreIncomingOrders(records);

    QmlScreenHarness harness;
    if (!harness.loadInline("import QtQuick\nimport Brelvo.Feeds\nIncomingOrdersLayer {}", {}, { 1280, 800 }))
        return 1;
    auto& panel = IncomingOrders::instance();
    QQuickWindow* window = harness.window();
    // Each run has to start from a closed panel, so the body closes it again, and the event pass
    // lets work queued by the closing run before the next opening.
    const double open = medianMs(15, [&] {
        panel.showAggregatorOrdersPanel();
        window->grabWindow();
        panel.closePanel();
        QCoreApplication::processEvents();
    });
    out << QStringLiteral("panel with 100 orders of 30 items opened to its first frame: %1 ms (frame 16.7 ms)\n")
               .arg(open, 0, 'f', 2);

    // The panel stays open from here and its first frame is drawn outside the timed body, so the
    // arrivals are measured on a list already on show.
    panel.showAggregatorOrdersPanel();
    window->grabWindow();
    // Starts clear of the restored ids 1 to 100, so each message is a new order and not a repeat
    // of a waiting one.
    int next = 1000;
    // Nothing removes an arrival between runs, so later runs work on a slightly longer list than
    // the first.
    const double arrival = medianMs(15, [&] {
        const QVariantMap record = benchIncomingOrder(next++);
        // The record goes in as JSON text, the form the handler takes, so building and serialising
        // it are inside the timed body too.
        handler->handleOrderMessage(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson()));
        window->grabWindow();
    });
    out << QStringLiteral("list after one arrival, to the next frame: %1 ms (frame 16.7 ms)\n")
               .arg(arrival, 0, 'f', 2);
    panel.reset();
    ServiceRegistry::instance().reset();
    return 0;
}
