// The relay controller over a fake relay, a real broker, loopback printers
// and the manual clock: the brand topics and their messages, the ring, the
// refresh's merge, accept and reject with printing, pairing, and the order
// update that must be confirmed by the relay.
#include "AlertSound.h"
#include "AppSnackbar.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "FeedRig.h"
#include "FeedSettings.h"
#include "LogCapture.h"
#include "MqttService.h"
#include "MqttTestClient.h"
#include "OutletRelayController.h"
#include "OutletRelayStore.h"
#include "PrinterProvider.h"
#include "PrintingRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {
class RelayControllerSound : public AlertSound {
public:
    int loops = 0;
    bool playing = false;
    void playLoop() override
    {
        ++loops;
        playing = true;
    }
    void playOnce() override { }
    void stop() override { playing = false; }
};

// The sound switch can be flipped while the controller runs, since it shares this object with the
// test. Automatic kitchen printing stays off, so what prints comes from the accept path.
class RelayControllerSettings : public FeedSettings {
public:
    bool sound = true;
    bool autoPrintKot() const override { return false; }
    bool aggregatorSound() const override { return sound; }
};

// One test waits for this line and another asserts that it is absent. Sharing the text keeps the
// second from passing merely because the wording changed.
const QString relayControllerMqttNotReady
    = QStringLiteral("[CloudKitchen] MQTT not ready — relying on the periodic refresh for now");

// Builds an order of brand 12, the brand startPaired() follows. An invalid date leaves placed_at
// out, which is how a test gets an undated order.
QJsonObject relayControllerOrder(int id, int status, const QDateTime& placed, bool manual = true)
{
    QJsonObject o { { "id", id }, { "status", status }, { "branch_id", 12 },
        { "requires_manual_accept", manual } };
    if (placed.isValid())
        o.insert("placed_at", placed.toString(Qt::ISODate));
    return o;
}

FakeResponse relayControllerList(const QJsonArray& orders)
{
    return FakeResponse::json({ { "status", true }, { "data", orders } });
}
}

// Drives a real controller through its whole surroundings: HTTP goes to the fake relay, MQTT to a
// broker on loopback, and time stands still until a test advances the rig's clock. A test usually
// sets what the relay serves, calls startPaired(), and then feeds the controller through the
// broker, through _handlePayload() or by calling its coroutines. Results are read from the order
// list, the alert state, the sound double, the snackbar, the store and the captured log. Several
// tests destroy the controller while an answer or a wait is pending, to show that resumed
// coroutines leave it alone.
class TestOutletRelayController : public QObject {
    Q_OBJECT

    std::unique_ptr<FeedRig> rig;
    std::unique_ptr<FakeBackOffice> relay;
    std::shared_ptr<RelayControllerSound> sound;
    std::shared_ptr<RelayControllerSettings> settings;
    std::unique_ptr<OutletRelayController> c;
    // Read by the route from init() at the time of each request, so a change takes effect with the
    // next fetch.
    QJsonArray served;
    std::optional<LogCapture> log; // the console, once a test captures it

    // Gives an empty list when nothing is captured, so a check that a line is absent means
    // something only after log.emplace().
    QStringList logged() const { return log ? log->texts() : QStringList(); }

    // The manual clock, not the wall clock. Order ages in the tests are offsets from it.
    QDateTime now() const { return rig->clock.now(); }

    void serve(const QJsonArray& orders) { served = orders; }

    // A paired terminal of brand 1 following brand 12, started.
    void startPaired()
    {
        // Saved before the controller is started, because start() takes the pairing from the
        // store. Brand 1 is the terminal's own, so 12 is the one left to follow.
        OutletRelayStore::savePairing(3, QStringLiteral("POS 3"),
            { { 12, QStringLiteral("Wok Co"), {} }, { 1, QStringLiteral("Own"), {} } },
            QStringLiteral("tok"));
        c = std::make_unique<OutletRelayController>(sound, settings);
        rig->finish(c->start());
        QVERIFY(c->isPaired());
    }

    // Paired as above, with an MQTT service that never connects; the log
    // is captured.
    void startPairedWithMqttNotReady()
    {
        // The service is registered but initializeMqtt() is not called, which is what keeps it
        // from becoming ready.
        ServiceRegistry::instance().put<MqttService>(
            new MqttService(ServiceRegistry::instance().find<DeviceController>()),
            { "orderMqtt", true, {} });
        // Opened before the start, so that lines written while starting are caught as well.
        log.emplace();
        startPaired();
    }

private slots:
    void init()
    {
        rig = std::make_unique<FeedRig>(1);
        relay = std::make_unique<FakeBackOffice>();
        QVERIFY(relay->listen());
        QVERIFY(rig->broker.start());
        // Both servers are already running here, because the relay's address and the broker's port
        // go into the text.
        DotEnv::loadFromText(
            QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%2\n")
                .arg(relay->apiBase())
                .arg(rig->broker.port()));
        served = {};
        // Captures this and reads served on each request, which makes serve() work after the route
        // is registered.
        relay->on("GET", QStringLiteral("/order-relay/orders"),
            [this](const RecordedRequest&) { return relayControllerList(served); });
        sound = std::make_shared<RelayControllerSound>();
        settings = std::make_shared<RelayControllerSettings>();
        log.reset();
        // The snackbar is shared by the whole process; without the reset, a title from an earlier
        // test could satisfy a later check.
        AppSnackbar::instance().reset();
    }

    void cleanup()
    {
        log.reset();
        // The controller goes before the relay and the rig, as it works with their server, broker
        // and clock.
        c.reset();
        OutletRelayStore::forgetMemoryTokenForTests();
        relay.reset();
        rig.reset();
        AppSnackbar::instance().reset();
    }

    // Takes an order the whole way: subscribe, publish from a second client, parse, list and ring.
    // After that come three messages that must not ring again.
    void feedOverBroker()
    {
        auto* mqtt = ServiceRegistry::instance().put<MqttService>(
            new MqttService(ServiceRegistry::instance().find<DeviceController>()),
            { "orderMqtt", true, {} });
        // Set up before connecting, so the confirmation counted further down cannot slip by
        // unseen.
        QSignalSpy confirmed(mqtt, &MqttService::subscriptionConfirmed);
        rig->settle(mqtt->initializeMqtt());
        QVERIFY(mqtt->isReady());
        log.emplace();
        startPaired();
        QTRY_VERIFY(
            logged().contains(QStringLiteral("[CloudKitchen] following 1 brand(s)")));
        // Two brands are paired but there is one topic: the terminal's own brand 1 is left out.
        QCOMPARE(c->topics(), QStringList { QStringLiteral("kavrin/12/orders") });
        // Publishing waits for the broker's confirmation, since a message sent before the
        // subscription exists may not be delivered.
        QTRY_COMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.first().first().toString(), QStringLiteral("kavrin/12/orders"));

        MqttTestClient publisher;
        QVERIFY(publisher.connectTo(rig->broker.port()));
        // The order itself names no brand. The 12 has to come from the topic, "Wok Co" from the
        // saved pairing, and the items count of 2 from the length of the items array beside the
        // order.
        const QByteArray fresh
            = QJsonDocument(QJsonObject { { "message_type", "new_order" },
                                { "order", QJsonObject { { "id", 71 }, { "status", 1 } } },
                                { "items", QJsonArray { 1, 2 } } })
                  .toJson(QJsonDocument::Compact);
        QVERIFY(publisher.publish(QStringLiteral("kavrin/12/orders"), fresh));
        QTRY_COMPARE(c->orders().size(), 1);
        QCOMPARE(c->orders().first().branchId, 12);
        QCOMPARE(c->orders().first().branchName, QStringLiteral("Wok Co"));
        QCOMPARE(c->orders().first().itemsCount, 2);
        QVERIFY(c->isAlerting());
        QCOMPARE(sound->loops, 1);
        QCOMPARE(c->pendingCount(), 1);

        // A repeat, a cancelled order and an unreadable message: no new ring.
        QVERIFY(publisher.publish(QStringLiteral("kavrin/12/orders"), fresh));
        // Status 16 without manual accept: the order joins the list but neither rings nor counts
        // as pending.
        const QByteArray cancelled
            = QJsonDocument(QJsonObject { { "message_type", "new_order" },
                                { "order",
                                    QJsonObject { { "id", 72 }, { "status", 16 },
                                        { "requires_manual_accept", false } } } })
                  .toJson(QJsonDocument::Compact);
        QVERIFY(publisher.publish(QStringLiteral("kavrin/12/orders"), cancelled));
        QVERIFY(publisher.publish(QStringLiteral("kavrin/12/orders"), "not json"));
        // The unreadable message was published last on the same topic, so once its log line
        // appears the two before it have been handled and the counts below are final.
        QTRY_VERIFY(
            !logged().filter(QStringLiteral("[CloudKitchen] could not read a message: "))
                 .isEmpty());
        // Orders 71 and 72. The repeat of 71 updated its entry instead of adding a third.
        QCOMPARE(c->orders().size(), 2);
        QCOMPARE(sound->loops, 1);
        QCOMPARE(c->pendingCount(), 1);
    }

    // Checks the wait for MQTT at its boundary: nothing is logged one poll before the limit, the
    // line appears at the limit, and the periodic refresh starts a second wait of the same length.
    void mqttNeverReady()
    {
        startPairedWithMqttNotReady();
        const QString line = relayControllerMqttNotReady;
        for (int i = 0; i < OutletRelayController::kReadyPolls - 1; ++i) {
            rig->clock.advance(OutletRelayController::kReadyPollMs);
            // Lets the waiting coroutine resume and arm its next poll before the clock moves
            // again.
            QCoreApplication::processEvents();
        }
        QVERIFY(!logged().contains(line));
        rig->clock.advance(OutletRelayController::kReadyPollMs);
        QTRY_VERIFY(logged().contains(line));
        QVERIFY(c->topics().isEmpty());

        // The 120 s refresh still runs.
        const auto before = relay->requestsTo(QStringLiteral("/order-relay/orders")).size();
        rig->clock.advance(OutletRelayController::kRefreshMs);
        QTRY_COMPARE(relay->requestsTo(QStringLiteral("/order-relay/orders")).size(), before + 1);
        // It asks MQTT again, as long.
        QTRY_VERIFY((rig->clock.advance(OutletRelayController::kReadyPollMs),
            logged().count(line) == 2));
    }

    // Signed out while MQTT is not ready yet: the wait runs out on a
    // controller that is gone and leaves it alone.
    void aControllerGoneWhileMqttIsNotReady()
    {
        startPairedWithMqttNotReady();
        c.reset();
        // Covers the entire wait in one step, which would bring out the log line if the controller
        // were still there.
        rig->clock.advance(
            OutletRelayController::kReadyPolls * OutletRelayController::kReadyPollMs);
        QCoreApplication::processEvents();
        QVERIFY(!logged().contains(relayControllerMqttNotReady));
    }

    // Shows what a refresh keeps, drops and adds. A first list of five is loaded, a failed fetch
    // leaves it alone, and a second list holding just 5 and 9 is merged into it.
    void reconcileMerge()
    {
        // The ages are 2 h for order 1, 13 h for order 2, none for order 3, one minute for the
        // accepted order 4 and 30 s for order 5.
        serve({ relayControllerOrder(1, 1, now().addSecs(-7200)),
            relayControllerOrder(2, 1, now().addSecs(-46800)),
            relayControllerOrder(3, 1, QDateTime()), relayControllerOrder(4, 4, now().addSecs(-60)),
            relayControllerOrder(5, 1, now().addSecs(-30)) });
        startPaired();
        QCOMPARE(c->orders().size(), 5);
        // Orders that arrive with the first load do not ring, although four of them (1, 2, 3 and
        // 5) are waiting.
        QVERIFY(!c->isAlerting());
        QCOMPARE(c->pendingCount(), 4);

        // A failed fetch changes nothing.
        relay->on("GET", QStringLiteral("/order-relay/orders"), FakeResponse::failure(500, "down"));
        rig->finish(c->reconcile());
        QCOMPARE(c->orders().size(), 5);

        // A new fake has a new address, so the environment text is loaded again before the next
        // fetch.
        relay.reset();
        relay = std::make_unique<FakeBackOffice>();
        QVERIFY(relay->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(relay->apiBase()));
        relay->on("GET", QStringLiteral("/order-relay/orders"),
            FakeResponse::json({ { "status", true },
                { "data",
                    QJsonArray { relayControllerOrder(5, 1, now().addSecs(-30)),
                        relayControllerOrder(9, 1, now().addSecs(-10), false) } } }));
        rig->finish(c->reconcile());
        QList<qint64> ids;
        for (const RelayOrder& o : c->orders())
            ids << o.id;
        // 2 (13 h old) and the accepted 4 are gone; newest first, undated last.
        QCOMPARE(ids, QList<qint64>({ 9, 5, 1, 3 }));
        QVERIFY(!c->isAlerting());

        // The refresh kept quiet about the new order 9, so the alert is switched on by hand to see
        // what ends it.
        c->resumeAlert();
        QVERIFY(c->isAlerting());
        relay->on("GET", QStringLiteral("/order-relay/orders"), relayControllerList({}));
        // Order 9 is left at status 1 on purpose. It needs no manual accept, so the alert must end
        // once 5, 1 and 3 have moved on.
        for (qint64 id : { 5, 1, 3 })
            c->_updateStatus(id, 19);
        QVERIFY(!c->isAlerting());
    }

    // The alert and its sound are separate: a new order raises the alert whatever the settings
    // say, while the loop needs both the feed setting and the controller's own switch. Each
    // payload uses a new id, because a repeated order does not ring.
    void ringSettings()
    {
        startPaired();
        settings->sound = false;
        c->_handlePayload(12, R"({"message_type":"new_order","order":{"id":81,"status":1}})");
        QVERIFY(c->isAlerting());
        QCOMPARE(sound->loops, 0);
        // Ends the alert of order 81, so that the next order has to raise its own.
        c->stopAlert();

        settings->sound = true;
        c->setSoundEnabled(false);
        c->_handlePayload(12, R"({"message_type":"new_order","order":{"id":82,"status":1}})");
        QVERIFY(c->isAlerting());
        QCOMPARE(sound->loops, 0);

        c->setSoundEnabled(true);
        c->_handlePayload(12, R"({"message_type":"new_order","order":{"id":83,"status":1}})");
        QCOMPARE(sound->loops, 1);
        QVERIFY(sound->playing);
        // Switching the sound off stops the running loop at once and is saved, but the order is
        // still waiting and the alert stays on.
        c->setSoundEnabled(false);
        QVERIFY(!sound->playing);
        QVERIFY(c->isAlerting());
        QCOMPARE(OutletRelayStore::loadSoundEnabled(), false);
    }

    // An update that would silence a waiting order applies only when the
    // relay's own answer shows that status.
    void unconfirmedUpdateIgnored()
    {
        startPaired();
        log.emplace();
        c->_handlePayload(12, R"({"message_type":"new_order","order":{"id":91,"status":1}})");
        // The relay still reports status 1, which contradicts the update to 19 sent next.
        relay->on("GET", QStringLiteral("/order-relay/orders/91"),
            FakeResponse::json(
                { { "status", true }, { "data", QJsonObject { { "id", 91 }, { "status", 1 } } } }));
        c->_handlePayload(12, R"({"message_type":"order_update","order_id":91,"status":19})");
        QTRY_COMPARE(relay->requestsTo(QStringLiteral("/order-relay/orders/91")).size(), 1);
        // The relay's answer has been read once the refusal is logged.
        QTRY_VERIFY(logged().contains(
            QStringLiteral("[CloudKitchen] update of #91 not confirmed by the relay; ignored")));
        QCOMPARE(c->orders().first().status, 1);
        QVERIFY(c->isAlerting());

        relay->clearRequests();
        // For order 92 the relay gives the same status as the update, so this one has to go
        // through.
        relay->on("GET", QStringLiteral("/order-relay/orders/{id}"),
            FakeResponse::json({ { "status", true },
                { "data", QJsonObject { { "id", 92 }, { "status", 19 } } } }));
        c->_handlePayload(12, R"({"message_type":"new_order","order":{"id":92,"status":1}})");
        c->_handlePayload(12, R"({"message_type":"order_update","order_id":92,"status":19})");
        // Two undated orders are listed and their positions are not fixed here, so 92 is found by
        // its id. The expression is evaluated on each try, as the status changes only after the
        // relay has answered.
        QTRY_COMPARE(
            c->orders().at(0).id == 92 ? c->orders().at(0).status : c->orders().at(1).status, 19);
    }

    void acceptFailureAndBusy()
    {
        startPaired();
        FakeResponse refused = FakeResponse::json({ { "status", false } }, 409);
        // The fake records the request but keeps the answer back until releaseHeld(), which gives
        // the test time to look at the busy state.
        refused.held = true;
        relay->on("POST", QStringLiteral("/order-relay/orders/{id}/accept"), refused);
        auto accepting = c->acceptOrder(5);
        // Already true without running the event loop: a QCoro task runs up to its first
        // suspension as soon as it is called, and the id is marked busy in that stretch.
        QVERIFY(c->busyIds().contains(5));
        // Still busy while the relay holds its answer.
        QTRY_COMPARE(relay->requestsTo(QStringLiteral("/order-relay/orders/5/accept")).size(), 1);
        QVERIFY(c->busyIds().contains(5));
        QVERIFY(!accepting.isReady());
        relay->releaseHeld();
        QTRY_VERIFY(accepting.isReady());
        QVERIFY(!c->busyIds().contains(5));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Could not accept"));
        QCOMPARE(AppSnackbar::instance().message(), QStringLiteral("Failed to accept order (409)"));

        // HTTP 200 with status false and a null message: the fallback text is used, with the 200
        // in it.
        relay->on("POST", QStringLiteral("/order-relay/orders/{id}/reject"),
            FakeResponse::json({ { "status", false }, { "message", QJsonValue() } }, 200));
        // The returned optional holds the error text; an empty one stands for success, as the
        // accept test below shows.
        QCOMPARE(QCoro::waitFor(c->rejectOrder(5, QStringLiteral("Brand closed"))),
            std::optional<QString>(QStringLiteral("Failed to reject order (200)")));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Could not reject"));
    }

    // Signing out while the relay holds its answers: nothing touches the
    // controller that went.
    void controllerGoneWhileTheRelayAnswers()
    {
        startPaired();
        FakeResponse accepted = FakeResponse::json(
            { { "status", true }, { "data", QJsonObject { { "id", 5 }, { "status", 4 } } } });
        accepted.held = true;
        relay->on("POST", QStringLiteral("/order-relay/orders/{id}/accept"), accepted);
        auto accepting = c->acceptOrder(5);
        auto reconciling = c->reconcile();
        // Makes sure the accept has reached the relay before the controller goes; otherwise the
        // test would not cover the wait for an answer.
        QTRY_COMPARE(relay->requestsTo(QStringLiteral("/order-relay/orders/5/accept")).size(), 1);
        c.reset();
        relay->releaseHeld();
        QTRY_VERIFY(accepting.isReady());
        QTRY_VERIFY(reconciling.isReady());
    }

    // The same for the periodic refresh: once its answer comes, it must not
    // go on to subscribe on the controller that went.
    void controllerGoneDuringARefresh()
    {
        // The refresh below is set off by advancing this clock, so it has to be the one in force
        // before the controller starts its timer.
        Clock::setInstance(&rig->clock);
        startPaired();
        FakeResponse orders = relayControllerList({});
        orders.held = true;
        // Registered after startPaired(), so the first load is answered normally and only the
        // periodic refresh gets stuck.
        relay->on("GET", QStringLiteral("/order-relay/orders"), orders);
        const qsizetype asked = relay->requestsTo(QStringLiteral("/order-relay/orders")).size();
        rig->clock.advance(OutletRelayController::kRefreshMs);
        QTRY_COMPARE(relay->requestsTo(QStringLiteral("/order-relay/orders")).size(), asked + 1);
        c.reset();
        relay->releaseHeld();
        // A second controller's refresh answered after the held one.
        relay->on("GET", QStringLiteral("/order-relay/orders"), relayControllerList({}));
        startPaired();
        // Runs the event loop until the second controller has its list, which gives the released
        // answer its chance to resume the old refresh. No comparison follows; the test passes if
        // nothing touches the destroyed controller.
        QCoro::waitFor(c->reconcile());
    }

    // Follows one accepted order to two loopback printers and counts connections, then shows that
    // the same order prints again only when forced.
    void acceptPrintsOnce()
    {
        PrintingRig printing;
        // Set after the PrintingRig is built, so that the feed rig's clock is the one in force for
        // the controller.
        Clock::setInstance(&rig->clock);
        LoopbackPrinter kitchen;
        LoopbackPrinter counter;
        QVERIFY(kitchen.start() && counter.start());
        // The purpose decides the routing: kitchen tickets go to the first printer, the receipt to
        // the second.
        printing.save({ loopbackPrinter("kitchen", kitchen, PrinterPurpose::kot),
            loopbackPrinter("counter", counter, PrinterPurpose::receipt) });
        auto* provider
            = ServiceRegistry::instance().put(new PrinterProvider(printing.manager.get()));
        rig->finish(provider->init());

        serve({ relayControllerOrder(5, 1, now()) });
        startPaired();
        // The three items name the kitchens Grill and Bar and none at all. That makes three groups
        // and so three connections at the kitchen printer, against one receipt at the counter.
        const QJsonObject detail { { "id", 5 }, { "status", 4 }, { "customer_name", "Priya" },
            { "branch", QJsonObject { { "name", "Wok Co" } } },
            { "items",
                QJsonArray { QJsonObject { { "name", "Satay" }, { "quantity", 1 },
                                 { "kitchen_name", "Grill" } },
                    QJsonObject {
                        { "name", "Mojito" }, { "quantity", 1 }, { "kitchen_name", "Bar" } },
                    QJsonObject { { "name", "Rice" }, { "quantity", 1 } } } } };
        relay->on("POST", QStringLiteral("/order-relay/orders/{id}/accept"),
            FakeResponse::json({ { "status", true }, { "data", detail } }));
        relay->on("GET", QStringLiteral("/order-relay/orders/{id}"),
            FakeResponse::json({ { "status", true }, { "data", detail } }));
        // From here the list shows the order as accepted too, so a refresh after the accept does
        // not contradict its answer.
        serve({ relayControllerOrder(5, 4, now()) });
        // The outer optional tells whether the accept has finished, the inner one carries its
        // error text. A finished accept without an error is therefore a filled outer optional
        // around an empty inner one.
        std::optional<std::optional<QString>> answer;
        // Kept by name: an unnamed lambda would be gone while its coroutine waits.
        const auto accept = [&]() -> QCoro::Task<> { answer = co_await c->acceptOrder(5); };
        auto accepting = accept();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QString>());
        QCOMPARE(c->orders().first().status, 4);
        QVERIFY(kitchen.waitForClosed(3));
        QVERIFY(counter.waitForClosed(1));
        // The first print must be over, so that the repeat below is turned away for having been
        // printed and not for running at the same time.
        QTRY_VERIFY(!c->isPrinting());

        // A second print of the same order ends without printing; only a
        // forced one prints again, so the kitchen ends with two rounds. The
        // clock stands: loopback printing needs none, and its limits stay far.
        rig->settle(c->printAcceptedOrder(5));
        QCOMPARE(kitchen.connectionCount(), 3);
        // The last argument forces the print. Three more kitchen connections bring the total from
        // 3 to 6.
        rig->settle(c->printAcceptedOrder(5, std::nullopt, true));
        QVERIFY(kitchen.waitForClosed(6));
        QCOMPARE(kitchen.connectionCount(), 6);
        Clock::setInstance(&rig->clock);
    }

    // No printer is saved, so printing fails after the relay has already accepted. The order stays
    // accepted, and the snackbar says so along with the print problem.
    void acceptWithoutPrinter()
    {
        PrintingRig printing;
        Clock::setInstance(&rig->clock);
        auto* provider
            = ServiceRegistry::instance().put(new PrinterProvider(printing.manager.get()));
        rig->finish(provider->init());
        startPaired();
        relay->on("POST", QStringLiteral("/order-relay/orders/{id}/accept"),
            FakeResponse::json({ { "status", true }, { "data", QJsonObject { { "id", 5 } } } }));
        rig->finish(c->acceptOrder(5));
        QCOMPARE(AppSnackbar::instance().title(), QStringLiteral("Order accepted — print problem"));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("Order accepted, but no printer is configured. Use Print on the order "
                           "to try again."));
    }

    // Covers a pairing answer without a token, then a complete one, then unpairing. The controller
    // starts here with nothing in the store.
    void pairing()
    {
        c = std::make_unique<OutletRelayController>(sound, settings);
        rig->finish(c->start());
        QVERIFY(!c->isPaired());
        relay->on("POST", QStringLiteral("/order-relay/pair"),
            FakeResponse::json(
                { { "status", true }, { "data", QJsonObject { { "device_id", 3 } } } }));
        // The blanks around the code must be gone from the request, which the check on the
        // recorded body confirms below.
        QCOMPARE(QCoro::waitFor(c->pair(QStringLiteral(" DEMO "), QStringLiteral(" POS 3 "))),
            std::optional<QString>(QStringLiteral("The server did not return a pairing token")));
        // A refused pairing leaves nothing behind: neither the token nor the device name was
        // stored, although the answer had a device id.
        QCOMPARE(OutletRelayStore::loadToken(), QString());
        QCOMPARE(OutletRelayStore::loadDeviceName(), QString());
        QCOMPARE(relay->requests().last().json().value("code").toString(), QStringLiteral("DEMO"));

        relay.reset();
        relay = std::make_unique<FakeBackOffice>();
        QVERIFY(relay->listen());
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(relay->apiBase()));
        // The list route from init() went away with the old fake, so the new one needs its own.
        relay->on("GET", QStringLiteral("/order-relay/orders"), relayControllerList({}));
        relay->on("POST", QStringLiteral("/order-relay/pair"),
            FakeResponse::json({ { "status", true },
                { "data",
                    QJsonObject { { "token", "t9" }, { "device_id", 3 },
                        { "branches",
                            QJsonArray { QJsonObject { { "id", 12 }, { "name", "Wok Co" } },
                                QJsonObject { { "id", 14 }, { "name", "Pizza Pi" } } } } } } }));
        std::optional<std::optional<QString>> answer;
        const auto pair = [&]() -> QCoro::Task<> {
            answer = co_await c->pair(QStringLiteral("DEMO"), QStringLiteral("POS 3"));
        };
        auto pairing = pair();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QString>());
        QVERIFY(c->isPaired());
        QCOMPARE(c->outlets().size(), 2);
        QCOMPARE(c->deviceName(), QStringLiteral("POS 3"));
        // The API object has the new token right after pairing, so later requests can be signed
        // without a restart.
        QCOMPARE(c->api.deviceToken, QStringLiteral("t9"));

        // Set before unpairing to show that the ring setting belongs to the terminal and survives
        // the loss of the pairing.
        c->setSoundEnabled(false);
        rig->finish(c->unpair());
        QVERIFY(!c->isPaired());
        QVERIFY(c->outlets().isEmpty());
        QCOMPARE(c->deviceName(), QString());
        QCOMPARE(OutletRelayStore::loadSoundEnabled(), false);
    }
};

QTEST_MAIN(TestOutletRelayController)
#include "tst_outlet_relay_controller.moc"
