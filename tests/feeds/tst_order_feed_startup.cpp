/*
 * Runs initializeOrderMqttHandler against a broker on loopback and checks what it leaves behind in
 * three places: the service registry, the captured console and a count of relay starts. Each test
 * picks the broker's state through the rig, builds an OrderFeedServices from a chosen user, and
 * lets rig->finish see the start through before asserting. The registry is a singleton shared by
 * all the tests, so init and cleanup replace the rig and the log around each one. The cases cover
 * a normal start, a repeated one, an existing connection, a missing user or branch, an unreachable
 * broker and a relay that throws.
 */
#include "AppStateController.h"
#include "FeedRig.h"
#include "LogCapture.h"
#include "MqttService.h"
#include "OrderFeedStartup.h"
#include "OrderMqttHandler.h"
#include "TableMqttHandler.h"

#include <optional>

// QFETCH and addColumn carry values through QVariant, which needs this type declared as a
// metatype.
Q_DECLARE_METATYPE(std::optional<FeedUser>)

// The live feeds' start after a login: once per process, on the login
// screen's connection when there is one, with a real broker on loopback.
class TestOrderFeedStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<FeedRig> rig;
    std::optional<LogCapture> log; // the console during each test
    int relayStarts = 0;

    // The user is captured by value, so each call of currentUser gives the same answer. The relay
    // callback captures this and only counts, so a test can tell one start from two.
    OrderFeedServices services(std::optional<FeedUser> user)
    {
        OrderFeedServices s;
        s.currentUser = [user] { return user; };
        s.startOutletRelay = [this] { ++relayStarts; };
        return s;
    }
    static FeedUser maya(qint64 branch = 7) { return FeedUser { true, QStringLiteral("Maya"), branch }; }
    bool printed(const QString& text) const
    {
        return log->contains(text);
    }
    ServiceRegistry& registry() { return ServiceRegistry::instance(); }

private slots:
    void init()
    {
        rig = std::make_unique<FeedRig>();
        log.emplace();
        relayStarts = 0;
    }
    void cleanup()
    {
        // The capture goes first, so it is gone before the rig is torn down; init builds them in
        // the opposite order.
        log.reset();
        rig.reset();
    }

    void firstLoginStartsEverythingOnce()
    {
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        rig->finish(initializeOrderMqttHandler(services(maya())));
        auto* mqtt = registry().find<MqttService>(MqttService::registryTag());
        QVERIFY(mqtt && mqtt->isReady());
        QVERIFY(registry().isRegistered<OrderMqttHandler>());
        QVERIFY(registry().find<TableMqttHandler>()->listening());
        QCOMPARE(relayStarts, 1);
        QVERIFY(printed(QStringLiteral("✅ OrderMqttHandler initialized for branch 7")));
        QVERIFY(printed(QStringLiteral("[CallerId] AppStateController not registered yet")));

        // Emptied so that the next match can only come from the second start.
        log->clear();
        auto* handler = registry().find<OrderMqttHandler>();
        rig->finish(initializeOrderMqttHandler(services(maya())));
        QVERIFY(printed(QStringLiteral("OrderMqttHandler already initialized")));
        // The same pointer, a single connect attempt and an unchanged relay count together show
        // that the second call built nothing new.
        QCOMPARE(registry().find<OrderMqttHandler>(), handler);
        QCOMPARE(mqtt->connectAttempts(), 1);
        QCOMPARE(relayStarts, 1);
        // Permanent: a route closing never takes them.
        QVERIFY(!registry().remove<OrderMqttHandler>());
        QVERIFY(!registry().remove<TableMqttHandler>());
    }

    void theLoginScreensConnectionIsUsed()
    {
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        // Stands in for the login screen by opening the shared service before the feeds start.
        rig->finish(MqttService::ensureShared(QStringLiteral("[LOGIN]")));
        auto* mqtt = registry().find<MqttService>(MqttService::registryTag());
        QVERIFY(mqtt && mqtt->isReady());
        rig->finish(initializeOrderMqttHandler(services(maya())));
        QCOMPARE(registry().find<MqttService>(MqttService::registryTag()), mqtt);
        QCOMPARE(mqtt->connectAttempts(), 1);
        QCOMPARE(registry().find<OrderMqttHandler>()->mqtt(), mqtt);
        QVERIFY(!printed(QStringLiteral("creating one")));
    }

    void withoutBranchOrSessionNothingIsRegistered_data()
    {
        QTest::addColumn<std::optional<FeedUser>>("user");
        QTest::addColumn<QString>("line");
        QTest::newRow("no session controller") << std::optional<FeedUser>() << "AuthController not registered";
        // The optional is spelled out because the streamed type must match the column's type
        // exactly. Here it holds a default FeedUser, unlike the empty optional in the row above.
        QTest::newRow("nobody logged in") << std::optional<FeedUser>(FeedUser {}) << "No branch id available (user: no";
        QTest::newRow("no branch id") << std::optional<FeedUser>(maya(0)) << "No branch id available (user: yes, name: Maya, branch id: 0)";
    }
    void withoutBranchOrSessionNothingIsRegistered()
    {
        QFETCH(std::optional<FeedUser>, user);
        QFETCH(QString, line);
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        rig->finish(initializeOrderMqttHandler(services(user)));
        QVERIFY(printed(line));
        QVERIFY(!registry().isRegistered<MqttService>(MqttService::registryTag()));
        QVERIFY(!registry().isRegistered<OrderMqttHandler>());
        QVERIFY(!registry().isRegistered<TableMqttHandler>());
        QCOMPARE(relayStarts, 0);
    }

    void brokerDownStillRegistersTheHandlers()
    {
        QVERIFY2(rig->useBroker(false), qPrintable(rig->broker.error()));
        // Registered before the start, so the message about a missing AppStateController, which
        // the first test expects, must not appear here.
        auto* state = registry().put(new AppStateController);
        Q_UNUSED(state);
        // Kept unfinished on purpose: the checks up to finish() run while the start is still
        // pending.
        auto starting = initializeOrderMqttHandler(services(maya()));
        // Found while the broker is still awaited, so the bell and the app
        // bar built meanwhile follow the orders that arrive later.
        auto* early = registry().find<OrderMqttHandler>();
        QVERIFY(early);
        QVERIFY(!printed(QStringLiteral("OrderMqttHandler initialized for branch 7")));
        rig->finish(std::move(starting));
        QCOMPARE(registry().find<OrderMqttHandler>(), early);
        QVERIFY(!registry().find<MqttService>(MqttService::registryTag())->isReady());
        QVERIFY(registry().isRegistered<OrderMqttHandler>());
        QVERIFY(registry().isRegistered<TableMqttHandler>());
        QVERIFY(!registry().find<TableMqttHandler>()->listening());
        QCOMPARE(relayStarts, 1);
        QVERIFY(printed(QStringLiteral("order notifications will not work (broker 127.0.0.1:%1)")
                            .arg(rig->broker.port())));
        QVERIFY(printed(QStringLiteral("OrderMqttHandler initialized for branch 7")));
        QVERIFY(!printed(QStringLiteral("AppStateController not registered yet")));
    }

    void aFailingRelayDoesNotStopTheRest()
    {
        QVERIFY2(rig->useBroker(), qPrintable(rig->broker.error()));
        OrderFeedServices s = services(maya());
        // Replaces the counting callback, so relayStarts stays 0 here. The exception's text must
        // end up in the log line, and the table handler must still be registered.
        s.startOutletRelay = [] { throw std::runtime_error("pairing unreadable"); };
        rig->finish(initializeOrderMqttHandler(s));
        QVERIFY(printed(QStringLiteral("Cloud Kitchen orders did not start: pairing unreadable")));
        QVERIFY(registry().isRegistered<TableMqttHandler>());
    }
};

// A QCoreApplication is enough, as no widgets are shown. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOrderFeedStartup)
#include "tst_order_feed_startup.moc"
