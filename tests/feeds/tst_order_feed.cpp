/*
 * Checks the order and table handlers from incoming message to visible result: the list, the
 * stored copy, the sound, the notice, the printed ticket and the request to the back office. Feed
 * cases go through startFeeds(), which connects a service to a real broker and subscribes both
 * handlers, and deliver() then publishes from a second client. Decision cases use
 * decisionHandler(), which needs no broker and answers from a fake back office. The hooks tie the
 * handlers to this class's counters, printers and database. init() rebuilds that state for each
 * case and cleanup() takes it down from its users to what they use.
 */
#include "AlertSound.h"
#include "AppSnackbar.h"
#include "DatabaseService.h"
#include "DemoOrderFeed.h"
#include "FakeBackOffice.h"
#include "FeedKotMaps.h"
#include "FailedKotList.h"
#include "FeedRig.h"
#include "FeedSettings.h"
#include "LogCapture.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OrderMqttHandler.h"
#include "Preferences.h"
#include "PrintingRig.h"
#include "ScriptedMqttEndpoint.h"
#include "TableMqttHandler.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>
#include <optional>
#include <stdexcept>

namespace {
// Shared with the handler, which asks again when it needs a value, so a case can flip a switch
// after the handler was made and see the next message obey it.
class OrderFeedTestSettings : public FeedSettings {
public:
    bool primary = true;
    bool sound = true;
    bool autoPrintKot() const override { return primary; }
    bool aggregatorSound() const override { return sound; }
};

// Stands in for the speaker. The counters tell how often each call came, and playing tells whether
// a loop would still be sounding now.
class OrderFeedTestSound : public AlertSound {
public:
    int loops = 0;
    int stops = 0;
    int rings = 0;
    bool playing = false;
    void playLoop() override
    {
        ++loops;
        playing = true;
    }
    void playOnce() override
    {
        ++rings;
        // A single ring leaves no loop behind it, so playing goes to false here as well.
        playing = false;
    }
    void stop() override
    {
        ++stops;
        playing = false;
    }
};

// Goes through QJsonObject, so an empty QVariant arrives as JSON null: the key is there without a
// value.
QByteArray orderFeedJson(const QVariantMap& map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

// extra is merged into the message and orderExtra into the order inside it; both replace keys
// already set. The order is completed first, because the message takes a copy of it.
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
    std::unique_ptr<LoopbackPrinter> bar;
    std::unique_ptr<FakeBackOffice> backOffice;
    QStringList printEvents; // "kot:<kitchen>" per KOT map, "bill:<serial>" per bill
    QList<QVariantMap> kotMaps;
    // Raised after a run's results are in, while printEvents is filled when the run starts. A run
    // that throws raises neither.
    int kotsDone = 0;
    bool kotPrintThrows = false; // the KOT hook throws, as a broken driver would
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
    int bookingReloads = 0;
    int bookingOpens = 0;
    int stockSyncs = 0;
    // setStore() writes this into the store info, so a case has to fill it before startFeeds().
    QJsonObject posSettings;
    std::optional<LogCapture> log; // the console during each test

    // Counts log lines that contain the text, each line once however often the text is in it.
    int printed(const QString& text) const
    {
        const QStringList lines = log->texts();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }

    // Writes the two things the handlers take their topics and address from, the store info and
    // the environment. Device id 42 is the one the routing cases use as this terminal's own.
    void setStore(qint64 branch, const QString& api = QStringLiteral("http://127.0.0.1:9/api"))
    {
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", branch }, { "tenantId", 3 },
            { "device", QJsonObject { { "id", 42 } } }, { "posSettings", posSettings } });
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\n")
                                 .arg(api)
                                 .arg(broker.port()));
    }
    // The lambdas hold this and look the members up when called, so a printer manager or database
    // replaced later is the one used.
    OrderFeedHooks hooks()
    {
        OrderFeedHooks h;
        h.fetchOrders = [this] { ++orderReloads; };
        h.printKot = [this](QVariantMap order) -> QCoro::Task<PrintJobResult> {
            auto task = printers->printKOT(std::move(order));
            const PrintJobResult result = co_await std::move(task);
            // Counted only when the print has returned, refused or not, which is what finishSlip()
            // waits for.
            ++slipsPrinted;
            co_return result;
        };
        h.database = [this] { return db.get(); };
        h.printKotsByKitchen = [this](QVariantMap order) -> QCoro::Task<QList<PrintJobResult>> {
            // This is a coroutine, so the exception does not leave the call itself; it comes out
            // where the handler awaits the task.
            if (kotPrintThrows)
                throw std::runtime_error("printer driver crashed");
            // Noted before printing starts, so the list shows the order in which the handler
            // asked, also for a kitchen whose printer refuses.
            printEvents << QStringLiteral("kot:") + order.value("kitchen_name").toString();
            kotMaps << order;
            auto task = printers->printKOTsByKitchen(std::move(order));
            const QList<PrintJobResult> results = co_await std::move(task);
            ++kotsDone;
            co_return results;
        };
        // Bills are only recorded, so their place after the kitchen tickets can be checked without
        // a receipt printer.
        h.printBill = [this](QVariantMap order) -> QCoro::Task<> {
            printEvents << QStringLiteral("bill:") + order.value("order_serial_no").toString();
            co_return;
        };
        // Decision requests must carry this token; decisionRequests() expects it as "Bearer
        // tok-1".
        h.staff = [] { return FeedStaff { QStringLiteral("tok-1"), QStringLiteral("Mia"), 5 }; };
        h.reloadBookings = [this] { ++bookingReloads; };
        h.openBookings = [this] { ++bookingOpens; };
        h.syncItemStocks = [this] { ++stockSyncs; };
        return h;
    }
    // A connected service and both handlers started, as after a login.
    void startFeeds(qint64 branch = 12, const QString& api = QStringLiteral("http://127.0.0.1:9/api"))
    {
        // The order matters: the configuration before the service that reads it, and both spies
        // before the handlers subscribe, since a confirmation that came earlier would be missed
        // and awaitSubscription() would wait in vain.
        setStore(branch, api);
        mqtt = std::make_unique<MqttService>(ServiceRegistry::instance().find<DeviceController>());
        rig->settle(mqtt->initializeMqtt());
        QVERIFY(mqtt->isReady());
        received = std::make_unique<QSignalSpy>(mqtt.get(), &MqttService::messageReceived);
        confirmed = std::make_unique<QSignalSpy>(mqtt.get(), &MqttService::subscriptionConfirmed);
        makeHandlers();
        rig->finish(orders->initialize());
        rig->finish(tables->initialize());
        QVERIFY(publisher->connectTo(broker.port()));
        // A terminal that is not primary, or has branch 0, subscribes to no orders, and waiting
        // for a confirmation would then fail the case.
        if (orders->subscribedToOrders())
            awaitSubscription(orders->ordersTopic());
        // This is the last topic the table handler subscribes to, after its other one.
        if (tables->listening())
            awaitSubscription(QStringLiteral("branch/%1/tables").arg(branch));
    }
    // Also used with no service at all: mqtt is then null, and the case hands messages to the
    // handler directly.
    void makeHandlers()
    {
        orders = std::make_unique<OrderMqttHandler>(mqtt.get(), hooks(), settings, sound);
        tables = std::make_unique<TableMqttHandler>(mqtt.get(), [this] { ++tableRefreshes; });
    }
    // Publishes and waits until the terminal's client has the message.
    void deliver(const QString& topic, const QByteArray& payload)
    {
        // Compares with the count before, so earlier messages do not matter, but exactly one more
        // must arrive. Use it only for a topic the terminal follows.
        const auto before = received->count();
        QVERIFY(publisher->publish(topic, payload));
        QTRY_COMPARE(received->count(), before + 1);
    }
    // The topic is fixed to branch 12 on the default host, which is what startFeeds() sets up
    // without arguments.
    void deliverOrder(const QVariantMap& message) { deliver(QStringLiteral("kavrin/12/orders"), orderFeedJson(message)); }
    // The broker acknowledged the subscription: a message published now reaches us.
    void awaitSubscription(const QString& topic)
    {
        const auto matches = [&](const QList<QVariant>& m) { return m.at(0).toString() == topic; };
        QTRY_VERIFY(std::any_of(confirmed->begin(), confirmed->end(), matches));
        // The confirmation is used up, so a later wait for the same topic needs a new one. Without
        // this, subscribing again after a switch-off would be passed by the old confirmation.
        confirmed->erase(std::find_if(confirmed->begin(), confirmed->end(), matches));
    }
    // The slip ends when the printer has taken it; no clock wait is in its
    // way, and moving the clock would only bring its limits nearer.
    void finishSlip()
    {
        QTRY_COMPARE_WITH_TIMEOUT(slipsPrinted, 1, 60000);
    }
    void usePrinters(const QList<ThermalPrinter>& list)
    {
        // The old manager goes before the printer list it was built on is replaced.
        printers.reset();
        auto platform = std::make_unique<PrinterPlatform>();
        platform->connector = std::make_unique<ScanConnector>();
        platform->bluetooth = std::make_unique<SwitchBridge>();
        platform->queue = std::make_unique<NoPrinterQueue>();
        // The list reaches the manager only through the storage, so it has to be saved before
        // initialize() runs.
        PrinterStorage::create()->saveConnectedPrinters(list);
        printers = std::make_unique<PrinterManager>(std::move(platform));
        QCoro::waitFor(printers->initialize());
    }
    // Grill on the first loopback printer (also the general kitchen's), Bar on the second.
    void useGrillAndBar()
    {
        ThermalPrinter barPrinter = loopbackPrinter("bar", *bar, PrinterPurpose::kot, QStringLiteral("Bar"));
        // Leaves Grill as the default printer, which therefore also takes tickets for a kitchen
        // that has no printer of its own.
        barPrinter.isDefault = false;
        usePrinters({ loopbackPrinter("grill", *kitchen, PrinterPurpose::kot, QStringLiteral("Grill")), barPrinter });
    }
    // A handler without a broker, answering to the fake back office.
    void decisionHandler()
    {
        // The fake back office must be listening before its address is written to the
        // configuration.
        backOffice = std::make_unique<FakeBackOffice>();
        QVERIFY(backOffice->listen());
        setStore(12, backOffice->apiBase());
        orders = std::make_unique<OrderMqttHandler>(nullptr, hooks(), settings, sound);
        // Short, for the case whose request is never answered.
        orders->setDecisionTimeout(3000);
        // One platform order, id 9, waits from the start. A decision that succeeds brings the
        // count from 1 to 0 and one that fails leaves it at 1.
        orders->restoreIncomingOrders({ orderFeedNewOrder(9, 35) });
    }
    // KOT runs started without waiting, to their end: as with the slip, the
    // manual clock stays where it is.
    void awaitKotPrints(int count)
    {
        // count is the total since init(), not the number of further runs: a second ticket is
        // awaited with 2.
        QTRY_COMPARE_WITH_TIMEOUT(kotsDone, count, 60000);
    }
    // Reads the database and not the handler's list, so what was saved is checked apart from what
    // is shown.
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
        // The rig is made first and destroyed last, since everything else in a case runs on its
        // clock and settings.
        rig = std::make_unique<FeedRig>(12);
        db = std::make_unique<DatabaseService>();
        QVERIFY(db->initializeOnFirstUse());
        settings = std::make_shared<OrderFeedTestSettings>();
        sound = std::make_shared<OrderFeedTestSound>();
        kitchen = std::make_unique<LoopbackPrinter>();
        QVERIFY(kitchen->start());
        bar = std::make_unique<LoopbackPrinter>();
        QVERIFY(bar->start());
        usePrinters({ loopbackPrinter("kitchen", *kitchen, PrinterPurpose::kot) });
        printEvents.clear();
        kotMaps.clear();
        kotsDone = 0;
        kotPrintThrows = false;
        // Preferences outlive a case, and some cases switch KOT printing off or store a template;
        // both keys are removed so the next case starts from the defaults.
        Preferences::instance().remove(QStringLiteral("kot_print_enabled"));
        Preferences::instance().remove(QStringLiteral("receipt_template_config"));
        publisher = std::make_unique<MqttTestClient>();
        orderReloads = tableRefreshes = slipsPrinted = 0;
        bookingReloads = bookingOpens = stockSyncs = 0;
        posSettings = {};
        // The notice is a process-wide object; one left showing would answer for the next case.
        AppSnackbar::instance().reset();
        // Started last, so the set-up's own lines are not counted by printed().
        log.emplace();
    }
    void cleanup()
    {
        // Copied before the capture ends, then printed only if the case failed.
        const QStringList lines = log->texts();
        log.reset();
        if (QTest::currentTestFailed())
            for (const QString& line : std::as_const(lines))
                fprintf(stderr, "  | %s\n", qPrintable(line));
        publisher.reset();
        // From here on users go before what they use: the spies and handlers before the service
        // they point at, the handlers before the printers and database their hooks reach, and the
        // rig after all of them.
        received.reset();
        confirmed.reset();
        tables.reset();
        orders.reset();
        mqtt.reset();
        printers.reset();
        kitchen.reset();
        bar.reset();
        backOffice.reset();
        // Closed explicitly before it is destroyed, once the handlers that save to it are gone.
        db->closeDatabase();
        db.reset();
        AppSnackbar::instance().reset();
        rig.reset();
    }

    // The API host chooses the topic's prefix and the primary switch decides whether there is a
    // topic at all, so the last row expects an empty one.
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
        // Set before startFeeds(), because the handler decides about the orders topic while it
        // initializes.
        settings->primary = primary;
        startFeeds(12, api);
        QCOMPARE(orders->subscribedToOrders(), primary);
        QCOMPARE(orders->ordersTopic(), topic);
        if (!primary)
            QVERIFY(printed(QStringLiteral("not the Primary Print Terminal")) > 0);
    }

    // Leaving and joining the topic again must not attach the handler twice: a second attachment
    // would ring and list the one order two times.
    void switchedOffAndOnAnOrderRingsAndListsOnce()
    {
        startFeeds();
        rig->finish(orders->unsubscribeFromOrders());
        QVERIFY(!orders->subscribedToOrders());
        rig->finish(orders->subscribeToOrdersIfEnabled());
        QVERIFY(orders->subscribedToOrders());
        // startFeeds() used up the first confirmation, so this waits for the one that belongs to
        // the new subscription.
        awaitSubscription(orders->ordersTopic());
        deliverOrder(orderFeedNewOrder(501, 5));
        QCOMPARE(orders->incomingOrderCount(), 1);
        QCOMPARE(sound->loops, 1);
        QCOMPARE(storedIds(), QStringList { "501" });
    }

    // Restoring the stored list does not depend on a subscription: with branch 0 neither handler
    // listens, yet the saved order is back and asks for the panel to open.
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

    // One kept from before is not restored either; each says why in the log.
    // A text id is an id.
    void ordersWithoutAnIdAreNotListed()
    {
        // Three are stored, with a number, a text and an empty id. Two come back and the third is
        // refused with a log line.
        QVERIFY(db->saveAggregatorOrder(orderFeedNewOrder(77, 5)));
        QVERIFY(db->saveAggregatorOrder(orderFeedNewOrder("app-9", 5)));
        QVERIFY(db->saveAggregatorOrder(orderFeedNewOrder("", 5)));
        startFeeds();
        QCOMPARE(orders->incomingOrderCount(), 2);
        // The live order carries a null id and is refused too, so the line has been printed twice
        // in all, once for each way in, and nothing has rung.
        deliverOrder(orderFeedNewOrder(QVariant(), 10));
        QCOMPARE(orders->incomingOrderCount(), 2);
        QCOMPARE(sound->loops, 0);
        QCOMPARE(printed(QStringLiteral("[OrderMqtt] ❌ Order without an id not listed (serial A17)")), 2);
    }

    // Each row gives the payload, how many orders it lists and the line it must leave in the log.
    void routing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("line");
        const QVariantMap order = orderFeedNewOrder(9, 5);
        // The device id equals the one setStore() writes, so the message counts as this terminal's
        // own echo.
        QVariantMap own = order;
        own.insert("device_id", 42);
        QVariantMap ownAsText = order;
        // The comparison is by type as well as value: "42" as text is not the number 42, so the
        // order is treated as another sender's and listed.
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
        // Delivered through the broker, so the handler gets bytes as they come from outside,
        // broken JSON included.
        deliver(QStringLiteral("kavrin/12/orders"), payload);
        QCOMPARE(orders->incomingOrderCount(), listed);
        QCOMPARE(printed(line), 1);
        // A message that failed does not stop the next one.
        deliverOrder(orderFeedNewOrder(10, 10));
        // The second order has another id and is valid, so exactly one more must be listed,
        // whatever the first payload did.
        QCOMPARE(orders->incomingOrderCount(), listed + 1);
    }

    // An empty title marks a row in which no notice may appear; its remaining columns are then not
    // looked at.
    void orderUpdates_data()
    {
        QTest::addColumn<QVariantMap>("update");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("action");
        const QVariantMap base { { "message_type", "order_update" }, { "order_serial_no", "A17" } };
        // Returns a copy of the base message with more keys, so the rows do not affect one
        // another.
        auto with = [&](const QVariantMap& more) {
            QVariantMap m = base;
            m.insert(more);
            return m;
        };
        // Status 16 and status 19 lead to the same notice, so they share its texts.
        const QString cancelled = "Order Cancelled by Aggregator";
        const QString cancelText = "Order #A17 has been cancelled by the delivery platform.";
        QTest::newRow("cancelled 16") << with({ { "update_type", "aggregator_status_change" }, { "status", 16 } })
                                      << cancelled << cancelText << 0xFFD32F2Fu << qint64(8000) << "";
        QTest::newRow("rejected 19") << with({ { "update_type", "aggregator_status_change" }, { "status", 19 } })
                                     << cancelled << cancelText << 0xFFD32F2Fu << qint64(8000) << "";
        QTest::newRow("changed, applied")
            << with({ { "update_type", "aggregator_items_changed" }, { "applied", true }, { "summary", "+1 Fries" } })
            << "Order A17 changed by the customer" << "+1 Fries" << 0xFFEF6C00u << qint64(30000) << "Print slip";
        // applied is the text "true" here, not the boolean, and so counts as not applied: the
        // title changes and the warning is added after the summary.
        QTest::newRow("changed, not applied")
            << with({ { "update_type", "aggregator_items_changed" }, { "applied", "true" }, { "summary", "+1 Fries" } })
            << "Order A17: change NOT applied"
            << "+1 Fries - cooking had started, so the order still shows the old items." << 0xFFD32F2Fu
            << qint64(30000) << "Print slip";
        // With neither serial nor id the title falls back to N/A; with no summary the message is
        // empty.
        QVariantMap anonymous { { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" },
            { "applied", true } };
        QTest::newRow("no serial, no id") << anonymous << "Order N/A changed by the customer" << "" << 0xFFEF6C00u
                                          << qint64(30000) << "Print slip";
        QVariantMap byId = anonymous;
        // The order id takes the serial's place when only the id is known.
        byId.insert("order_id", 5501);
        QTest::newRow("id for the serial") << byId << "Order 5501 changed by the customer" << "" << 0xFFEF6C00u
                                           << qint64(30000) << "Print slip";
        // A status that is no cancellation still reloads the orders but shows nothing.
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
        // The reload happens once in each row, with or without a notice.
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
        // Tests the edge of the duration: for 8000 ms the notice still shows at 7999 and is gone
        // at 8000.
        rig->clock.advance(duration - 1);
        QVERIFY(notice.showing());
        rig->clock.advance(1);
        QVERIFY(!notice.showing());
    }

    // The wrong type in one field fails the whole update: a status of "16" as text is not read as
    // the number 16.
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
        // The error ends the handling before either effect, so there is no reload and no notice,
        // only one line in the log.
        QCOMPARE(orderReloads, 0);
        QVERIFY(!AppSnackbar::instance().showing());
        QCOMPARE(printed(QStringLiteral("❌ Error handling order update")), 1);
    }

    void printSlipPrintsTheChangeOnTheKitchenPrinter()
    {
        startFeeds();
        const QVariantList changes { QVariantMap { { "name", "Fries" }, { "quantity", 1 }, { "type", "added" } } };
        // No serial and no order id are sent, which is why the slip must show N/A below.
        deliverOrder({ { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" },
            { "applied", true }, { "changes", changes } });
        // Presses the notice's button; the slip is printed on request, not when the message
        // arrives.
        AppSnackbar::instance().runAction();
        // Waits until the printer's connection has closed, so the capture holds the whole slip
        // before it is read.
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
        // The printer refuses only now, after the feeds are up, so the refusal touches nothing but
        // the slip.
        kitchen->refuse();
        deliverOrder({ { "message_type", "order_update" }, { "update_type", "aggregator_items_changed" },
            { "order_serial_no", "A17" },
            { "changes", QVariantList { QVariantMap { { "name", "Fries" }, { "quantity", 1 }, { "type", "added" } } } } });
        AppSnackbar::instance().runAction();
        // The manager's own retries run on the manual clock.
        finishSlip();
        // The failure replaces the change notice, and unlike that one it is not shown at the top.
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Could not print the change slip"));
        QVERIFY(!AppSnackbar::instance().atTop());
        QVERIFY(!AppSnackbar::instance().message().isEmpty());
    }

    // rings counts started loops, listed the orders shown and stored the ids in the database. The
    // three are decided separately, as the rows from platform orders show.
    void newOrders_data()
    {
        QTest::addColumn<QVariantMap>("message");
        QTest::addColumn<int>("rings");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QStringList>("stored");
        const QVariantMap platform { { "aggregator_platform", QVariantMap { { "platform_name", "Deliveroo" } } } };
        const QVariantMap accept { { "requires_acceptance", true } };
        // Sources 5 and 10 wait for a decision by themselves; they need no requires_acceptance.
        QTest::newRow("website") << orderFeedNewOrder(1001, 5) << 1 << 1 << QStringList { "1001" };
        QTest::newRow("mobile app") << orderFeedNewOrder(1007, 10) << 1 << 1 << QStringList { "1007" };
        // No order id to decide by: neither rung nor listed.
        QTest::newRow("website without an id") << orderFeedNewOrder(QVariant(), 5) << 0 << 0 << QStringList {};
        QTest::newRow("app order with a text id") << orderFeedNewOrder("app-7", 10) << 1 << 1
                                                  << QStringList { "app-7" };
        QTest::newRow("website with an empty id") << orderFeedNewOrder("", 5) << 0 << 0 << QStringList {};
        QTest::newRow("platform without an id") << orderFeedNewOrder(QVariant(), 35, accept, platform) << 0 << 0
                                                << QStringList {};
        // KOT data outweighs requires_acceptance: the order is neither rung nor listed.
        QTest::newRow("platform with KOT data")
            << orderFeedNewOrder(2, 35, { { "has_kot_data", true }, { "requires_acceptance", true } }, platform) << 0
            << 0 << QStringList {};
        QTest::newRow("platform awaiting acceptance") << orderFeedNewOrder(3, 35, accept, platform) << 1 << 1
                                                      << QStringList { "3" };
        // The missing platform object silences the ring only; the order is still listed and saved.
        QTest::newRow("no platform object") << orderFeedNewOrder(4, 35, accept) << 0 << 1 << QStringList { "4" };
        // A print_kot order rings and is listed but not saved, so it does not come back after a
        // restart.
        QTest::newRow("print_kot") << orderFeedNewOrder(5, 46, { { "action", "print_kot" } }, platform) << 1 << 1
                                   << QStringList {};
        // Nothing to decide and nothing to print: the terminal rings, but the order goes into no
        // list.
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
        // Set up after startFeeds(), so it counts only what this message changes.
        QSignalSpy counts(orders.get(), &OrderMqttHandler::countsChanged);
        deliverOrder(message);
        QCOMPARE(sound->loops, rings);
        QCOMPARE(orders->incomingOrderCount(), listed);
        // The count and the list are separate properties and must agree.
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

    // The list keeps each delivery, while the store keeps one record per id: 1001 twice and 1002
    // once make three listed and two stored.
    void oneOrderTwiceIsListedTwiceStoredOnceAndReadOnce()
    {
        startFeeds();
        deliverOrder(orderFeedNewOrder(1001, 5));
        deliverOrder(orderFeedNewOrder(1001, 5));
        deliverOrder(orderFeedNewOrder(1002, 10));
        QCOMPARE(orders->incomingOrderCount(), 3);
        QCOMPARE(storedIds().size(), 2);
        QVERIFY(sound->playing);
        // Reading by id removes both entries of 1001 at once, from 3 to 1. The sound goes on
        // because 1002 still waits, and stops only with the last one.
        orders->markOrderAsRead(QStringLiteral("1001"));
        QCOMPARE(orders->incomingOrderCount(), 1);
        QCOMPARE(storedIds(), QStringList { "1002" });
        QVERIFY(sound->playing);
        orders->markOrderAsRead(QStringLiteral("1002"));
        QCOMPARE(orders->incomingOrderCount(), 0);
        QVERIFY(storedIds().isEmpty());
        QVERIFY(!sound->playing);
    }

    // The id a listed or stored record is marked read by.
    void incomingOrderIds_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("expected");
        // JSON numbers arrive as doubles, so a whole one must come out as "1001", without a
        // decimal part, to match the text id it is marked read by.
        QTest::newRow("whole number") << QVariant(1001.0) << "1001";
        QTest::newRow("integer") << QVariant(qint64(1002)) << "1002";
        QTest::newRow("text") << QVariant("A17") << "A17";
        QTest::newRow("fraction") << QVariant(10.5) << "10.5";
        // Too large for a 64-bit integer, so it must stay a double's text and not be converted.
        QTest::newRow("beyond 64 bits") << QVariant(1e300) << "1e+300";
        // A record without an id gives an empty text, the value by which such orders are refused.
        QTest::newRow("none") << QVariant() << "";
    }
    void incomingOrderIds()
    {
        QFETCH(QVariant, id);
        QFETCH(QString, expected);
        const QVariantMap record { { "order", QVariantMap { { "id", id } } } };
        QCOMPARE(OrderMqttHandler::incomingOrderId(record), expected);
    }

    void soundOffListsSilently()
    {
        // The switch silences the ring only; the order is listed as usual.
        settings->sound = false;
        startFeeds();
        deliverOrder(orderFeedNewOrder(1001, 5));
        QCOMPARE(orders->incomingOrderCount(), 1);
        QCOMPARE(sound->loops, 0);
        // Resuming asks the setting again: nothing while it is off, one loop once it is on,
        // because an order is still waiting.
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
        // The print_kot order is listed but not stored, so of the four shown here only three can
        // return.
        deliverOrder(orderFeedNewOrder(4, 46, { { "action", "print_kot" } }));
        QCOMPARE(orders->incomingOrderCount(), 4);
        // The next run of the terminal.
        orders.reset();
        tables.reset();
        // A new sound object, so that its counters start from zero; it has to be in place before
        // makeHandlers() passes it on.
        auto quiet = std::make_shared<OrderFeedTestSound>();
        sound = quiet;
        makeHandlers();
        // Only initialize() reads the store, so a handler just made asks for nothing yet.
        QVERIFY(!orders->pendingOrdersAutoOpen());
        rig->finish(orders->initialize());
        QCOMPARE(orders->incomingOrderCount(), 3);
        QCOMPARE(quiet->loops, 0);
        QVERIFY(orders->pendingOrdersAutoOpen());
        orders->clearPendingOrdersAutoOpen();
        QVERIFY(!orders->pendingOrdersAutoOpen());
        // The restored records can be marked read by id like live ones, which brings 3 to 2.
        orders->markOrderAsRead(QStringLiteral("2"));
        QCOMPARE(orders->incomingOrderCount(), 2);
    }

    // Three events, on both table topics and with two event names, fall at 0, 100 and 200 ms. The
    // one refresh comes at 800 ms, which is 600 ms after the last of them.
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
        // One millisecond before that point nothing may have run.
        rig->clock.advance(599);
        QCOMPARE(tableRefreshes, 0);
        rig->clock.advance(1);
        QCOMPARE(tableRefreshes, 1);
        // Five more seconds bring no second refresh, so the earlier events left no timer behind.
        rig->clock.advance(5000);
        QCOMPARE(tableRefreshes, 1);
    }

    // Valid JSON that is no table event is passed over in silence; only text that is not JSON
    // leaves an error line.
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
        // Longer than the 600 ms a real event would wait, so a refresh started by mistake would
        // show.
        rig->clock.advance(1000);
        QCOMPARE(tableRefreshes, 0);
        QCOMPARE(printed(QStringLiteral("[TableMqtt] ❌ Handle error: ")), errors);
    }

    // Bookings reach every terminal: one notice, ring and count per booking
    // within 30 s whichever of its two topics brings it; stock events start
    // an item-stock sync only where stock checks are on.
    void bookingAndStockTopics_data()
    {
        QTest::addColumn<bool>("stockChecks");
        QTest::newRow("stock checks") << true;
        QTest::newRow("no stock checks") << false;
    }
    void bookingAndStockTopics()
    {
        QFETCH(bool, stockChecks);
        // Set before startFeeds(), so no orders topic is joined and the case shows that bookings
        // do not depend on it.
        settings->primary = false; // not needed for these topics
        // Goes into the store info written by startFeeds(), from which the stock switch is read.
        posSettings = { { "inventory_stock_check_enabled", stockChecks } };
        startFeeds();
        awaitSubscription("kavrin/12/reservations");
        awaitSubscription("resb-12");
        awaitSubscription("kavrin/trigger-notification");
        // The stock topic is followed exactly when the switch is on.
        QCOMPARE(orders->followedTopics().contains("kavrin/12/stock"), stockChecks);
        const QByteArray booking = orderFeedJson({ { "event", "new_reservation" },
            { "data", QVariantMap { { "reservation_id", 31 }, { "customer_name", "Priya" },
                          { "guest_count", 4 }, { "reserved_date", "2025-03-07" }, { "reserved_time", "19:30" } } } });
        deliver("kavrin/12/reservations", booking);
        // The same reservation over the second topic within the 30 s: one count, one ring, one
        // reload.
        deliver("resb-12", booking);
        QCOMPARE(orders->reservationCount(), 1);
        QCOMPARE(sound->rings, 1);
        QCOMPARE(bookingReloads, 1);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("New Table Reservation"));
        // Name, guests, date and time are joined by a middle dot; bookingNotices() covers the
        // parts that may be missing.
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Priya has booked · 4 guests · 2025-03-07 · 19:30"));
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFF6A1B9A));
        QCOMPARE(AppSnackbar::instance().durationMs(), 20000);
        // 40 s is past the 30 s in which a repeat is dropped, so the same booking now counts as
        // new.
        rig->clock.advance(40000);
        deliver("resb-12", booking);
        QCOMPARE(orders->reservationCount(), 2);
        QCOMPARE(sound->rings, 2);
        // Tapping the notice opens the bookings and clears the count in one step.
        AppSnackbar::instance().tap();
        QCOMPARE(orders->reservationCount(), 0);
        QCOMPARE(bookingOpens, 1);

        const QByteArray stock = orderFeedJson({ { "event", "stock_received" } });
        if (stockChecks) {
            awaitSubscription("kavrin/12/stock");
            // The event name sits inside data here and not at the top, and it must be recognised
            // there as well.
            deliver("stock-12", orderFeedJson({ { "data", QVariantMap { { "event", "stock_received" } } } }));
            QCOMPARE(stockSyncs, 1);
        } else {
            // Nothing listens: the booking published after it arrives alone.
            QVERIFY(publisher->publish("kavrin/12/stock", stock));
            deliver("kavrin/12/reservations", booking);
            // Three bookings came before and this is the fourth. The broker keeps one publisher's
            // order, so a stock message that was followed would have arrived first and made it
            // five.
            QCOMPARE(received->count(), 4);
            QCOMPARE(stockSyncs, 0);
        }
    }

    // Parts that are missing drop out together with their separator, and a single guest is written
    // without the plural.
    void bookingNotices_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("one guest") << QVariantMap { { "customer_name", "Ravi" }, { "guest_count", 1 } }
                                   << "New Table Reservation" << "Ravi has booked · 1 guest";
        // An appointment never shows guests, even when a count of 3 is sent.
        QTest::newRow("appointment without guests")
            << QVariantMap { { "type", "appointment" }, { "customer_name", "Mira" }, { "guest_count", 3 },
                   { "reserved_time", "10:00" } }
            << "New Appointment" << "Mira has booked · 10:00";
        // With no name the sentence falls back to "A customer".
        QTest::newRow("nothing but the event") << QVariantMap {} << "New Table Reservation" << "A customer has booked";
    }
    void bookingNotices()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // No service is needed, as the payload is handed straight to the handler.
        makeHandlers();
        const QByteArray payload = orderFeedJson({ { "event", "new_reservation" }, { "data", data } });
        // Without an id no repeat is dropped.
        orders->handleReservationMessage(QString::fromUtf8(payload));
        orders->handleReservationMessage(QString::fromUtf8(payload));
        // Both calls count: the data has no reservation_id, so there is nothing to recognise a
        // repeat by.
        QCOMPARE(orders->reservationCount(), 2);
        QCOMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), message);
    }

    // An alert without a branch_id is for every branch; one for branch 13 must leave the notice
    // untouched on branch 12, hence the empty message.
    void triggerNotifications_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("message");
        // Leaves the key out when no branch is given, instead of sending it as null.
        const auto paneer = [](const QVariant& branch) {
            QVariantMap data { { "item_name", "Paneer" }, { "current_stock", 2 }, { "unit_type", "kg" } };
            if (branch.isValid())
                data.insert("branch_id", branch);
            return data;
        };
        QTest::newRow("this branch") << paneer(12) << "Paneer — 2 kg remaining";
        QTest::newRow("every branch") << paneer(QVariant()) << "Paneer — 2 kg remaining";
        QTest::newRow("another branch") << paneer(13) << "";
    }
    void triggerNotifications()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, message);
        // The handler compares the alert's branch with the stored one, so the store must be set
        // first.
        setStore(12);
        makeHandlers();
        orders->handleTriggerNotification(
            QString::fromUtf8(orderFeedJson({ { "event", "low-stock-alert" }, { "data", data } })));
        QCOMPARE(AppSnackbar::instance().message(), message);
        if (!message.isEmpty()) {
            QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Low Stock Alert"));
            QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFEF6C00));
            QCOMPARE(AppSnackbar::instance().durationMs(), 8000);
        }
    }

    // A late first connection and a broker DISCONNECT both leave the feeds
    // subscribed on the client that follows.
    void feedsSubscribeAgainOnEveryConnection_data()
    {
        QTest::addColumn<bool>("stockChecks");
        QTest::addColumn<QStringList>("topics");
        // The order of these lists matters: the endpoint's record is compared with them entry by
        // entry, orders handler first, then the table handler.
        const QStringList common { "kavrin/12/orders", "kavrin/12/reservations", "resb-12" };
        const QStringList tail { "kavrin/trigger-notification", "kavrin/12/tables", "branch/12/tables" };
        QTest::newRow("stock checks") << true << common + QStringList { "kavrin/12/stock", "stock-12" } + tail;
        QTest::newRow("no stock checks") << false << common + tail;
    }
    void feedsSubscribeAgainOnEveryConnection()
    {
        QFETCH(bool, stockChecks);
        QFETCH(QStringList, topics);
        ScriptedMqttEndpoint endpoint;
        QVERIFY(endpoint.listen());
        // Written out here because setStore() would put the real broker's port into the
        // configuration, while this case needs the scripted endpoint.
        StoreInfoManager::saveStoreInfo(QJsonObject { { "branchId", 12 }, { "device", QJsonObject { { "id", 42 } } },
            { "posSettings", QJsonObject { { "inventory_stock_check_enabled", stockChecks } } } });
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\nMQTT_BROKER_HOST=127.0.0.1\n"
                                            "MQTT_PORT=%1\n")
                                 .arg(endpoint.server.serverPort()));
        // Made but not started: the handlers have to come first to find no connection.
        mqtt = std::make_unique<MqttService>(ServiceRegistry::instance().find<DeviceController>());
        makeHandlers();
        // The handlers give up waiting before the first connection is up.
        rig->finish(orders->initialize());
        rig->finish(tables->initialize());
        QVERIFY(!orders->subscribedToOrders());
        QVERIFY(printed(QStringLiteral("[TableMqtt] MQTT not ready — live table refresh unavailable")) > 0);
        QVERIFY(printed(QStringLiteral("❌ MQTT not ready — reservation notifications unavailable")) > 0);
        // The handlers are not initialized a second time; the connection alone must make them
        // subscribe.
        auto connecting = mqtt->initializeMqtt();
        QTRY_VERIFY_WITH_TIMEOUT(mqtt->isReady(), 10000);
        // Builds the record expected for one connection, for instance "2:resb-12" for that topic
        // on the second.
        const auto onConnection = [&](int number) {
            QStringList out;
            for (const QString& topic : topics)
                out << QStringLiteral("%1:%2").arg(number).arg(topic);
            return out;
        };
        QTRY_COMPARE(endpoint.subscribed, onConnection(1));
        QVERIFY(orders->subscribedToOrders());
        QVERIFY(tables->listening());

        // The broker ends the connection itself, so the service makes a new client, which knows
        // none of the old topics.
        endpoint.sendDisconnect();
        QTRY_VERIFY(!mqtt->isReady());
        // Both handlers must stop claiming a subscription as soon as the connection is gone, not
        // only when the next one is up.
        QVERIFY(!orders->subscribedToOrders());
        QVERIFY(!tables->listening());
        rig->clock.advance(MqttService::reconnectPauseMs);
        QTRY_VERIFY(mqtt->isReady());
        // Six topics, or eight with stock checks, so 12 or 16 records after two connections; a
        // handler that subscribed twice would exceed that.
        QTRY_COMPARE(endpoint.subscribed.size(), 2 * topics.size());
        // Skips the first connection's records and compares the rest in order.
        QCOMPARE(endpoint.subscribed.mid(topics.size()), onConnection(2));
        QVERIFY(orders->subscribedToOrders());
        QVERIFY(tables->listening());
        // The task is held to the end of the case; isReady() is polled in its place.
        Q_UNUSED(connecting);
    }

    // The ticket of a "new_kot" message, built straight from its order.
    void directKotMap_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<QVariantMap>("kot");
        QTest::addColumn<QVariantMap>("expected");
        // The kitchen part that most rows share, so a row has to spell out only the order fields
        // it is about.
        const QVariantMap kot { { "kot_number", "K-1" }, { "kitchen_name", "Grill" } };
        const QVariantMap seated { { "table_number", "T4" }, { "section_name", "Terrace" }, { "waiter_name", "Ana" },
            { "customer_name", "Walk-in Customer" } };
        // The four codes of the feed; 7 also means dine-in and has its own row below.
        for (const auto& [code, name] : { std::pair { 1, "Dine In" }, { 2, "Takeaway" }, { 3, "Delivery" },
                 { 4, "Drive Thru" } })
            QTest::addRow("type %d", code) << QVariantMap { { "order_type", code } } << kot
                                           << QVariantMap { { "order_type", name } };
        // Dine-in puts section and table together as "Terrace - T4", names the waiter and blanks
        // the walk-in placeholder, since the table already says whose order it is.
        QVariantMap captain = seated;
        captain.insert("order_type", 7);
        QTest::newRow("7 is dine-in with table and waiter")
            << captain << kot
            << QVariantMap { { "order_type", "Dine In" }, { "table_name", "Terrace - T4" }, { "waiter_name", "Ana" },
                   { "customer_name", "" } };
        // With an empty section the table stands alone, without the dash.
        QVariantMap noSection = seated;
        noSection.insert("section_name", "");
        QTest::newRow("no section") << noSection << kot << QVariantMap { { "table_name", "T4" } };
        // Same order data, another type: table and waiter are left out and the customer's name is
        // kept, placeholder or not.
        QVariantMap takeaway = seated;
        takeaway.insert("order_type", 2);
        QTest::newRow("takeaway keeps the name only")
            << takeaway << kot
            << QVariantMap { { "table_name", "" }, { "waiter_name", "" }, { "customer_name", "Walk-in Customer" } };
        QTest::newRow("no kitchen") << QVariantMap {} << QVariantMap { { "kot_number", "K-2" } }
                                    << QVariantMap { { "kitchen_name", "General Kitchen" }, { "kot_number", "K-2" } };
        // Notes fill the cooking instruction when none is sent and also stay under their own key;
        // the serial becomes the order number.
        QTest::newRow("notes stand in for the instruction")
            << QVariantMap { { "notes", "No onions" }, { "order_serial_no", "A17" }, { "tenant_name", "Kavrin" } } << kot
            << QVariantMap { { "cooking_instruction", "No onions" }, { "notes", "No onions" },
                   { "order_number", "A17" }, { "tenant_name", "Kavrin" }, { "branch_id", 12 } };
    }
    void directKotMap()
    {
        QFETCH(QVariantMap, order);
        QFETCH(QVariantMap, kot);
        QFETCH(QVariantMap, expected);
        KotPrintContext context;
        // No row's order carries a branch, so the branch_id of 12 on the ticket comes from here.
        context.branchId = 12;
        const QVariantMap map
            = FeedKotMaps::directKot(QJsonObject::fromVariantMap(kot), QJsonObject::fromVariantMap(order), context);
        // Only the keys a row names are compared, and as text, so 12 equals "12" and a key missing
        // from the ticket equals an expected empty text.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(map.value(it.key()).toString(), it.value().toString());
    }

    void directKotLinesCarryOnlyTheirSixKeys()
    {
        // The first line carries extra fields, a price among them, that must not reach the ticket.
        // The second uses the other spellings, item_variations and addons.
        const QVariantList items {
            QVariantMap { { "quantity", 2 }, { "item_name", "Open Burger" }, { "is_open_item", 1 }, { "price", 9 },
                { "variations", QVariantList { QVariantMap { { "variation_name", "custom_price" } } } } },
            QVariantMap { { "quantity", 1 }, { "item_name", "Cola" }, { "addons", QVariantList { "Ice" } },
                { "item_variations",
                    QVariantList { QVariantMap { { "variation_name", "Custom_Price" } },
                        QVariantMap { { "variation_name", "Large" } } } } },
        };
        const QVariantMap map = FeedKotMaps::directKot(
            QJsonObject::fromVariantMap({ { "kitchen_name", "Bar" }, { "items", items } }), {}, {});
        const QVariantList lines = map.value("items").toList();
        // The lines are given under both names, items and order_items, with the same content.
        QCOMPARE(map.value("order_items").toList(), lines);
        QCOMPARE(lines.size(), 2);
        // Alphabetical, because a QVariantMap returns its keys sorted.
        const QStringList keys { "extras", "item_name", "kitchen_name", "notes", "quantity", "variations" };
        QCOMPARE(lines.at(0).toMap().keys(), keys);
        QCOMPARE(lines.at(1).toMap().keys(), keys);
        // The custom_price variation only marks an open price and is filtered out, whatever its
        // case: Custom_Price in the second line goes too, while Large stays.
        QCOMPARE(lines.at(0).toMap().value("variations").toList().size(), 0);
        QCOMPARE(lines.at(1).toMap().value("variations").toList(),
            (QVariantList { QVariantMap { { "variation_name", "Large" } } }));
        QCOMPARE(lines.at(1).toMap().value("extras").toList(), QVariantList { "Ice" });
        // The lines name no kitchen themselves and take over the ticket's.
        QCOMPARE(lines.at(1).toMap().value("kitchen_name").toString(), QStringLiteral("Bar"));
    }

    // Each text runs in two time zones and must give the same result: a timestamp without an
    // offset is shown as written, not shifted.
    void formatOrderTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const QByteArray& zone : { QByteArray("UTC"), QByteArray("Asia/Kolkata") }) {
            QTest::addRow("%s evening", zone.constData()) << zone << "2024-05-01T18:30:00" << "6:30PM";
            // The hour 0 is written as 12 in the twelve-hour form, so 00:07 becomes 12:07AM.
            QTest::addRow("%s after midnight", zone.constData()) << zone << "2024-05-01T00:07:00" << "12:07AM";
            QTest::addRow("%s noon", zone.constData()) << zone << "2024-05-01T12:30:00" << "12:30PM";
            // A text that is no timestamp is searched for a time, which is returned as it stands;
            // without one the whole text comes back.
            QTest::addRow("%s text with a time", zone.constData()) << zone << "Today 7:45 pm" << "7:45 pm";
            QTest::addRow("%s text without", zone.constData()) << zone << "tomorrow" << "tomorrow";
            QTest::addRow("%s empty", zone.constData()) << zone << "" << "";
        }
    }
    void formatOrderTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // TZ belongs to the whole process, so it is put back before the comparison: a failing
        // QCOMPARE returns at once and would leave the changed zone to later cases.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library reads TZ again only when told to, after the change and after the restore.
        tzset();
        const QString got = FeedKotMaps::formatOrderTime(text);
        qputenv("TZ", before);
        tzset();
        QCOMPARE(got, expected);
    }

    // Only an object with at least one key counts as a template; anything else is treated as if
    // nothing were stored.
    void receiptTemplateConfigOnlyAsAnObjectWithAKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("passed");
        QTest::newRow("object") << R"({"show_logo":true})" << true;
        QTest::newRow("empty object") << "{}" << false;
        QTest::newRow("list") << "[1]" << false;
        QTest::newRow("not JSON") << "oops" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void receiptTemplateConfigOnlyAsAnObjectWithAKey()
    {
        QFETCH(QString, stored);
        QFETCH(bool, passed);
        // A null text stands for no stored value, so the key is left absent, as init() made it.
        if (!stored.isNull())
            Preferences::instance().setString(QStringLiteral("receipt_template_config"), stored);
        const auto config = OrderMqttHandler::loadReceiptTemplateConfig();
        QCOMPARE(config.has_value(), passed);
        if (passed)
            QCOMPARE(config->value("show_logo").toBool(), true);
    }

    // The per-kitchen ticket: back-office codes after acceptance, the feed's
    // own codes for a "new_order" message.
    void kitchenKotMap_data()
    {
        // The same numbers mean different things in the two code sets: dine-in is 20 for the back
        // office and 1 for the feed.
        QTest::addColumn<int>("orderType");
        QTest::addColumn<bool>("feedCodes");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("phone");
        QTest::newRow("10") << 10 << false << "Take Away" << "" << "555";
        QTest::newRow("5") << 5 << false << "Delivery" << "" << "555";
        QTest::newRow("15") << 15 << false << "POS" << "" << "555";
        // For dine-in the table is shown and the walk-in's phone is left out; the other types do
        // the reverse.
        QTest::newRow("20 walk-in") << 20 << false << "Dine In" << "T4" << "";
        QTest::newRow("feed 1 walk-in") << 1 << true << "Dine In" << "T4" << "";
        QTest::newRow("feed 2") << 2 << true << "Take Away" << "" << "555";
        QTest::newRow("feed 3") << 3 << true << "Delivery" << "" << "555";
        QTest::newRow("feed 4") << 4 << true << "Drive Thru" << "" << "555";
    }
    void kitchenKotMap()
    {
        QFETCH(int, orderType);
        QFETCH(bool, feedCodes);
        QFETCH(QString, typeName);
        QFETCH(QString, table);
        QFETCH(QString, phone);
        const QJsonObject order { { "order_type", orderType }, { "branch_id", 31 }, { "table_number", "T4" },
            { "waiter_name", "Ana" }, { "customer_name", "Walk-in Customer" }, { "customer_phone", "555" },
            { "order_serial_no", "A17" } };
        KotPrintContext context;
        context.branchId = 12;
        const QVariantMap map = FeedKotMaps::kitchenKot({ QVariantMap { { "item_name", "Steak" }, { "quantity", 1 } } },
            "Grill", "KOT-A17", order, feedCodes ? KotOrderCodes::Feed : KotOrderCodes::BackOffice, context);
        QCOMPARE(map.value("order_type").toString(), typeName);
        QCOMPARE(map.value("table_name").toString(), table);
        // The waiter follows the table: named where a table is shown, empty otherwise.
        QCOMPARE(map.value("waiter_name").toString(), table.isEmpty() ? QString() : QStringLiteral("Ana"));
        QCOMPARE(map.value("customer_phone").toString(), phone);
        // The order's own branch, 31, wins over the context's 12.
        QCOMPARE(map.value("branch_id").toInt(), 31);
        QCOMPARE(map.value("kot_number").toString(), QStringLiteral("KOT-A17"));
        QCOMPARE(map.value("order_items").toList().size(), 1);
    }

    // new_kot and the KOT data of a new order, behind their switches.
    void kotGates()
    {
        // Not primary at first, so the same message can be tried on both sides of the switch.
        settings->primary = false;
        startFeeds();
        const QVariantMap newKot { { "message_type", "new_kot" },
            { "kot", QVariantMap { { "kot_number", "K-1" }, { "kitchen_name", "Grill" },
                         { "items", QVariantList { QVariantMap { { "item_name", "Steak" }, { "quantity", 1 } } } } } },
            { "order", QVariantMap { { "source", 10 }, { "order_serial_no", "A17" } } } };
        // Not subscribed either way: the message is handed over as the listener would.
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson(newKot)));
        QCOMPARE(printEvents.size(), 0);
        // The running handler obeys the new value at once; it is not made again.
        settings->primary = true;
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson(newKot)));
        QCOMPARE(printEvents, QStringList { "kot:Grill" });
        // The ticket is taken before the clock moves: its send limits stay far.
        QVERIFY(kitchen->waitForClosed(1));
        awaitKotPrints(1);
        QVERIFY(kitchen->captures().first().contains("Steak"));

        // The order comes from source 15, and its ticket is not printed here: the count stays at
        // 1.
        QVariantMap tillOrder = newKot;
        tillOrder.insert("order", QVariantMap { { "source", 15 } });
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson(tillOrder)));
        QCOMPARE(printEvents.size(), 1);

        // KOT data as a new order brings it: auto_print together with the kitchen groups.
        const QVariantMap groups { { "auto_print", true },
            { "kitchen_groups", QVariantList { QVariantMap { { "kot_number", "K-2" }, { "kitchen_name", "Grill" },
                                    { "items", QVariantList { QVariantMap { { "item_name", "Ribs" } } } } } } } };
        const QVariantMap printKot = orderFeedNewOrder(10, 20, { { "action", "print_kot" }, { "kot_data", groups } });
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson(printKot)));
        QCOMPARE(printEvents.size(), 2);
        QVERIFY(kitchen->waitForClosed(2));
        awaitKotPrints(2);

        // The printing preference stands above all three ways in, new_kot, print_kot and a direct
        // autoPrintKot(), so the count stays at 2.
        Preferences::instance().setBool(QStringLiteral("kot_print_enabled"), false);
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson(newKot)));
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson(printKot)));
        rig->finish(orders->autoPrintKot(FeedKotMaps::fromBackOfficeOrder(QJsonObject { { "order_serial_no", "A18" },
                                             { "order_items", QJsonArray { QJsonObject { { "item_name", "Tea" } } } } }),
            KotOrderCodes::BackOffice));
        QCOMPARE(printEvents.size(), 2);
    }

    void kitchenGroupsPrintInTurn()
    {
        decisionHandler();
        useGrillAndBar();
        kitchen->refuse();
        // The print manager sends each line to the kitchen the line names.
        const auto group = [](const QJsonValue& kot, const QString& kitchenName, const QJsonValue& items) {
            QJsonValue lines = items;
            if (items.isArray())
                lines = QJsonArray { QJsonObject { { "item_name", "Steak" }, { "quantity", 1 },
                    { "kitchen_name", kitchenName } } };
            return QJsonObject { { "kot_number", kot }, { "kitchen_name", kitchenName }, { "items", lines } };
        };
        // Only a marker that tells group() to fill in its own line; its empty object is never
        // printed.
        const QJsonArray lines { QJsonObject {} };
        const QJsonObject order { { "order_serial_no", "A17" }, { "order_type", 2 } };
        const auto message = [&](const QJsonArray& groups) {
            return QJsonObject { { "order", order },
                { "kot_data", QJsonObject { { "auto_print", true }, { "kitchen_groups", groups } } } };
        };
        // No groups means no ticket at all, and no error either.
        rig->finish(orders->autoPrintKot(message({}), KotOrderCodes::Feed));
        QVERIFY(printEvents.isEmpty());

        // Both groups have the number KOT-1 but different kitchens, so they are two tickets. The
        // refusing Grill comes first and must not keep Bar from printing.
        rig->finish(orders->autoPrintKot(
            message({ group("KOT-1", "Grill", lines), group("KOT-1", "Bar", lines) }), KotOrderCodes::Feed));
        QCOMPARE(printEvents, (QStringList { "kot:Grill", "kot:Bar" }));
        QVERIFY(bar->waitForClosed(1));
        QVERIFY(bar->captures().first().contains("Steak"));
        // The refused kitchen is shown until tapped away.
        QVERIFY(AppSnackbar::instance().showing());
        QVERIFY(AppSnackbar::instance().title().contains("A17"));
        QVERIFY(AppSnackbar::instance().message().startsWith("Grill: "));
        // A minute later the notice still stands: this failure has no time limit.
        rig->clock.advance(60000);
        QVERIFY(AppSnackbar::instance().showing());

        printEvents.clear();
        AppSnackbar::instance().reset();
        // Four groups, one ticket. The first has text for lines and the third a number for its
        // kot_number; the second prints. The fourth repeats the second's number and kitchen and is
        // dropped as a duplicate. The failed first one has the same pair, but does not use it up.
        rig->finish(orders->autoPrintKot(message({ group("KOT-2", "Bar", "not a list"), group("KOT-2", "Bar", lines),
                                             group(7, "Grill", lines), group("KOT-2", "Bar", lines) }),
            KotOrderCodes::Feed));
        QCOMPARE(printEvents, QStringList { "kot:Bar" });
        // One notice gathers both faults, each under its kitchen's name.
        QVERIFY(AppSnackbar::instance().message().contains("Bar: its lines are not a list"));
        QVERIFY(AppSnackbar::instance().message().contains("Grill: the kitchen group is malformed"));
    }

    // The feed's print_kot order: a group whose lines go to two kitchens,
    // one of them refused. The refused kitchen's ticket is kept with the
    // handler started again and reprints that kitchen alone.
    void refusedKitchenGroupReprintsOnlyItsKitchen()
    {
        decisionHandler();
        useGrillAndBar();
        kitchen->refuse();
        // One group, two kitchens: the lines name their own, so the single run goes to both
        // printers.
        const QVariantList lines { QVariantMap { { "item_name", "Steak" }, { "quantity", 1 }, { "kitchen_name", "Grill" } },
            QVariantMap { { "item_name", "Mojito" }, { "quantity", 1 }, { "kitchen_name", "Bar" } } };
        const QVariantMap kotData { { "auto_print", true },
            { "kitchen_groups", QVariantList { QVariantMap { { "kot_number", "KOT-5" }, { "kitchen_name", "Grill" }, { "items", lines } } } } };
        orders->handleOrderMessage(QString::fromUtf8(
            orderFeedJson(orderFeedNewOrder(31, 46, { { "action", "print_kot" }, { "kot_data", kotData } }))));
        awaitKotPrints(1);
        QVERIFY(bar->waitForClosed(1));
        // One entry, for the refusing kitchen alone; the Bar ticket was printed.
        QCOMPARE(orders->failedKots()->count(), 1);

        // A new handler stands for the next start of the terminal. It has nothing in memory, so
        // the entry can come only from what restore() reads.
        orders = std::make_unique<OrderMqttHandler>(nullptr, hooks(), settings, sound);
        orders->failedKots()->restore();
        FailedKotList* failed = orders->failedKots();
        QCOMPARE(failed->count(), 1);
        const QVariantMap entry = failed->entries().first().toMap();
        QCOMPARE(entry.value("orderNo").toString(), QStringLiteral("A17"));
        QCOMPARE(entry.value("kitchen").toString(), QStringLiteral("Grill"));
        QVERIFY(entry.value("canReprint").toBool());
        QVERIFY(kitchen->resume());
        // The id comes from the restored entry, which is what the panel would pass on.
        rig->finish(failed->reprintTask(entry.value("id").toInt()));
        QCOMPARE(failed->count(), 0);
        QVERIFY(kitchen->waitForClosed(1));
        QVERIFY(kitchen->captures().first().contains("Steak"));
        // Mojito was printed at the Bar the first time and must not come out again, at either
        // printer.
        QVERIFY(!kitchen->captures().first().contains("Mojito"));
        QCOMPARE(bar->captures().size(), 1);
        // Reprinted is gone for good.
        orders = std::make_unique<OrderMqttHandler>(nullptr, hooks(), settings, sound);
        // Read from disk once more: the successful reprint has removed the stored entry, not just
        // the one in memory.
        orders->failedKots()->restore();
        QCOMPARE(orders->failedKots()->count(), 0);
    }

    // The notice goes with the next one; the ticket stays in the list until
    // it is reprinted or dismissed.
    void refusedFeedKotStaysUntilReprintedOrDismissed()
    {
        startFeeds();
        kitchen->refuse();
        // Hands over a one-line ticket for the Grill, with the serial and the item as the only
        // differences.
        const auto newKot = [this](const QString& serial, const QString& item) {
            orders->handleOrderMessage(QString::fromUtf8(orderFeedJson({ { "message_type", "new_kot" },
                { "kot", QVariantMap { { "kot_number", "K-1" }, { "kitchen_name", "Grill" },
                             { "items", QVariantList { QVariantMap { { "item_name", item } } } } } },
                { "order", QVariantMap { { "source", 10 }, { "order_serial_no", serial } } } })));
        };
        newKot("A17", "Steak");
        awaitKotPrints(1);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("❌ KOT not printed - Order #A17"));
        QVERIFY(AppSnackbar::instance().message().startsWith(QStringLiteral("Grill: ")));
        QVERIFY(AppSnackbar::instance().message().contains(QStringLiteral("\"Print KOT\"")));
        FailedKotList* failed = orders->failedKots();
        QCOMPARE(failed->count(), 1);
        const QVariantMap entry = failed->entries().first().toMap();
        QCOMPARE(entry.value("orderNo").toString(), QStringLiteral("A17"));
        QCOMPARE(entry.value("kitchen").toString(), QStringLiteral("Grill"));
        QVERIFY(entry.value("canReprint").toBool());

        // Another notice takes the place of the first, and a minute goes by; the list depends on
        // neither.
        AppSnackbar::instance().info(QStringLiteral("Another notice"));
        rig->clock.advance(60000);
        QCOMPARE(failed->count(), 1);

        // Still refused: it stays, with the new reason.
        rig->finish(failed->reprintTask(entry.value("id").toInt()));
        // A failed reprint updates the entry instead of adding a second one.
        QCOMPARE(failed->count(), 1);
        QCOMPARE(printed(QStringLiteral("[OrderMqtt KOT] ❌ KOT of order #A17 for Grill not reprinted: ")), 1);
        QVERIFY(kitchen->resume());
        // Taken before the reprint, so the check below asks for exactly one more, however many
        // captures there were.
        const int captured = int(kitchen->captures().size());
        auto reprinting = failed->reprintTask(entry.value("id").toInt());
        // Marked busy before the first wait, which is what makes a second tap on the same entry
        // return at once.
        QVERIFY(failed->entries().first().toMap().value("busy").toBool());
        // A second tap while it prints does nothing.
        auto second = failed->reprintTask(entry.value("id").toInt());
        QVERIFY(second.isReady());
        rig->finish(std::move(reprinting));
        QCOMPARE(failed->count(), 0);
        QVERIFY(kitchen->waitForClosed(captured + 1));
        QVERIFY(kitchen->captures().last().contains("Steak"));

        kitchen->refuse();
        newKot("A18", "Ribs");
        // The fourth run: the first ticket, its refused reprint, the successful reprint, and now
        // A18.
        awaitKotPrints(4);
        QCOMPARE(failed->count(), 1);
        // Dismissing removes the entry without printing, and says so in the log.
        failed->dismiss(failed->entries().first().toMap().value("id").toInt());
        QCOMPARE(failed->count(), 0);
        QCOMPARE(printed(QStringLiteral("[OrderMqtt KOT] KOT of order #A18 for Grill dismissed without printing")), 1);
    }

    // A new_kot whose printing throws keeps its ticket, on disk, for a
    // reprint; one whose ticket could not be built can only be dismissed.
    void failedNewKotKeepsItsTicket_data()
    {
        QTest::addColumn<QVariant>("items");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("canReprint");
        QTest::newRow("printing throws") << QVariant(QVariantList { QVariantMap { { "item_name", "Steak" } },
            QVariantMap { { "item_name", "Chips" } } }) << "printer driver crashed" << true;
        // Text in place of the list means that no ticket could be built, so there is nothing to
        // reprint and only dismissing is left.
        QTest::newRow("lines not a list") << QVariant("Steak") << "kot items is not a list" << false;
    }
    void failedNewKotKeepsItsTicket()
    {
        QFETCH(QVariant, items);
        QFETCH(QString, reason);
        QFETCH(bool, canReprint);
        startFeeds();
        // Set before the message, so the hook throws on its first call and the failure does not
        // come from a printer's answer.
        kotPrintThrows = true;
        orders->handleOrderMessage(QString::fromUtf8(orderFeedJson({ { "message_type", "new_kot" },
            { "kot", QVariantMap { { "kot_number", "K-1" }, { "kitchen_name", "Grill" }, { "items", items } } },
            { "order", QVariantMap { { "source", 10 }, { "order_serial_no", "A17" } } } })));
        QTRY_COMPARE(orders->failedKots()->count(), 1);
        // Only the first line of the notice is compared; more text follows it.
        QCOMPARE(AppSnackbar::instance().message().section('\n', 0, 0), QStringLiteral("Grill: ") + reason);

        // Kept on disk: a handler started again has it.
        kotPrintThrows = false;
        // The old handler is replaced, so the ticket below can only come from disk, and the hook
        // no longer throws.
        orders = std::make_unique<OrderMqttHandler>(nullptr, hooks(), settings, sound);
        FailedKotList* failed = orders->failedKots();
        failed->restore();
        QCOMPARE(failed->count(), 1);
        const QVariantMap entry = failed->entries().first().toMap();
        QCOMPARE(entry.value("kitchen").toString(), QStringLiteral("Grill"));
        QCOMPARE(entry.value("canReprint").toBool(), canReprint);
        // Without a ticket the task is finished on return and the entry stays where it is.
        auto reprinting = failed->reprintTask(entry.value("id").toInt());
        if (!canReprint) {
            QVERIFY(reprinting.isReady());
            QCOMPARE(failed->count(), 1);
            return;
        }
        rig->finish(std::move(reprinting));
        QCOMPARE(failed->count(), 0);
        QVERIFY(kitchen->waitForClosed(1));
        // Both lines must be on the reprint: the whole ticket was kept, not just the kitchen's
        // name.
        QVERIFY(kitchen->captures().first().contains("Steak"));
        QVERIFY(kitchen->captures().first().contains("Chips"));
    }

    // Every decision goes to its own path with the staff's token.
    void decisionRequests_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QVariant>("source");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Orders from these sources are acknowledged or cancelled; acknowledging sends no body.
        for (const int online : { 5, 10, 40 }) {
            QTest::addRow("acknowledge %d", online) << true << QVariant(online) << "/pos/orders/9/acknowledge" << QByteArray();
            QTest::addRow("cancel %d", online) << false << QVariant(online) << "/pos/orders/9/reject-online"
                                               << QByteArray(R"({"reason":"Out of stock"})");
        }
        // All other sources, and a missing one, go the platform way, with a preparation time of 20
        // on acceptance. The reason also travels under another key than for online orders.
        for (const QVariant& platform : { QVariant(35), QVariant(46), QVariant(15), QVariant() }) {
            const QByteArray name = platform.isValid() ? platform.toByteArray() : QByteArray("none");
            QTest::addRow("accept %s", name.constData()) << true << platform << "/pos/orders/9/accept"
                                                         << QByteArray(R"({"preparation_time":20})");
            QTest::addRow("reject %s", name.constData()) << false << platform << "/pos/orders/9/reject"
                                                         << QByteArray(R"({"rejection_reason":"Out of stock"})");
        }
    }
    void decisionRequests()
    {
        QFETCH(bool, accept);
        QFETCH(QVariant, source);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        decisionHandler();
        backOffice->on("POST", path, FakeResponse::envelope(QJsonObject {}));
        int done = 0;
        QVariantMap record = orderFeedNewOrder(9, 0);
        // value() gives a copy, so the changed order has to be put back into the record.
        QVariantMap order = record.value("order").toMap();
        order.insert("source", source);
        record.insert("order", order);
        if (accept)
            rig->settle(orders->acceptOrder("9", record, [&] { ++done; }));
        else
            rig->settle(orders->rejectOrder("9", "A17", "Out of stock", [&] { ++done; },
                source.isValid() ? std::optional<int>(source.toInt()) : std::nullopt));
        // Looks only at this row's path; a decision sent to another one would leave this list
        // empty.
        const auto sent = backOffice->requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok-1"));
        // Both bodies are parsed and written again, so spacing and the order of keys make no
        // difference.
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).toJson(QJsonDocument::Compact),
            QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact));
        // The callback runs once, the order has left the list, and the order is free for another
        // decision.
        QCOMPARE(done, 1);
        QCOMPARE(orders->incomingOrderCount(), 0);
        QVERIFY(!orders->decisionRunning("9"));
    }

    void refusalLeavesTheOrderPending_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("accept") << true << 35 << "/pos/orders/9/accept" << "❌ Failed to Accept Order";
        QTest::newRow("acknowledge") << true << 5 << "/pos/orders/9/acknowledge" << "❌ Failed to Acknowledge Order";
        QTest::newRow("reject") << false << 35 << "/pos/orders/9/reject" << "❌ Failed to Reject Order";
        QTest::newRow("cancel") << false << 10 << "/pos/orders/9/reject-online" << "❌ Failed to Cancel Order";
    }
    void refusalLeavesTheOrderPending()
    {
        QFETCH(bool, accept);
        QFETCH(int, source);
        QFETCH(QString, path);
        QFETCH(QString, title);
        decisionHandler();
        // Even a 201 with a valid body is no success here: the decision is treated as refused.
        backOffice->on("POST", path, FakeResponse::json(QJsonObject { { "message", "queued" } }, 201));
        int done = 0;
        if (accept)
            rig->settle(orders->acceptOrder("9", orderFeedNewOrder(9, source), [&] { ++done; }));
        else
            rig->settle(orders->rejectOrder("9", "A17", "Busy", [&] { ++done; }, source));
        QCOMPARE(AppSnackbar::instance().title(), title);
        // The status and the raw body are shown as received.
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral(R"(Server returned 201: {"message":"queued"})"));
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFF44336));
        QVERIFY(!AppSnackbar::instance().atTop());
        QCOMPARE(AppSnackbar::instance().durationMs(), 5000);
        // The success callback stays silent, the order remains in the list for another try, and
        // nothing is printed.
        QCOMPARE(done, 0);
        QCOMPARE(orders->incomingOrderCount(), 1);
        QVERIFY(printEvents.isEmpty());
    }

    void acceptedOrderPrintsItsKitchensThenTheBill()
    {
        decisionHandler();
        useGrillAndBar();
        const auto line = [](const QString& name, const QString& kitchenName) {
            return QJsonObject { { "item_name", name }, { "quantity", 1 }, { "kitchen_name", kitchenName } };
        };
        // Grill appears twice with Bar between its lines, and the last line's kitchen is only
        // blanks.
        const QJsonObject order { { "id", 9 }, { "order_serial_no", "A17" }, { "order_type", 10 },
            { "order_items", QJsonArray { line("Steak", "Grill"), line("Mojito", "Bar"), line("Ribs", "Grill"),
                                 line("Bread", "  ") } } };
        backOffice->on("POST", "/pos/orders/9/accept",
            FakeResponse::json(QJsonObject { { "message", "ok" }, { "data", QJsonObject { { "order", order } } } }));
        rig->settle(orders->acceptOrder("9", orderFeedNewOrder(9, 35), {}));
        // Lines are grouped by kitchen in the order of first appearance, blanks go to the General
        // Kitchen, and the bill comes after all the tickets.
        QCOMPARE(printEvents, (QStringList { "kot:Grill", "kot:Bar", "kot:General Kitchen", "bill:A17" }));
        // Steak and Ribs share the Grill ticket although they were not neighbours in the order.
        QCOMPARE(kotMaps.at(0).value("order_items").toList().size(), 2);
        QCOMPARE(kotMaps.at(0).value("order_type").toString(), QStringLiteral("Take Away"));
        for (const QVariantMap& map : std::as_const(kotMaps))
            QCOMPARE(map.value("kot_number").toString(), QStringLiteral("KOT-A17"));
        // Two tickets on this printer, as it serves both Grill and the General Kitchen.
        QVERIFY(kitchen->waitForClosed(2));
        QVERIFY(bar->waitForClosed(1));
        QVERIFY(kitchen->captures().first().contains("Steak"));
        QVERIFY(kitchen->captures().first().contains("Ribs"));
        QVERIFY(bar->captures().first().contains("Mojito"));
        QVERIFY(kitchen->captures().at(1).contains("Bread"));
        // The answer already contained the order, so it is not fetched again.
        QVERIFY(backOffice->requestsTo("/pos/orders/9").isEmpty());
        QCOMPARE(orders->incomingOrderCount(), 0);
    }

    void acceptWithoutTheOrderFetchesItOnce()
    {
        decisionHandler();
        backOffice->on("POST", "/pos/orders/9/accept", FakeResponse::json(QJsonObject { { "message", "ok" } }));
        // The answer to the acceptance holds no order, and fetching it fails.
        backOffice->on("GET", "/pos/orders/9", FakeResponse::failure(500, "down"));
        int done = 0;
        rig->settle(orders->acceptOrder("9", orderFeedNewOrder(9, 35), [&] { ++done; }));
        // One request only: the failed fetch is not repeated.
        QCOMPARE(backOffice->requestsTo("/pos/orders/9").size(), 1);
        // The acceptance stands regardless: callback, list and notice are as after a success, and
        // only the printing is missing.
        QCOMPARE(done, 1);
        QCOMPARE(orders->incomingOrderCount(), 0);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("✅ Order Accepted"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Printing KOT & Bill..."));
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFF4CAF50));
        QVERIFY(printEvents.isEmpty());
    }

    // Once the back office has accepted, a ticket that cannot be built is a
    // KOT failure, never a failed acceptance.
    void acceptedOrderWithBadLinesIsAKotFailure()
    {
        decisionHandler();
        // The lines are text where a list belongs, so no kitchen ticket can be made from them.
        const QJsonObject order { { "id", 9 }, { "order_serial_no", "A17" }, { "order_items", "broken" } };
        backOffice->on("POST", "/pos/orders/9/accept",
            FakeResponse::json(QJsonObject { { "data", QJsonObject { { "order", order } } } }));
        rig->settle(orders->acceptOrder("9", orderFeedNewOrder(9, 35), {}));
        QCOMPARE(orders->incomingOrderCount(), 0);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("❌ KOT not printed - Order #A17"));
        QCOMPARE(printed(QStringLiteral("Failed to Accept Order")), 0);
        // The bill is still asked for; the failed kitchen ticket does not hold it back.
        QCOMPARE(printEvents, QStringList { "bill:A17" });
    }

    void acknowledgedOrderPrintsOnlyTheBill()
    {
        decisionHandler();
        backOffice->on("POST", "/pos/orders/9/acknowledge", FakeResponse::json(QJsonObject {}));
        // The fetched order names a kitchen and a line, yet only the bill may come: acknowledging
        // starts no kitchen ticket.
        backOffice->on("GET", "/pos/orders/9",
            FakeResponse::envelope(QJsonObject { { "order_serial_no", "A17" },
                { "order_items", QJsonArray { QJsonObject { { "item_name", "Tea" }, { "kitchen_name", "Bar" } } } } }));
        rig->settle(orders->acceptOrder("9", orderFeedNewOrder(9, 5), {}));
        QCOMPARE(printEvents, QStringList { "bill:A17" });
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("✅ Order Acknowledged"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Customer will be notified"));
    }

    void rejectionMessages_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("platform") << 35 << QByteArray(R"({"message":"ok"})") << "Order Rejected"
                                  << "Order #A17 has been rejected";
        QTest::newRow("online") << 5 << QByteArray("{}") << "Order Cancelled"
                                << "Order #A17 cancelled. Customer notified via email.";
    }
    void rejectionMessages()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        decisionHandler();
        // The source decides the path, so the answer has to be set up on the one the row will use.
        backOffice->on("POST", source == 5 ? "/pos/orders/9/reject-online" : "/pos/orders/9/reject",
            FakeResponse { 200, answer });
        rig->settle(orders->rejectOrder("9", "A17", "Busy", {}, source));
        QCOMPARE(AppSnackbar::instance().title(), title);
        QCOMPARE(AppSnackbar::instance().message(), message);
        QCOMPARE(AppSnackbar::instance().background(), QColor::fromRgba(0xFFFF9800));
        // An ordinary rejection asks for no call to the aggregator.
        QVERIFY(orders->manualCancellation().isEmpty());
    }

    void manualCancellationNamesTheAggregator()
    {
        decisionHandler();
        // Set up before the decision, so the change is counted from the start.
        QSignalSpy asked(orders.get(), &OrderMqttHandler::manualCancellationChanged);
        backOffice->on("POST", "/pos/orders/9/reject",
            FakeResponse::envelope(QJsonObject { { "requires_manual_cancellation", true } }));
        rig->settle(orders->rejectOrder("9", "A17", "Busy", {}, 35));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(orders->manualCancellation().value("title").toString(), QStringLiteral("Manual Cancellation Required"));
        QCOMPARE(orders->manualCancellation().value("text").toString(),
            QStringLiteral("Order #A17 has been marked as rejected in our system.\n\nHowever, the aggregator does not "
                           "allow cancellation via API.\n\nPlease call the aggregator support to cancel this order "
                           "on their platform."));
        // The rejection counts on our side, so the order leaves the list even though a phone call
        // remains to be made.
        QCOMPARE(orders->incomingOrderCount(), 0);
        // The request stays until it is dismissed; it does not clear by itself here.
        orders->dismissManualCancellation();
        QVERIFY(orders->manualCancellation().isEmpty());
    }

    void secondDecisionWhileOneRunsReturnsAtOnce()
    {
        decisionHandler();
        // The request is taken but never answered, so the first decision lasts until the timeout
        // of decisionHandler().
        backOffice->on("POST", "/pos/orders/9/accept", FakeResponse { .status = 200, .body = "{}", .neverAnswer = true });
        QSignalSpy changes(orders.get(), &OrderMqttHandler::decisionsChanged);
        auto first = orders->acceptOrder("9", orderFeedNewOrder(9, 35), {});
        QVERIFY(orders->decisionRunning("9"));
        // The lock is per order: a decision on 9 does not block 10.
        QVERIFY(!orders->decisionRunning("10"));
        // The opposite decision is turned away as well, so an order cannot be accepted and
        // rejected at the same time.
        auto second = orders->rejectOrder("9", "A17", "Busy", {}, 35);
        QVERIFY(second.isReady());
        QCOMPARE(printed(QStringLiteral("already running")), 1);
        // The clock runs the first decision out only once the back office has it.
        QTRY_COMPARE(backOffice->requests().size(), 1);
        rig->finish(std::move(first));
        QVERIFY(!orders->decisionRunning("9"));
        // Two changes, the first decision's start and its end; the ignored press reports none.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(backOffice->requests().size(), 1);
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("❌ Failed to Accept Order"));
        // A timeout is a failure, so the order can still be decided.
        QCOMPARE(orders->incomingOrderCount(), 1);
    }

    // An online order's second tap of Acknowledge or Cancel while the first
    // runs sends nothing and prints nothing: the bill comes out once.
    void onlineSecondTapDecidesOnce_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("path");
        QTest::newRow("acknowledge") << true << 5 << "/pos/orders/9/acknowledge";
        QTest::newRow("cancel") << false << 10 << "/pos/orders/9/reject-online";
    }
    void onlineSecondTapDecidesOnce()
    {
        QFETCH(bool, accept);
        QFETCH(int, source);
        QFETCH(QString, path);
        decisionHandler();
        // The answer is held back until releaseHeld(), so both taps fall into the time the first
        // is running.
        FakeResponse held = FakeResponse::json(QJsonObject {});
        held.held = true;
        backOffice->on("POST", path, held);
        backOffice->on("GET", "/pos/orders/9", FakeResponse::envelope(QJsonObject { { "order_serial_no", "A17" } }));
        int done = 0;
        // Both taps run the same call with the same counter, so a second decision would show in
        // done.
        const auto tap = [&] {
            return accept ? orders->acceptOrder("9", orderFeedNewOrder(9, source), [&] { ++done; })
                          : orders->rejectOrder("9", "A17", "Busy", [&] { ++done; }, source);
        };
        auto first = tap();
        auto second = tap();
        QVERIFY(second.isReady());
        QCOMPARE(printed(QStringLiteral("A decision on order 9 is already running - second press ignored")), 1);
        // The request must have arrived before it is released, or there would be nothing to
        // answer.
        QTRY_COMPARE(backOffice->requestsTo(path).size(), 1);
        backOffice->releaseHeld();
        rig->finish(std::move(first));
        QCOMPARE(backOffice->requestsTo(path).size(), 1);
        QCOMPARE(done, 1);
        // Acknowledging prints one bill, cancelling prints nothing.
        QCOMPARE(printEvents, accept ? QStringList { "bill:A17" } : QStringList {});
        QCOMPARE(orders->incomingOrderCount(), 0);
        QVERIFY(!orders->decisionRunning("9"));
    }

    // The demo outlet's platform order, accepted as a cashier would.
    void demoPlatformOrderAcceptsAndPrints()
    {
        decisionHandler();
        // Loads the demo answers into the fake back office, so the order's lines and serial come
        // from there and not from this case.
        DemoOrderFeed::seed(*backOffice);
        useGrillAndBar();
        rig->settle(orders->acceptOrder("880102", orderFeedNewOrder(880102, 35), {}));
        // The bill's serial is the one from the seeded order, not the A17 of the local record, so
        // the printed data is the back office's.
        QCOMPARE(printEvents, (QStringList { "kot:Grill", "kot:Bar", "bill:DLV-77" }));
        QCOMPARE(kotMaps.at(0).value("order_type").toString(), QStringLiteral("Delivery"));
        QVERIFY(kitchen->waitForClosed(1));
        QVERIFY(bar->waitForClosed(1));
        QVERIFY(bar->captures().first().contains("Lemonade"));
    }
};

QTEST_GUILESS_MAIN(TestOrderFeed)
#include "tst_order_feed.moc"
