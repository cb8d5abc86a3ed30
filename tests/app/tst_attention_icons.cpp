/*
 * Drives the attention icons controller through the states that show, count, colour or animate the
 * reservations icon, the missed-calls icon and the notification bell. The sources it reads are
 * found through the service registry, so a test sets a state by registering real handlers or the
 * small fakes below and then asking the controller. Signal spies record what it requests in
 * return: a shake, or the incoming orders panel. Time comes from a hand-moved clock, which lets
 * the shake rhythm be checked to the millisecond. The last test loads the icons into a real QML
 * scene and reads colours, badges and rotation from the drawn items.
 */
#include "ApiService.h"
#include "AppNavigator.h"
#include "AppStateController.h"
#include "AttentionIconsController.h"
#include "AttentionSources.h"
#include "Clock.h"
#include "DemoStock.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "InventoryController.h"
#include "LowStockAttention.h"
#include "MqttService.h"
#include "IncomingOrdersFeed.h"
#include "FailedKotList.h"
#include "OrderMqttHandler.h"
#include "OutletRelayController.h"
#include "OutletRelayWiring.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StockAlerts.h"
#include "StoreInfoManager.h"
#include "VisualItems.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
class FakeRelay : public RelayAttention {
public:
    int pending = 0;
    int pendingCount() const override { return pending; }
    // Stores the count before emitting, so a listener that calls pendingCount() from the signal
    // reads the new number. Tests that write pending directly change it silently, which suits a
    // count set before the icons exist.
    void set(int n)
    {
        pending = n;
        emit changed();
    }
};

// Registering one is enough to meet the icon's need for a dialog; shows then tells how often a tap
// reached it.
class FakeMissedCalls : public MissedCallsDialog {
public:
    int shows = 0;
    void showMissedCalls() override { ++shows; }
};

// Has no setter that signals, so items has to be in place before the tap that reads it.
class FakeLowStock : public LowStockNotifications {
public:
    int items = 0;
    int shows = 0;
    int count() const override { return items; }
    void showPanel() override { ++shows; }
};

// Overwrites the outlet that init() saved. Call it before creating the icons, as
// reservationsIconShown() does, so that they start from the wanted store.
void useStore(const QString& outlet, bool qsr)
{
    StoreInfoManager::saveStoreInfo({ { "outletType", outlet },
        { "device", QJsonObject { { "posMode", qsr ? "qsr" : "normal" } } } });
}

// The application state with the back office's reservation switch and
// today's appointments as given.
AppStateController* stateWith(bool reservations, int appointments)
{
    // put() hands back the instance already registered, if there is one. A second call to this
    // helper therefore gives the same state new services and loads it again, while icons already
    // attached to it stay attached.
    auto* state = ServiceRegistry::instance().put(new AppStateController);
    AppStateServices s;
    // A coroutine lambda reads its captures from the closure object, not from its own frame. The
    // closure is moved into the state's services, so it is still there while the coroutine runs.
    s.fetchFeatureFlags = [reservations]() -> QCoro::Task<AppStateServices::Flags> {
        AppStateServices::Flags flags;
        flags.values = { { "table_reservation", reservations } };
        co_return flags;
    };
    s.fetchAppointments = [appointments](QString, QString) -> QCoro::Task<QVariantList> {
        // The round brackets pick the constructor taking a size and a value: 4 appointments give
        // four equal entries. Braces would give a list of two elements, the number and the map.
        // The shared id does no harm where just the count is checked.
        co_return QVariantList(appointments, QVariantMap { { "id", 1 } });
    };
    state->setServices(std::move(s));
    // Each wait runs the event loop until its task ends, so the caller gets a state with flags and
    // appointments loaded. The services must be set first, since both loads fetch through them.
    QCoro::waitFor(state->loadFeatureFlags());
    QCoro::waitFor(state->checkTodayAppointments());
    return state;
}

// The text shown inside a badge.
QString textIn(QQuickItem* item)
{
    // Looks at direct children and takes the first that has a text property. A missing item, or
    // one without such a child, gives an empty string, so a comparison fails instead of crashing.
    if (!item)
        return {};
    for (QQuickItem* child : item->childItems()) {
        if (child->metaObject()->indexOfProperty("text") >= 0)
            return child->property("text").toString();
    }
    return {};
}

// Gives every entry its own phone number: calls(3) holds 984500, 984501 and 984502.
QVariantList calls(int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << QVariantMap { { "phone", QStringLiteral("98450%1").arg(i) } };
    return out;
}
} // namespace

// The reservations and missed-calls icons and the notification bell.
class TestAttentionIcons : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    // One clock serves the whole test object and is not replaced between tests, so tests measure
    // steps from where they start and not absolute times.
    ManualClock clock;

    // Can be called repeatedly within a test: the handler registered first comes back, so orders
    // and failed KOTs added through separate calls land on the same one.
    OrderMqttHandler* feed() { return ServiceRegistry::instance().put(new OrderMqttHandler(nullptr)); }

private slots:
    // Qt Test runs this before every test function and every data row, so each starts as a
    // restaurant in normal mode unless it saves another store.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        Clock::setInstance(&clock);
        useStore("restaurant", false);
    }
    void cleanup()
    {
        // Registered objects go first, while the clock and the terminal they may use still exist.
        // Reversing the order would tear those down under them. Qt Test runs this after a failed
        // test as well.
        ServiceRegistry::instance().reset();
        Clock::setInstance(nullptr);
        terminal.reset();
    }

    // The relay registered by the feed start-up's hook: its waiting orders ring the bell.
    void relayOrdersCountOnTheBell()
    {
        OutletRelayController* relay = outletRelayController();
        QCOMPARE(outletRelayController(), relay);
        AttentionIconsController icons;
        // Nothing here calls feed(), yet the bell must be live once the relay exists; compare
        // bellWithoutFeedsIsPlain().
        QVERIFY(icons.bellLive());
        QSignalSpy changed(&icons, &AttentionIconsController::changed);
        relay->setSoundEnabled(false);
        relay->_handlePayload(12, QStringLiteral(R"({"message_type":"new_order","order":{"id":5,"status":1}})"));
        QCOMPARE(icons.bellTotal(), 1);
        // Asks for at least one signal, because one payload may be announced in more than one
        // step.
        QVERIFY(changed.count() >= 1);
        relay->stopAlert();
    }

    // The rows sit on both sides of each limit: a count equal to max is written out, one more
    // turns into max and a plus sign, and zero gives no text.
    void badges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 9 << "";
        QTest::newRow("nine") << 9 << 9 << "9";
        QTest::newRow("ten calls") << 10 << 9 << "9+";
        QTest::newRow("99 orders") << 99 << 99 << "99";
        QTest::newRow("100 orders") << 100 << 99 << "99+";
    }
    void badges()
    {
        QFETCH(int, count);
        QFETCH(int, max);
        QFETCH(QString, text);
        QCOMPARE(AttentionIconsController::badgeText(count, max), text);
    }

    // Three conditions meet here. A restaurant follows the back office switch, while a salon shows
    // the icon with the switch off. Quick service and the retail outlets hide it even with the
    // switch on. Without an order feed it is hidden although the other settings of the first row
    // are unchanged.
    void reservationsIconShown_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("feed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("restaurant, switch on") << "restaurant" << false << true << true << true;
        QTest::newRow("restaurant, switch off") << "restaurant" << false << false << true << false;
        QTest::newRow("salon, switch off") << "salon" << false << false << true << true;
        QTest::newRow("quick service") << "restaurant" << true << true << true << false;
        QTest::newRow("apparel") << "apparel" << false << true << true << false;
        QTest::newRow("electronics") << "electronics_store" << false << true << true << false;
        QTest::newRow("dry fruit") << "dry_fruit_shop" << false << true << true << false;
        QTest::newRow("sweets") << "sweet_shop" << false << true << true << false;
        QTest::newRow("no order feed") << "restaurant" << false << true << false << false;
    }
    void reservationsIconShown()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, qsr);
        QFETCH(bool, switchOn);
        QFETCH(bool, feed);
        QFETCH(bool, shown);
        useStore(outlet, qsr);
        stateWith(switchOn, 4);
        // The fetched column hides the method of the same name, hence the explicit this.
        if (feed)
            this->feed();
        AttentionIconsController icons;
        QCOMPARE(icons.reservationsShown(), shown);
    }

    // The icons are created while the switch is off and are kept through the reload, so the later
    // true can come just from following the state, not from reading it at construction.
    void reservationSwitchIsFollowedLive()
    {
        feed();
        AppStateController* state = stateWith(false, 0);
        AttentionIconsController icons;
        QSignalSpy changed(&icons, &AttentionIconsController::changed);
        QVERIFY(!icons.reservationsShown());
        stateWith(true, 0); // the same registered state loads again
        QCOMPARE(ServiceRegistry::instance().find<AppStateController>(), state);
        QVERIFY(icons.reservationsShown());
        QVERIFY(!changed.isEmpty());
    }

    // New reservations replace the day's appointments in the count; they are not added. With 4
    // appointments, one new reservation shows 1 and not 5. The tap clears the handler's counter,
    // so the count falls back to 4.
    void newReservationThenTapReturnsToAppointments()
    {
        OrderMqttHandler* orders = feed();
        stateWith(true, 4);
        // Declared before the icons, so it is destroyed after them and the pointer they hold stays
        // valid.
        AppNavigator nav;
        nav.replaceAll("/menu");
        AttentionIconsController icons;
        icons.setNavigator(&nav);
        QCOMPARE(icons.reservationCount(), 4);
        QVERIFY(!icons.newReservations());
        orders->countNewReservation();
        QCOMPARE(icons.reservationCount(), 1);
        QCOMPARE(icons.reservationBadge(), QStringLiteral("1"));
        QVERIFY(icons.newReservations());
        icons.tapReservations();
        QCOMPARE(orders->reservationCount(), 0);
        QCOMPARE(icons.reservationCount(), 4);
        QVERIFY(!icons.newReservations());
        QCOMPARE(nav.history(), (QStringList { "/menu", "/appointments" }));
    }

    void missedCalls()
    {
        AppStateController* state = stateWith(false, 0);
        AttentionIconsController icons;
        state->setMissedCalls(calls(10));
        QVERIFY(!icons.missedCallsShown()); // no caller identification
        // The explicit type registers the fake under the interface the icons look up. put() then
        // returns the interface pointer, which is why it is cast back to read shows. The icons
        // were made earlier and must still notice it.
        auto* dialog = ServiceRegistry::instance().put<MissedCallsDialog>(new FakeMissedCalls);
        QVERIFY(icons.missedCallsShown());
        QCOMPARE(icons.missedCallsBadge(), QStringLiteral("9+"));
        icons.tapMissedCalls();
        QCOMPARE(static_cast<FakeMissedCalls*>(dialog)->shows, 1);
        state->setMissedCalls({});
        QVERIFY(!icons.missedCallsShown());
    }

    // The badge adds incoming, relayed and unprinted KOTs: 2 + 3 + 0 gives 5 in the first row,
    // with the 2 low-stock items left out. Waiting orders also win the tap, and low stock gets it
    // when that sum is zero.
    void bellTapGoesWhereSomethingWaits_data()
    {
        QTest::addColumn<int>("incoming");
        QTest::addColumn<int>("relayed");
        QTest::addColumn<int>("lowStock");
        QTest::addColumn<int>("failedKots");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("opens");
        QTest::newRow("orders and relayed, low stock too") << 2 << 3 << 2 << 0 << "5" << "orders";
        QTest::newRow("100 waiting") << 100 << 0 << 0 << 0 << "99+" << "orders";
        // A KOT that did not print waits on the bell until reprinted or dismissed.
        QTest::newRow("a KOT not printed, low stock too") << 0 << 0 << 2 << 1 << "1" << "orders";
        QTest::newRow("only low stock") << 0 << 0 << 2 << 0 << "" << "low stock";
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << "" << "nothing";
    }
    void bellTapGoesWhereSomethingWaits()
    {
        QFETCH(int, incoming);
        QFETCH(int, relayed);
        QFETCH(int, lowStock);
        QFETCH(int, failedKots);
        QFETCH(QString, badge);
        QFETCH(QString, opens);
        listWebsiteOrders(feed(), incoming);
        for (int i = 0; i < failedKots; ++i)
            feed()->failedKots()->add("A17", "Grill", "Connection refused", {});
        auto* relay = new FakeRelay;
        // Set without a signal, since no icons exist yet to hear one.
        relay->pending = relayed;
        ServiceRegistry::instance().put<RelayAttention>(relay);
        auto* stock = static_cast<FakeLowStock*>(
            ServiceRegistry::instance().put<LowStockNotifications>(new FakeLowStock));
        stock->items = lowStock;
        AttentionIconsController icons;
        QVERIFY(icons.bellLive());
        QCOMPARE(icons.bellTotal(), incoming + relayed + failedKots);
        QCOMPARE(icons.bellBadge(), badge);
        QSignalSpy panel(&icons, &AttentionIconsController::incomingOrdersPanelRequested);
        icons.tapBell();
        // Both outcomes are checked for each row, so a tap that opened two panels, or one where
        // nothing waits, would fail.
        QCOMPARE(panel.size(), opens == "orders" ? 1 : 0);
        QCOMPARE(stock->shows, opens == "low stock" ? 1 : 0);
    }

    // The registered inventory's alerts behind the bell: the panel opens
    // only while no order waits and alerts are held; the badge counts orders.
    void bellOpensTheStockAlertsOfTheInventory()
    {
        FakeBackOffice backOffice;
        QVERIFY(backOffice.listen());
        backOffice.on("GET", "/inventory/items",
            FakeResponse::json(DemoStock::page(
                QJsonArray { DemoStock::item(1, "Paneer", "5.00", QJsonArray { "2.00", "1.50" }, "Dairy") },
                1)));
        // The address is known once the fake server listens, and it is loaded into the settings
        // before the service that sends the requests is created.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(backOffice.apiBase()));
        StoreInfoManager::saveStoreInfo({ { "tenantId", 1 }, { "branchId", 1 } });
        ServiceRegistry::instance().put(new ApiService);
        auto* inventory = ServiceRegistry::instance().put(new InventoryController(nullptr));
        LowStockAttention::registerOnce();
        OrderMqttHandler* orders = feed();
        AttentionIconsController icons;
        QSignalSpy stockPanels(&StockAlerts::instance(), &StockAlerts::panelRequested);
        QSignalSpy orderPanels(&icons, &AttentionIconsController::incomingOrdersPanelRequested);

        icons.tapBell(); // no alerts yet
        QVERIFY(stockPanels.isEmpty());
        // Serves the single item from the page above, which leaves exactly one alert. The badge
        // stays empty all the same.
        QCoro::waitFor(inventory->loadInventoryItems());
        QCOMPARE(inventory->notificationCount(), 1);
        QCOMPARE(icons.bellBadge(), QString());
        icons.tapBell();
        QCOMPARE(stockPanels.size(), 1);
        QCOMPARE(stockPanels.first().first().value<InventoryController*>(), inventory);

        listWebsiteOrders(orders, 1);
        QCOMPARE(icons.bellBadge(), QStringLiteral("1"));
        icons.tapBell();
        QCOMPARE(orderPanels.size(), 1);
        QCOMPARE(stockPanels.size(), 1);
        // Empties the waiting orders again. Otherwise the last tap would go to the orders panel,
        // and the unchanged stock count would prove nothing about the dismissed alerts.
        listWebsiteOrders(orders, 0);

        QCoro::waitFor(inventory->dismissAllNotifications());
        icons.tapBell();
        QCOMPARE(stockPanels.size(), 1);
    }

    void bellWithoutFeedsIsPlain()
    {
        AttentionIconsController icons;
        QVERIFY(!icons.bellLive());
        QSignalSpy shakes(&icons, &AttentionIconsController::shakeRequested);
        icons.firstFrame();
        QVERIFY(!icons.animating());
        QVERIFY(shakes.isEmpty());
    }

    // Pulse while orders wait; a shake at once and every 3 s, the rhythm
    // restarted by each change of the waiting orders; none once they are gone.
    void bellRhythm()
    {
        OrderMqttHandler* orders = feed();
        auto* relay = static_cast<FakeRelay*>(
            ServiceRegistry::instance().put<RelayAttention>(new FakeRelay));
        AttentionIconsController icons;
        QSignalSpy shakes(&icons, &AttentionIconsController::shakeRequested);
        // Allows animation from here on. With nothing waiting it starts nothing, so the shakes
        // counted below come from the changes that follow.
        icons.firstFrame();
        QVERIFY(!icons.animating());

        listWebsiteOrders(orders, 1);
        QVERIFY(icons.animating());
        QCOMPARE(shakes.size(), 1);
        // Stops one millisecond short of the 3 s, so that the next step of 1 pins the exact
        // moment.
        clock.advance(2999);
        QCOMPARE(shakes.size(), 1);
        clock.advance(1);
        QCOMPARE(shakes.size(), 2);
        // Counted from the first shake, the second came at 3000 and the relay changes at 4500,
        // giving the third. The old rhythm would shake at 6000, where the count must still be 3;
        // the restarted one shakes at 7500, giving 4.
        clock.advance(1500);
        relay->set(2); // an immediate shake, the 3 s counted from here
        QCOMPARE(shakes.size(), 3);
        clock.advance(1500);
        QCOMPARE(shakes.size(), 3);
        clock.advance(1500);
        QCOMPARE(shakes.size(), 4);
        orders->countNewReservation(); // not a waiting order
        QCOMPARE(shakes.size(), 4);

        relay->set(0);
        listWebsiteOrders(orders, 0);
        QVERIFY(!icons.animating());
        // Long enough for three more beats of 3 s, had the rhythm gone on.
        clock.advance(10000);
        QCOMPARE(shakes.size(), 5); // the relay's change still had one waiting
    }

    void bellStartsOnFirstFrameAndOnlyOnScreen()
    {
        OrderMqttHandler* orders = feed();
        listWebsiteOrders(orders, 2);
        AttentionIconsController icons;
        QSignalSpy shakes(&icons, &AttentionIconsController::shakeRequested);
        QVERIFY(!icons.animating());
        icons.firstFrame();
        QVERIFY(icons.animating());
        QCOMPARE(shakes.size(), 1);

        AttentionIconsController below; // a bar under another screen
        below.setShown(false);
        listWebsiteOrders(orders, 3);
        QVERIFY(!below.animating());
        // The spy watches the upper bar: one shake from its first frame, one from the change to 3
        // orders, and one after 3000 ms, so 3 in all.
        clock.advance(3000);
        QCOMPARE(shakes.size(), 3); // the change and the rhythm of the bar on screen
    }

    void screens_data()
    {
        QTest::addColumn<int>("incoming");
        QTest::addColumn<QString>("badge");
        QTest::newRow("bell idle") << 0 << "";
        QTest::newRow("bell active") << 3 << "3";
        QTest::newRow("bell 99+") << 120 << "99+";
    }
    void screens()
    {
        QFETCH(int, incoming);
        QFETCH(QString, badge);
        OrderMqttHandler* orders = feed();
        AppStateController* state = stateWith(true, 4);
        // Sets up every icon before the scene loads: a new reservation for the first, and for the
        // second both missed calls and a dialog, as either alone would leave it hidden.
        orders->countNewReservation();
        state->setMissedCalls(calls(10));
        ServiceRegistry::instance().put<MissedCallsDialog>(new FakeMissedCalls);
        listWebsiteOrders(orders, incoming);
        AppNavigator nav;
        nav.replaceAll("/orders");
        QmlScreenHarness h;
        // The navigator is a required property, so it has to be passed in with the initial values
        // or the page cannot be created.
        QQuickItem* root = h.loadInline("import QtQuick\nimport Brelvo.App\n"
                                        "Rectangle { id: page; color: \"#F5F5F5\"\n"
                                        "  required property AppNavigator nav\n"
                                        "  CustomAppBar { width: parent.width; navigator: page.nav\n"
                                        "    AttentionIcons { navigator: page.nav } } }",
            { { "nav", QVariant::fromValue(&nav) } }, { 1280, 120 });
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        QQuickItem* icons = visualItem(root, "attentionIcons");
        QVERIFY(icons->isVisible());
        QCOMPARE(visualItem(root, "reservationsIconGlyph")->property("color").value<QColor>(),
            QColor("#9C27B0"));
        QCOMPARE(visualItem(root, "reservationsIconBadge")->property("color").value<QColor>(),
            QColor("#E53935"));
        QCOMPARE(visualItem(root, "missedCallsIconGlyph")->property("color").value<QColor>(),
            QColor("#C62828"));
        QCOMPARE(textIn(visualItem(root, "missedCallsIconBadge")), QStringLiteral("9+"));
        QQuickItem* bell = visualItem(root, "notificationBell");
        const bool active = incoming > 0;
        QCOMPARE(visualItem(root, "bellHalo")->isVisible(), active);
        QCOMPARE(visualItem(root, "bellBadge")->isVisible(), active);
        if (active)
            QCOMPARE(textIn(visualItem(root, "bellBadge")), badge);
        // Compares two truths, so the colour must be there when orders wait and absent when none
        // do.
        QCOMPARE(visualItem(root, "bellGlyph")->property("color").value<QColor>() == QColor("#FF6F00"),
            active);
        // The row name becomes part of the file name, with spaces replaced: "bell 99+" is saved as
        // brelvo_attention_bell_99+.png.
        h.grab().save(QDir::temp().filePath(
            "brelvo_attention_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png"));
        if (!active) {
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
            return;
        }
        // The last order accepted mid-shake: upright, unscaled, no halo, at once.
        QMetaObject::invokeMethod(
            visualItem(root, "attentionIcons")->property("controller").value<QObject*>(),
            "shakeRequested");
        // Polls until the bell has really turned. Without this wait the orders could vanish before
        // the swing began, and the upright check below would pass for nothing.
        QTRY_VERIFY(visualItem(root, "bellGroup")->rotation() != 0.0); // the shake runs
        listWebsiteOrders(orders, 0);
        // Compared once without retrying, because the reset has to happen within the call that
        // empties the orders; an animation easing back to zero would fail.
        QCOMPARE(visualItem(root, "bellGroup")->rotation(), 0.0);
        QCOMPARE(bell->property("pulse").toReal(), 1.0);
        QVERIFY(!visualItem(root, "bellHalo")->isVisible());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }
};
// The test class is declared in a source file, so its generated meta-object code is included right
// after; without it the program would not link.
QTEST_MAIN(TestAttentionIcons)
#include "tst_attention_icons.moc"
