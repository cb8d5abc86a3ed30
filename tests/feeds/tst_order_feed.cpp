#include "AlertSound.h"
#include "AppSnackbar.h"
#include "DatabaseService.h"
#include "FeedRig.h"
#include "FeedSettings.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OrderMqttHandler.h"
#include "PrintingRig.h"
#include "ScriptedMqttEndpoint.h"
#include "TableMqttHandler.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {
class OrderFeedTestSettings : public FeedSettings {
public:
    bool primary = true;
    bool sound = true;
    bool autoPrintKot() const override { return primary; }
    bool aggregatorSound() const override { return sound; }
};

class OrderFeedTestSound : public AlertSound {
public:
    int loops = 0;
    int stops = 0;
    bool playing = false;
    void playLoop() override
    {
        ++loops;
        playing = true;
    }
    void playOnce() override { playing = false; }
    void stop() override
    {
        ++stops;
        playing = false;
    }
};

QByteArray orderFeedJson(const QVariantMap& map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

QVariantMap orderFeedNewOrder(const QVariant& id, int source, const QVariantMap& extra = {},
    const QVariantMap& orderExtra = {})
{
    QVariantMap order { { "id", id }, { "source", source }, { "order_serial_no", "A17" } };
    order.insert(orderExtra);
    QVariantMap message { { "message_type", "new_order" }, { "order", order } };
    message.insert(extra);
    return message;
}
}

// The order and table feeds over a real broker on loopback: a second client
// publishes what the back office would; the change slip prints on a
// loopback printer, the incoming list is stored in the real local store.
class TestOrderFeed : public QObject {
    Q_OBJECT
    std::unique_ptr<FeedRig> rig;
    MqttBroker broker; // one for all the cases: every client starts clean
    std::unique_ptr<DatabaseService> db;
    std::shared_ptr<OrderFeedTestSettings> settings;
    std::shared_ptr<OrderFeedTestSound> sound;
    std::unique_ptr<LoopbackPrinter> kitchen;
    std::unique_ptr<PrinterManager> printers;
    std::unique_ptr<MqttService> mqtt;
    std::unique_ptr<OrderMqttHandler> orders;
    std::unique_ptr<TableMqttHandler> tables;
    std::unique_ptr<MqttTestClient> publisher;
    std::unique_ptr<QSignalSpy> received;
    std::unique_ptr<QSignalSpy> confirmed;
    int orderReloads = 0;
    int slipsPrinted = 0;
    int tableRefreshes = 0;
    QStringList lines;

    static inline TestOrderFeed* capturingFeed = nullptr;
    static void captureOrderFeedLine(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (capturingFeed)
            capturingFeed->lines << message;
    }
    int printed(const QString& text) const
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }

    void setStore(qint64 branch, const QString& api = QStringLiteral("http://127.0.0.1:9/api"))
    {
        StoreInfoManager::saveStoreInfo(QJsonObject {
            { "branchId", branch }, { "tenantId", 3 }, { "device", QJsonObject { { "id", 42 } } } });
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\n")
                                 .arg(api)
                                 .arg(broker.port()));
    }
    OrderFeedHooks hooks()
    {
        OrderFeedHooks h;
        h.fetchOrders = [this] { ++orderReloads; };
        h.printKot = [this](QVariantMap order) -> QCoro::Task<PrintJobResult> {
            auto task = printers->printKOT(std::move(order));
            const PrintJobResult result = co_await std::move(task);
            ++slipsPrinted;
            co_return result;
        };
        h.database = [this] { return db.get(); };
        return h;
    }
    // A connected service and both handlers started, as after a login.
    void startFeeds(qint64 branch = 12, const QString& api = QStringLiteral("http://127.0.0.1:9/api"))
    {
        setStore(branch, api);
        mqtt = std::make_unique<MqttService>(ServiceRegistry::instance().find<DeviceController>());
        auto connecting = mqtt->initializeMqtt();
        QTRY_VERIFY_WITH_TIMEOUT(connecting.isReady(), 10000);
        QVERIFY(mqtt->isReady());
        received = std::make_unique<QSignalSpy>(mqtt.get(), &MqttService::messageReceived);
        confirmed = std::make_unique<QSignalSpy>(mqtt.get(), &MqttService::subscriptionConfirmed);
        makeHandlers();
        rig->finish(orders->initialize());
        rig->finish(tables->initialize());
        QVERIFY(publisher->connectTo(broker.port()));
        if (orders->subscribedToOrders())
            awaitSubscription(orders->ordersTopic());
        if (tables->listening())
            awaitSubscription(QStringLiteral("branch/%1/tables").arg(branch));
    }
    void makeHandlers()
    {
        orders = std::make_unique<OrderMqttHandler>(mqtt.get(), hooks(), settings, sound);
        tables = std::make_unique<TableMqttHandler>(mqtt.get(), [this] { ++tableRefreshes; });
    }
    // Publishes and waits until the terminal's client has the message.
    void deliver(const QString& topic, const QByteArray& payload)
    {
        const auto before = received->count();
        QVERIFY(publisher->publish(topic, payload));
        QTRY_COMPARE(received->count(), before + 1);
    }
    void deliverOrder(const QVariantMap& message) { deliver(QStringLiteral("kavrin/12/orders"), orderFeedJson(message)); }
    // The broker acknowledged the subscription: a message published now reaches us.
    void awaitSubscription(const QString& topic)
    {
        const auto matches = [&](const QList<QVariant>& m) { return m.at(0).toString() == topic; };
        QTRY_VERIFY(std::any_of(confirmed->begin(), confirmed->end(), matches));
        confirmed->erase(std::find_if(confirmed->begin(), confirmed->end(), matches));
    }
    // The print manager's own waits run on the manual clock.
    void finishSlip()
    {
        for (int i = 0; i < 600 && slipsPrinted == 0; ++i) {
            rig->clock.advance(100);
            QTest::qWait(5);
        }
        QCOMPARE(slipsPrinted, 1);
    }
    QStringList storedIds()
    {
        QStringList ids;
        for (const QVariant& record : db->getAggregatorOrders().value)
            ids << record.toMap().value("order").toMap().value("id").toString();
        return ids;
    }

private slots:
    void initTestCase() { QVERIFY2(broker.start(), qPrintable(broker.error())); }

    void init()
    {
        rig = std::make_unique<FeedRig>(12);
        db = std::make_unique<DatabaseService>();
        QVERIFY(db->initialize());
        settings = std::make_shared<OrderFeedTestSettings>();
        sound = std::make_shared<OrderFeedTestSound>();
        kitchen = std::make_unique<LoopbackPrinter>();
        QVERIFY(kitchen->start());
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector = std::make_unique<ScanConnector>();
        platform->bluetooth = std::make_unique<SwitchBridge>();
        platform->queue = std::make_unique<NoPrinterQueue>();
        PrinterStorage::create()->saveConnectedPrinters({ loopbackPrinter("kitchen", *kitchen, PrinterPurpose::kot) });
        printers = std::make_unique<PrinterManager>(std::move(platform));
        QCoro::waitFor(printers->initialize());
        publisher = std::make_unique<MqttTestClient>();
        orderReloads = tableRefreshes = slipsPrinted = 0;
        AppSnackbar::instance().reset();
        lines.clear();
        capturingFeed = this;
        qInstallMessageHandler(&captureOrderFeedLine);
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        capturingFeed = nullptr;
        if (QTest::currentTestFailed())
            for (const QString& line : std::as_const(lines))
                fprintf(stderr, "  | %s\n", qPrintable(line));
        publisher.reset();
        received.reset();
        confirmed.reset();
        tables.reset();
        orders.reset();
        mqtt.reset();
        printers.reset();
        kitchen.reset();
        db->closeDatabase();
        db.reset();
        AppSnackbar::instance().reset();
        rig.reset();
    }

    void ordersTopicFollowsTheSwitchAndTheApiHost_data()
    {
        QTest::addColumn<QString>("api");
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QString>("topic");
        QTest::newRow("primary") << "http://127.0.0.1:9/api" << true << "kavrin/12/orders";
        QTest::newRow("UK back office") << "https://api.kavrin.co.uk/api" << true << "kavrin-uk/12/orders";
        QTest::newRow("not primary") << "http://127.0.0.1:9/api" << false << "";
    }
    void ordersTopicFollowsTheSwitchAndTheApiHost()
    {
        QFETCH(QString, api);
        QFETCH(bool, primary);
        QFETCH(QString, topic);
        settings->primary = primary;
        startFeeds(12, api);
        QCOMPARE(orders->subscribedToOrders(), primary);
        QCOMPARE(orders->ordersTopic(), topic);
        if (!primary)
            QVERIFY(printed(QStringLiteral("not the Primary Print Terminal")) > 0);
    }

    void switchedOffAndOnAnOrderRingsAndListsOnce()
    {
        startFeeds();
        rig->finish(orders->unsubscribeFromOrders());
        QVERIFY(!orders->subscribedToOrders());
        rig->finish(orders->subscribeToOrdersIfEnabled());
        QVERIFY(orders->subscribedToOrders());
        awaitSubscription(orders->ordersTopic());
        deliverOrder(orderFeedNewOrder(501, 5));
        QCOMPARE(orders->incomingOrderCount(), 1);
        QCOMPARE(sound->loops, 1);
        QCOMPARE(storedIds(), QStringList { "501" });
    }

    void branchZeroSubscribesNothingButRestoresTheStoredOrders()
    {
        QVERIFY(db->saveAggregatorOrder(orderFeedNewOrder(77, 5)));
        startFeeds(0);
        QVERIFY(!orders->subscribedToOrders());
        QVERIFY(!tables->listening());
        QCOMPARE(orders->incomingOrderCount(), 1);
        QVERIFY(orders->pendingOrdersAutoOpen());
        QCOMPARE(printed(QStringLiteral("[TableMqtt] branch id not set — skipping subscription")), 1);
    }

    void routing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("line");
        const QVariantMap order = orderFeedNewOrder(9, 5);
        QVariantMap own = order;
        own.insert("device_id", 42);
        QVariantMap ownAsText = order;
        ownAsText.insert("device_id", "42");
        QVariantMap untyped = order;
        untyped.remove("message_type");
        QVariantMap numberType = order;
        numberType.insert("message_type", 5);
        QTest::newRow("this device's id") << orderFeedJson(own) << 0 << "Own message ignored";
        QTest::newRow("device id as text") << orderFeedJson(ownAsText) << 1 << "New order 9";
        QTest::newRow("no message_type") << orderFeedJson(untyped) << 0 << "Message without message_type ignored";
        QTest::newRow("message_type a number")
            << orderFeedJson(numberType) << 0 << "❌ Error handling order message: message_type is not a text";
        QTest::newRow("not JSON") << QByteArray("{oops") << 0 << "❌ Error handling order message";
    }
    void routing()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, listed);
        QFETCH(QString, line);
        startFeeds();
        deliver(QStringLiteral("kavrin/12/orders"), payload);
        QCOMPARE(orders->incomingOrderCount(), listed);
        QCOMPARE(printed(line), 1);
        // A message that failed does not stop the next one.
        deliverOrder(orderFeedNewOrder(10, 10));
        QCOMPARE(orders->incomingOrderCount(), listed + 1);
    }

    void orderUpdates_data()
    {
        QTest::addColumn<QVariantMap>("update");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("action");
        const QVariantMap base { { "message_type", "order_update" }, { "order_serial_no", "A17" } };
        auto with = [&](const QVariantMap& more) {
            QVariantMap m = base;
            m.insert(more);
            return m;
        };
        const QString cancelled = "Order Cancelled by Aggregator";
        const QString cancelText = "Order #A17 has been cancelled by the delivery platform.";
        QTest::newRow("cancelled 16") << with({ { "update_type", "aggregator_status_change" }, { "status", 16 } })
                                      << cancelled << cancelText << 0xFFD32F2Fu << qint64(8000) << "";
        QTest::newRow("rejected 19") << with({ { "update_type", "aggregator_status_change" }, { "status", 19 } })
                                     << cancelled << cancelText << 0xFFD32F2Fu << qint64(8000) << "";
        QTest::newRow("changed, applied")
            << with({ { "update_type", "aggregator_items_changed" }, { "applied", true }, { "summary", "+1 Fries" } })
            << "Order A17 changed by the customer" << "+1 Fries" << 0xFFEF6C00u << qint64(30000) << "Print slip";
        QTest::newRow("changed, not applied")
            << with({ { "update_type", "aggregator_items_changed" }, { "applied", "true" }, { "summary", "+1 Fries" } })
            << "Order A17: change NOT applied"
            << "+1 Fries - cooking had started, so the order still shows the old items." << 0xFFD32F2Fu
            << qint64(30000) << "Print slip";
        QVariantMap anonymous { { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" },
            { "applied", true } };
        QTest::newRow("no serial, no id") << anonymous << "Order N/A changed by the customer" << "" << 0xFFEF6C00u
                                          << qint64(30000) << "Print slip";
        QVariantMap byId = anonymous;
        byId.insert("order_id", 5501);
        QTest::newRow("id for the serial") << byId << "Order 5501 changed by the customer" << "" << 0xFFEF6C00u
                                           << qint64(30000) << "Print slip";
        QTest::newRow("status 4: reload only")
            << with({ { "update_type", "aggregator_status_change" }, { "status", 4 } }) << "" << "" << 0u
            << qint64(0) << "";
    }
    void orderUpdates()
    {
        QFETCH(QVariantMap, update);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(quint32, colour);
        QFETCH(qint64, duration);
        QFETCH(QString, action);
        startFeeds();
        deliverOrder(update);
        QCOMPARE(orderReloads, 1);
        AppSnackbar& notice = AppSnackbar::instance();
        QCOMPARE(notice.showing(), !title.isEmpty());
        if (title.isEmpty())
            return;
        QCOMPARE(notice.title(), title);
        QCOMPARE(notice.message(), message);
        QCOMPARE(notice.background().rgba(), colour);
        QCOMPARE(notice.foreground(), QColor(Qt::white));
        QCOMPARE(notice.durationMs(), duration);
        QVERIFY(notice.atTop());
        QCOMPARE(notice.actionLabel(), action);
        rig->clock.advance(duration - 1);
        QVERIFY(notice.showing());
        rig->clock.advance(1);
        QVERIFY(!notice.showing());
    }

    void badUpdatesEndWithoutTheReload_data()
    {
        QTest::addColumn<QVariantMap>("update");
        QTest::newRow("status not an integer")
            << QVariantMap { { "message_type", "order_update" }, { "update_type", "aggregator_status_change" }, { "status", "16" } };
        QTest::newRow("changes not a list")
            << QVariantMap { { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" }, { "changes", "x" } };
    }
    void badUpdatesEndWithoutTheReload()
    {
        QFETCH(QVariantMap, update);
        startFeeds();
        deliverOrder(update);
        QCOMPARE(orderReloads, 0);
        QVERIFY(!AppSnackbar::instance().showing());
        QCOMPARE(printed(QStringLiteral("❌ Error handling order update")), 1);
    }

    void printSlipPrintsTheChangeOnTheKitchenPrinter()
    {
        startFeeds();
        const QVariantList changes { QVariantMap { { "name", "Fries" }, { "quantity", 1 }, { "type", "added" } } };
        deliverOrder({ { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" },
            { "applied", true }, { "changes", changes } });
        AppSnackbar::instance().runAction();
        QVERIFY(kitchen->waitForClosed(1));
        finishSlip();
        const QByteArray slip = kitchen->captures().first();
        QVERIFY(slip.contains("CHANGE"));
        QVERIFY(slip.contains("ADDED: Fries"));
        QVERIFY(slip.contains("N/A"));
    }

    void refusedSlipSaysSo()
    {
        startFeeds();
        kitchen->refuse();
        deliverOrder({ { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" },
            { "order_serial_no", "A17" },
            { "changes", QVariantList { QVariantMap { { "name", "Fries" }, { "quantity", 1 }, { "type", "added" } } } } });
        AppSnackbar::instance().runAction();
        // The manager's own retries run on the manual clock.
        finishSlip();
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Could not print the change slip"));
        QVERIFY(!AppSnackbar::instance().atTop());
        QVERIFY(!AppSnackbar::instance().message().isEmpty());
    }

    void newOrders_data()
    {
        QTest::addColumn<QVariantMap>("message");
        QTest::addColumn<int>("rings");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QStringList>("stored");
        const QVariantMap platform { { "aggregator_platform", QVariantMap { { "platform_name", "Deliveroo" } } } };
        const QVariantMap accept { { "requires_acceptance", true } };
        QTest::newRow("website") << orderFeedNewOrder(1001, 5) << 1 << 1 << QStringList { "1001" };
        QTest::newRow("mobile app") << orderFeedNewOrder("app-7", 10) << 1 << 1 << QStringList { "app-7" };
        QTest::newRow("platform with KOT data")
            << orderFeedNewOrder(2, 35, { { "has_kot_data", true }, { "requires_acceptance", true } }, platform) << 0
            << 0 << QStringList {};
        QTest::newRow("platform awaiting acceptance") << orderFeedNewOrder(3, 35, accept, platform) << 1 << 1
                                                      << QStringList { "3" };
        QTest::newRow("no platform object") << orderFeedNewOrder(4, 35, accept) << 0 << 1 << QStringList { "4" };
        QTest::newRow("print_kot") << orderFeedNewOrder(5, 46, { { "action", "print_kot" } }, platform) << 1 << 1
                                   << QStringList {};
        QTest::newRow("nothing asked") << orderFeedNewOrder(6, 45, {}, platform) << 1 << 0 << QStringList {};
        QTest::newRow("no order") << QVariantMap { { "message_type", "new_order" } } << 0 << 0 << QStringList {};
    }
    void newOrders()
    {
        QFETCH(QVariantMap, message);
        QFETCH(int, rings);
        QFETCH(int, listed);
        QFETCH(QStringList, stored);
        startFeeds();
        QSignalSpy counts(orders.get(), &OrderMqttHandler::countsChanged);
        deliverOrder(message);
        QCOMPARE(sound->loops, rings);
        QCOMPARE(orders->incomingOrderCount(), listed);
        QCOMPARE(orders->incomingOrders().size(), listed);
        if (listed) {
            // The whole message is kept.
            QCOMPARE(orders->incomingOrders().first().toMap().value("message_type").toString(), QStringLiteral("new_order"));
            QVERIFY(counts.count() > 0);
        }
        QCOMPARE(storedIds(), stored);
        if (!stored.isEmpty())
            QCOMPARE(db->getAggregatorOrders().value.first().toMap().value("order").toMap().value("order_serial_no").toString(),
                QStringLiteral("A17"));
    }

    void oneOrderTwiceIsListedTwiceStoredOnceAndReadOnce()
    {
        startFeeds();
        deliverOrder(orderFeedNewOrder(1001, 5));
        deliverOrder(orderFeedNewOrder(1001, 5));
        deliverOrder(orderFeedNewOrder(1002, 10));
        QCOMPARE(orders->incomingOrderCount(), 3);
        QCOMPARE(storedIds().size(), 2);
        QVERIFY(sound->playing);
        orders->markOrderAsRead(QStringLiteral("1001"));
        QCOMPARE(orders->incomingOrderCount(), 1);
        QCOMPARE(storedIds(), QStringList { "1002" });
        QVERIFY(sound->playing);
        orders->markOrderAsRead(QStringLiteral("1002"));
        QCOMPARE(orders->incomingOrderCount(), 0);
        QVERIFY(storedIds().isEmpty());
        QVERIFY(!sound->playing);
    }

    void soundOffListsSilently()
    {
        settings->sound = false;
        startFeeds();
        deliverOrder(orderFeedNewOrder(1001, 5));
        QCOMPARE(orders->incomingOrderCount(), 1);
        QCOMPARE(sound->loops, 0);
        orders->resumeNotificationSound();
        QCOMPARE(sound->loops, 0);
        settings->sound = true;
        orders->resumeNotificationSound();
        QCOMPARE(sound->loops, 1);
        orders->stopNotificationSound();
        QVERIFY(!sound->playing);
    }

    void restartWithThreeStoredRingsNothingAndAsksForThePanel()
    {
        startFeeds();
        deliverOrder(orderFeedNewOrder(1, 5));
        deliverOrder(orderFeedNewOrder(2, 35, { { "requires_acceptance", true } }));
        deliverOrder(orderFeedNewOrder(3, 10));
        deliverOrder(orderFeedNewOrder(4, 46, { { "action", "print_kot" } }));
        QCOMPARE(orders->incomingOrderCount(), 4);
        // The next run of the terminal.
        orders.reset();
        tables.reset();
        auto quiet = std::make_shared<OrderFeedTestSound>();
        sound = quiet;
        makeHandlers();
        QVERIFY(!orders->pendingOrdersAutoOpen());
        rig->finish(orders->initialize());
        QCOMPARE(orders->incomingOrderCount(), 3);
        QCOMPARE(quiet->loops, 0);
        QVERIFY(orders->pendingOrdersAutoOpen());
        orders->clearPendingOrdersAutoOpen();
        QVERIFY(!orders->pendingOrdersAutoOpen());
        orders->markOrderAsRead(QStringLiteral("2"));
        QCOMPARE(orders->incomingOrderCount(), 2);
    }

    void tableEventsRefreshOncePerBurst()
    {
        startFeeds();
        QVERIFY(tables->listening());
        QCOMPARE(tables->tablesTopic(), QStringLiteral("kavrin/12/tables"));
        const QByteArray changed = R"({"event":"tables_changed"})";
        deliver(QStringLiteral("kavrin/12/tables"), changed);
        rig->clock.advance(100);
        deliver(QStringLiteral("branch/12/tables"), R"({"event":"table_status_update"})");
        rig->clock.advance(100);
        deliver(QStringLiteral("kavrin/12/tables"), changed);
        rig->clock.advance(599);
        QCOMPARE(tableRefreshes, 0);
        rig->clock.advance(1);
        QCOMPARE(tableRefreshes, 1);
        rig->clock.advance(5000);
        QCOMPARE(tableRefreshes, 1);
    }

    void tablePayloadsThatAreNotEvents_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("errors");
        QTest::newRow("a JSON list") << QByteArray(R"([{"event":"tables_changed"}])") << 0;
        QTest::newRow("another event") << QByteArray(R"({"event":"order_paid"})") << 0;
        QTest::newRow("not JSON") << QByteArray("tables_changed") << 1;
    }
    void tablePayloadsThatAreNotEvents()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, errors);
        startFeeds();
        deliver(QStringLiteral("kavrin/12/tables"), payload);
        rig->clock.advance(1000);
        QCOMPARE(tableRefreshes, 0);
        QCOMPARE(printed(QStringLiteral("[TableMqtt] ❌ Handle error: ")), errors);
    }

    // A late first connection and a broker DISCONNECT both leave the feeds
    // subscribed on the client that follows.
    void feedsSubscribeAgainOnEveryConnection()
    {
        ScriptedMqttEndpoint endpoint;
        QVERIFY(endpoint.listen());
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 12 }, { "device", QJsonObject { { "id", 42 } } } });
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\nMQTT_BROKER_HOST=127.0.0.1\n"
                                            "MQTT_PORT=%1\n")
                                 .arg(endpoint.server.serverPort()));
        mqtt = std::make_unique<MqttService>(ServiceRegistry::instance().find<DeviceController>());
        makeHandlers();
        // The handlers give up waiting before the first connection is up.
        rig->finish(orders->initialize());
        rig->finish(tables->initialize());
        QVERIFY(!orders->subscribedToOrders());
        QVERIFY(printed(QStringLiteral("[TableMqtt] MQTT not ready — live table refresh unavailable")) > 0);
        auto connecting = mqtt->initializeMqtt();
        QTRY_VERIFY_WITH_TIMEOUT(mqtt->isReady(), 10000);
        const QStringList expected { "1:kavrin/12/orders", "1:kavrin/12/tables", "1:branch/12/tables" };
        QTRY_COMPARE(endpoint.subscribed, expected);
        QVERIFY(orders->subscribedToOrders());
        QVERIFY(tables->listening());

        endpoint.sendDisconnect();
        QTRY_VERIFY(!mqtt->isReady());
        QVERIFY(!orders->subscribedToOrders());
        QVERIFY(!tables->listening());
        rig->clock.advance(MqttService::reconnectPauseMs);
        QTRY_VERIFY(mqtt->isReady());
        QTRY_COMPARE(endpoint.subscribed.size(), 6);
        QCOMPARE(endpoint.subscribed.mid(3),
            (QStringList { "2:kavrin/12/orders", "2:kavrin/12/tables", "2:branch/12/tables" }));
        QVERIFY(orders->subscribedToOrders());
        QVERIFY(tables->listening());
        Q_UNUSED(connecting);
    }
};

QTEST_GUILESS_MAIN(TestOrderFeed)
#include "tst_order_feed.moc"
