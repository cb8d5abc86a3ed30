/*
 * Checks the app bar's controller and its QML strip on a signed-out terminal with a fake network
 * and a manual clock. init() registers the network source and clears the selection that bars
 * share; a test then adds the store info and services it needs and builds its bars. Navigation
 * tests call navigateTo() with an item index and compare the navigator's history. The screen tests
 * load CustomAppBar in a harness and find its parts by name. Clock, registry and selection outlive
 * a bar, so one test's leftovers would reach the next without init() and cleanup().
 */
#include "AppBarController.h"
#include "AppBarSeats.h"
#include "AppNavigator.h"
#include "AppStateController.h"
#include "AuthController.h"
#include "Clock.h"
#include "MqttService.h"
#include "OrderMqttHandler.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "ShownPictures.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "VisualItems.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A network-change source the test switches.
class FakeNetwork : public NetworkChangeSource {
public:
    ConnectionKinds kinds { ConnectionKind::Wifi };
    ConnectionKinds currentKinds() override { return kinds; }
    void start() override { }
    void stop() override { }
    // Stores the kinds before publishing them, so a listener that calls currentKinds() from its
    // handler already reads the new value.
    void set(const ConnectionKinds& now)
    {
        kinds = now;
        publish(now);
    }
};

// The service selection and table binding the "POS" item consults.
class FakeSeats : public AppBarSeats {
public:
    // Empty unless a test fills it. Together with the DINEIN default this is dine-in without a
    // table.
    QString table;
    QString service = QStringLiteral("DINEIN");
    bool cleared = false;
    bool hasTableService() const override { return true; }
    QString tableDisplay() const override { return table; }
    bool hasServiceSelection() const override { return true; }
    QString selectedService() const override { return service; }
    void selectService(const QString& s) override { service = s; }
    void clearTableBinding() override { cleared = true; }
};

void appBarUseStore(const QString& outlet, bool qsr)
{
    StoreInfoManager::saveStoreInfo({ { "outletType", outlet },
        { "device", QJsonObject { { "posMode", qsr ? "qsr" : "normal" } } } });
}

// Reduces the items to their labels in bar order. A position in this list is the index that
// navigateTo() takes.
QStringList labels(const AppBarController& bar)
{
    QStringList out;
    for (const QVariant& item : bar.items())
        out << item.toMap().value("label").toString();
    return out;
}
} // namespace

// The app bar: items by outlet and mode, the shared selection and the
// underline, the "POS" rules, the connectivity flag, restored orders.
class TestAppBar : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    ManualClock clock;
    // The registry gets this object and the fixture does not delete it; use the pointer only
    // between init() and cleanup().
    FakeNetwork* network = nullptr;

    // The app bar alone on a 1280-wide strip, following nav.
    static QQuickItem* loadBar(QmlScreenHarness& h, AppNavigator& nav)
    {
        return h.loadInline("import QtQuick\nimport Brelvo.App\n"
                            "Rectangle { color: \"#F5F5F5\"\n"
                            "  required property AppNavigator nav\n"
                            "  CustomAppBar { width: parent.width; navigator: parent.nav } }",
            { { "nav", QVariant::fromValue(&nav) } }, { 1280, 200 });
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        Clock::setInstance(&clock);
        network = new FakeNetwork;
        ServiceRegistry::instance().put<NetworkChangeSource>(network);
        // Bars share the selection, so an index left by one test would otherwise be the starting
        // state of the next.
        AppBarController::resetSharedSelection();
    }
    // Undoes init() in reverse: the registered services go while the manual clock is still
    // installed, and the terminal goes last.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        Clock::setInstance(nullptr);
        terminal.reset();
    }

    void items_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<bool>("tables");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("QSR without tables") << "restaurant" << true << false << QStringList { "POS", "Orders" };
        QTest::newRow("QSR with tables") << "restaurant" << true << true << QStringList { "POS", "Orders", "Tables" };
        QTest::newRow("restaurant without sections") << "restaurant" << false << false
                                                     << QStringList { "POS", "Customers", "Orders" };
        QTest::newRow("restaurant with tables") << "restaurant" << false << true
                                                << QStringList { "POS", "Customers", "Orders", "Tables" };
        QTest::newRow("salon") << "salon" << false << false << QStringList { "POS", "Customers", "Orders", "Chairs" };
        QTest::newRow("QSR salon") << "salon" << true << false << QStringList { "POS", "Orders", "Chairs" };
    }
    // The tables flag is set after the bar is built, so the rows with tables also prove that a
    // living bar rebuilds its items.
    void items()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, qsr);
        QFETCH(bool, tables);
        QFETCH(QStringList, expected);
        appBarUseStore(outlet, qsr);
        auto* state = ServiceRegistry::instance().put(new AppStateController);
        AppBarController bar;
        QSignalSpy rebuilt(&bar, &AppBarController::itemsChanged);
        state->setHasDiningTables(tables);
        QCOMPARE(labels(bar), expected);
        // Turning the flag on gives exactly one rebuild; setting false on a new state must give
        // none.
        QCOMPARE(rebuilt.size(), tables ? 1 : 0);
        QVERIFY(bar.logoSource().isEmpty()); // no logo file beside the test
    }

    void appStateIsCreatedWhenMissing()
    {
        AppBarController bar;
        QVERIFY(ServiceRegistry::instance().find<AppStateController>());
        QCOMPARE(labels(bar), (QStringList { "POS", "Customers", "Orders" }));
    }

    // Actions go through the first bar and the index is mostly read from the second, which proves
    // that the selection is not kept per bar. Here 0 is POS, 1 Customers and 2 Orders.
    void selectionIsSharedAndFollowsTheRoute()
    {
        AppNavigator nav;
        nav.replaceAll("/menu");
        AppBarController first;
        AppBarController second;
        first.setNavigator(&nav);
        second.setNavigator(&nav);
        first.updateSelectionFromRoute();
        QCOMPARE(second.selectedIndex(), 0);
        first.navigateTo(2); // Orders, pushed over the selling screen
        QCOMPARE(nav.history(), (QStringList { "/menu", "/orders" }));
        QCOMPARE(second.selectedIndex(), 2);
        first.navigateTo(1); // Customers replaces Orders
        QCOMPARE(nav.history(), (QStringList { "/menu", "/people-screen" }));
        first.navigateTo(1); // the current item: no new entry
        QCOMPARE(nav.history(), (QStringList { "/menu", "/people-screen" }));
        first.navigateTo(0); // back to the selling screen without a new history
        QCOMPARE(nav.history(), (QStringList { "/menu" }));
        // No item leads to "/dashboard", so the lookup gives -1 and the selection is not shown.
        nav.push("/dashboard");
        first.updateSelectionFromRoute();
        QCOMPARE(first.selectedIndex(), -1);
        QVERIFY(!first.selectionShown());
    }

    // The history has no "/menu" to go back to, so the item must replace "/orders" instead of
    // pushing over it.
    void posWithoutMenuInHistoryReplacesIt()
    {
        AppNavigator nav;
        nav.replaceAll("/orders");
        AppBarController bar;
        bar.setNavigator(&nav);
        bar.navigateTo(0);
        QCOMPARE(nav.history(), (QStringList { "/menu" }));
    }

    // Item 0 leads to the chair list here, pushed over Orders so that the way back stays open.
    void salonPosWithoutChairOpensTheChairList()
    {
        appBarUseStore("salon", false);
        AppNavigator nav;
        nav.replaceAll("/orders");
        AppBarController bar;
        bar.setNavigator(&nav);
        // Must come before navigateTo(): QtTest waits for this message from here on and fails the
        // test if it never appears.
        QTest::ignoreMessage(QtInfoMsg, "💺 Salon POS: no chair selected — navigating to chair list");
        bar.navigateTo(0);
        QCOMPARE(nav.history(), (QStringList { "/orders", "/tables-list" }));
    }

    // Going to POS with dine-in selected and no table must switch the service to TAKEAWAY and
    // clear the binding, and still return to the "/menu" already in the history.
    void dineInWithoutTableTurnsTakeaway()
    {
        appBarUseStore("restaurant", false);
        auto* seats = ServiceRegistry::instance().put<AppBarSeats>(new FakeSeats);
        auto* fake = static_cast<FakeSeats*>(seats);
        AppNavigator nav;
        nav.replaceAll("/menu");
        nav.push("/orders");
        AppBarController bar;
        bar.setNavigator(&nav);
        bar.navigateTo(0);
        QCOMPARE(fake->service, QStringLiteral("TAKEAWAY"));
        QVERIFY(fake->cleared);
        QCOMPARE(nav.history(), (QStringList { "/menu" }));
    }

    // The flag is read right after each switch, so the bar must update synchronously. None means
    // offline when it stands alone; None together with Ethernet still counts as connected.
    void connectivityFollowsTheNetwork()
    {
        AppBarController bar;
        QVERIFY(bar.connected());
        network->set({ ConnectionKind::None });
        QVERIFY(!bar.connected());
        network->set({ ConnectionKind::None, ConnectionKind::Ethernet });
        QVERIFY(bar.connected());
    }

    // Both bars listen to the same order handler, but one restore may open one panel in total. The
    // checks therefore add up both spies instead of expecting a signal from each.
    void restoredOrdersOpenThePanelOnce()
    {
        auto* orders = ServiceRegistry::instance().put(new OrderMqttHandler(nullptr));
        AppBarController first;
        AppBarController second;
        QSignalSpy firstOpen(&first, &AppBarController::incomingOrdersPanelRequested);
        QSignalSpy secondOpen(&second, &AppBarController::incomingOrdersPanelRequested);
        first.firstFrame();
        second.firstFrame();
        orders->restoreIncomingOrders({ QVariantMap { { "order", QVariantMap { { "id", "r1" } } } } });
        QVERIFY(!orders->pendingOrdersAutoOpen());
        // The request is due 800 ms after the restore: nothing at 799, one signal a millisecond
        // later.
        clock.advance(799);
        QCOMPARE(firstOpen.size() + secondOpen.size(), 0);
        clock.advance(1);
        QCOMPARE(firstOpen.size() + secondOpen.size(), 1);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<bool>("qsr");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("underlined");
        QTest::newRow("QSR") << "restaurant" << true << "/orders" << "Orders";
        QTest::newRow("restaurant") << "restaurant" << false << "/menu" << "POS";
        QTest::newRow("salon") << "salon" << false << "/tables-list" << "Chairs";
        QTest::newRow("settings") << "restaurant" << false << "/settings" << "";
    }
    // Store info, login and route are all set before the QML loads, so the bar is built from its
    // final state.
    void screens()
    {
        QFETCH(QString, outlet);
        QFETCH(bool, qsr);
        QFETCH(QString, route);
        QFETCH(QString, underlined);
        appBarUseStore(outlet, qsr);
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        // The name starts in lower case, so the "M" expected below also covers the upper-casing of
        // the initial.
        const QJsonObject user { { "id", 4 }, { "name", "maya Fernandes" }, { "role_id", 6 }, { "branch_id", 3 } };
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp("98450 11111", "tok", user)).value("success").toBool());
        AppNavigator nav;
        nav.replaceAll(route);
        QmlScreenHarness h;
        QQuickItem* root = loadBar(h, nav);
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        QQuickItem* line = visualItem(root, "appBarUnderline");
        QCOMPARE(line->isVisible(), !underlined.isEmpty());
        if (!underlined.isEmpty()) {
            // An item's x is relative to its parent, so its origin is mapped to the root before it
            // is compared with the underline.
            QQuickItem* item = visualItem(root, "appBarItem:" + underlined);
            // The underline slides to its item.
            QTRY_COMPARE(line->x(), item->mapToItem(root, QPointF(0, 0)).x());
            QTRY_COMPARE(line->width(), item->width());
            QCOMPARE(line->height(), 2.0);
            QCOMPARE(line->property("color").value<QColor>(), QColor("#FF6F00"));
        }
        QCOMPARE(visualItem(root, "appBarAvatar")->property("initials").toString(), QStringLiteral("M"));
        // Leaves one picture per row in the temp folder, such as brelvo_app_bar_salon.png. A
        // failed save does not fail the test.
        h.grab().save(QDir::temp().filePath("brelvo_app_bar_" + QString(QTest::currentDataTag()) + ".png"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    // A 12 MP logo (set on the bar: the test has no installation) and a
    // 12 MP staff picture are each decoded at the size the bar shows them.
    void picturesDecodeAtShownSize_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("logo") << "appBarLogo";
        QTest::newRow("staff avatar") << "appBarAvatar";
    }
    void picturesDecodeAtShownSize()
    {
        QFETCH(QString, picture);
        // One oversized picture serves both rows: the avatar gets it from the user's image field,
        // the logo from its address property.
        const QString address = ShownPictures::oversized();
        appBarUseStore(QStringLiteral("restaurant"), false);
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "role_id", 6 }, { "branch_id", 3 },
            { "image", address } };
        QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp("98450 11111", "tok", user)).value("success").toBool());
        AppNavigator nav;
        nav.replaceAll("/menu");
        QmlScreenHarness h;
        QQuickItem* root = loadBar(h, nav);
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        QQuickItem* shown = visualItem(root, picture);
        QVERIFY(shown);
        // The logo item takes the address itself, while the avatar keeps its picture in a child
        // item, which is the one to measure.
        if (picture == "appBarLogo")
            shown->setProperty("address", address);
        else
            shown = visualItem(shown, "avatarPicture");
        // The helper returns the reason for a failure, so an empty text means success.
        const QString why = ShownPictures::decodedAtShownSize(shown);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }
};

QTEST_MAIN(TestAppBar)
#include "tst_app_bar.moc"
