/*
 * Checks which rows the navigation drawer offers and what activating a row does, once against a
 * bare DrawerController and once through the QML CustomDrawer in a window. Both get their input
 * from objects the test puts in the shared ServiceRegistry and from saved store info, so a test
 * sets those up before it creates the drawer. Expected rows are compared by their visible labels,
 * and navigation is checked through the AppNavigator history. A function ending in _data supplies
 * the rows for the test of the same name.
 */
#include "ApiService.h"
#include "AppNavigator.h"
#include "AppStateController.h"
#include "AuthController.h"
#include "DotEnv.h"
#include "DrawerController.h"
#include "FakeBackOffice.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"
#include "TillController.h"
#include "TillSheets.h"
#include "VisualItems.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {
// Labels in drawing order. Since rows without a label are dropped, a position in this list equals
// the position in entries() only for rows ahead of the first dropped one; keep that in mind when
// passing it to activate().
QStringList navigationDrawerLabels(const DrawerController& drawer)
{
    QStringList out;
    for (const QVariant& e : drawer.entries())
        out << e.toMap().value("label").toString();
    out.removeAll(QString()); // the divider
    return out;
}

// Signs in a user with five named rights, waiting until the login coroutine has finished. A failed
// QVERIFY returns from this helper only: the test is marked as failed, but its caller runs on
// without a user.
void logIn(AuthController* auth)
{
    QJsonArray rights;
    for (const char* name : { "dashboard", "inventory/incoming-transfers", "sales-report",
             "items-report", "counter-sales-report" })
        rights.append(QJsonObject { { "name", name }, { "access", true } });
    const QJsonObject user { { "id", 4 }, { "name", "maya Fernandes" }, { "role_id", 6 },
        { "branch_id", 3 }, { "permission", rights } };
    QVERIFY(QCoro::waitFor(auth->loginWithVerifiedOtp("98450 11111", "tok", user)).value("success").toBool());
}
} // namespace

// The drawer's entries by rights and outlet, the marked entry, the actions.
class TestNavigationDrawer : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;

private slots:
    // Runs before each data row, not just once per test function, so no row starts with the
    // registry objects of the one before.
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        // A fixed version, which entries() and screen() compare against.
        QCoreApplication::setApplicationVersion("2.4.1");
    }
    void cleanup()
    {
        // Undoes the setup in reverse: what the test registered goes while the terminal fixture
        // still exists.
        ServiceRegistry::instance().reset();
        terminal.reset();
    }

    void entries_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QStringList>("expected");
        // The rows that end the list in all three cases, whatever the rights or outlet. A new
        // entry down here needs adding only once.
        const QStringList tail { "Stock Report", "End Shift Report", "Print Labels", "Admin Console",
            "Language", "Settings" };
        QTest::newRow("no user") << false << "restaurant"
                                 << QStringList { "POS", "Orders", "Delivery Orders", "Reservations", "Items" } + tail;
        // The user brings five more rows: Home at the top, and Stock Receiving with the three
        // reports between Items and Stock Report.
        QTest::newRow("full rights") << true << "restaurant"
                                     << QStringList { "Home", "POS", "Orders", "Delivery Orders", "Reservations",
                                            "Items", "Stock Receiving", "Sales Report", "Item Report",
                                            "Counter Report" } + tail;
        // A salon shows Appointments where the restaurant has Reservations, and gains Chairs.
        QTest::newRow("salon") << false << "salon"
                               << QStringList { "POS", "Orders", "Delivery Orders", "Appointments", "Chairs",
                                      "Items" } + tail;
    }
    void entries()
    {
        QFETCH(bool, user);
        QFETCH(QString, outlet);
        QFETCH(QStringList, expected);
        StoreInfoManager::saveStoreInfo({ { "outletType", outlet } });
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        if (user)
            logIn(auth);
        DrawerController drawer;
        QCOMPARE(navigationDrawerLabels(drawer), expected);
        QCOMPARE(drawer.appVersion(), QStringLiteral("2.4.1"));
    }

    void tablesFollowTheStateWhileShown()
    {
        ServiceRegistry::instance().put(new AuthController);
        auto* state = ServiceRegistry::instance().put(new AppStateController);
        // One drawer object is asked before and after the change, so a list worked out once at
        // construction would fail here.
        DrawerController drawer;
        QVERIFY(!navigationDrawerLabels(drawer).contains("Tables"));
        state->setHasDiningTables(true);
        QVERIFY(navigationDrawerLabels(drawer).contains("Tables"));
    }

    // The flags of a login land while the drawer is up: the entry each
    // brings comes in its place, and every other row stays the one drawn.
    void anEntryThatComesMakesNoOtherRowAgain_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("dining tables") << "Tables";
        QTest::newRow("production plans") << "Production Plans";
        QTest::newRow("reservation add-on") << "Reservations";
    }
    void anEntryThatComesMakesNoOtherRowAgain()
    {
        QFETCH(QString, entry);
        ServiceRegistry::instance().put(new AuthController);
        auto* state = ServiceRegistry::instance().put(new AppStateController);
        AppStateServices services;
        services.fetchFeatureFlags = []() -> QCoro::Task<AppStateServices::Flags> {
            co_return AppStateServices::Flags { { { "inventory_advanced", true }, { "table_reservation", true } } };
        };
        services.getProductionPlans = [](qint64) -> QCoro::Task<QVariantMap> {
            co_return QVariantMap { { "success", true }, { "data", QVariantList { QVariantMap { { "id", 1 } } } } };
        };
        // This test never calls logIn, so the branch id is supplied here.
        services.loginBranchId = [] { return qint64(3); };
        state->setServices(std::move(services));
        // Declared before the harness, so it is destroyed after it: the QML scene holds a plain
        // pointer to this navigator.
        AppNavigator nav;
        nav.replaceAll("/menu");
        QmlScreenHarness h;
        QQuickItem* root = h.loadInline("import QtQuick\nimport Brelvo.App\n"
                                        "Rectangle { required property AppNavigator nav\n"
                                        "  CustomDrawer { width: 280; height: parent.height; navigator: parent.nav } }",
            { { "nav", QVariant::fromValue(&nav) } }, { 1280, 1400 });
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        // The entry has to be absent first, otherwise finding it later would prove nothing.
        QVERIFY(!h.findInWindow("drawerEntry:" + entry));
        const QStringList kept { "POS", "Items", "Stock Report", "Settings" };
        // A QPointer turns null when its item is destroyed. That exposes a row that was deleted
        // and rebuilt even if the new item landed at the same address.
        QList<QPointer<QQuickItem>> rows;
        for (const QString& label : kept)
            rows << QPointer<QQuickItem>(h.findInWindow("drawerEntry:" + label));

        // Each entry is brought in by its own trigger: a direct setter, the production plan check
        // or the feature flags. The last two are coroutines and are waited for before the scene is
        // looked at again.
        if (entry == "Tables")
            state->setHasDiningTables(true);
        else if (entry == "Production Plans")
            QCoro::waitFor(state->checkProductionPlans());
        else
            QCoro::waitFor(state->loadFeatureFlags());
        h.settle();
        QVERIFY(h.findInWindow("drawerEntry:" + entry));
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // Null here means the old row was destroyed, or was not found in the first place. The
            // comparison after it then requires that the row now in the window is that same item.
            QVERIFY2(rows[i], qPrintable(kept[i]));
            QCOMPARE(h.findInWindow("drawerEntry:" + kept[i]), rows[i].data());
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }

    void posReplacesTheStackAndOthersPush()
    {
        ServiceRegistry::instance().put(new AuthController);
        AppNavigator nav;
        nav.replaceAll("/orders");
        DrawerController drawer;
        drawer.setNavigator(&nav);
        QCOMPARE(drawer.currentRoute(), QStringLiteral("/orders"));
        // Read once and used for all three activations, so the positions rely on the entries
        // staying the same while the route changes.
        const QStringList all = navigationDrawerLabels(drawer);
        drawer.activate(int(all.indexOf("Items")));
        QCOMPARE(nav.history(), (QStringList { "/orders", "/items-list" }));
        QCOMPARE(drawer.currentRoute(), QStringLiteral("/items-list"));
        drawer.activate(int(all.indexOf("Print Labels")));
        QCOMPARE(nav.history(), (QStringList { "/orders", "/items-list", "/label-printing" }));
        // The history was three routes deep; POS leaves just /menu, where the other two entries
        // each added one route.
        drawer.activate(int(all.indexOf("POS")));
        QCOMPARE(nav.history(), (QStringList { "/menu" }));
    }

    void pettyCashWithTillManagementAndAnOpenSession_data()
    {
        QTest::addColumn<bool>("tillManagement");
        QTest::addColumn<QString>("status"); // of the session held; empty: none
        QTest::addColumn<bool>("shown");
        QTest::newRow("on, open") << true << "open" << true;
        QTest::newRow("off, open") << false << "open" << false;
        // An empty status makes the fake answer with a null session. Petty Cash is thus expected
        // only with the setting on and a session whose status is open.
        QTest::newRow("on, none") << true << "" << false;
        QTest::newRow("on, closed") << true << "closed" << false;
    }
    void pettyCashWithTillManagementAndAnOpenSession()
    {
        QFETCH(bool, tillManagement);
        QFETCH(QString, status);
        QFETCH(bool, shown);
        FakeBackOffice fake;
        QVERIFY(fake.listen());
        fake.on("GET", "/pos/till/current",
            FakeResponse::envelope(status.isEmpty()
                    ? QJsonValue()
                    : QJsonValue(QJsonObject { { "id", 5 }, { "status", status } })));
        // The address comes from the fake, so it must be listening by now, and the settings are
        // loaded before ApiService is created.
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        StoreInfoManager::saveStoreInfo({ { "posSettings",
            QJsonObject { { "till_management_enabled", tillManagement } } } });
        ServiceRegistry& registry = ServiceRegistry::instance();
        registry.put(new ApiService);
        logIn(registry.put(new AuthController));
        auto* till = registry.put(new TillController, { .permanent = true });
        // Waits for the fake's reply, so that the session is known before the drawer is asked for
        // its rows.
        QCoro::waitFor(till->checkCurrentSession());

        DrawerController drawer;
        const QStringList all = navigationDrawerLabels(drawer);
        QCOMPARE(all.contains("Petty Cash"), shown);
        // The remaining checks need the row: without it indexOf gives -1.
        if (!shown)
            return;
        QCOMPARE(all.indexOf("Petty Cash"), all.indexOf("End Shift Report") + 1);
        QCOMPARE(all.indexOf("Print Labels"), all.indexOf("Petty Cash") + 1);
        AppNavigator nav;
        nav.replaceAll("/menu");
        drawer.setNavigator(&nav);
        // The spy must be connected before activate(), as it records only signals emitted after
        // its creation.
        QSignalSpy sheets(&TillSheets::instance(), &TillSheets::pettyCashRequested);
        drawer.activate(int(all.indexOf("Petty Cash")));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(nav.history(), QStringList { "/menu" }); // a sheet, no route
    }

    void screen_data()
    {
        QTest::addColumn<bool>("user");
        QTest::newRow("no user") << false;
        QTest::newRow("full rights") << true;
    }
    void screen()
    {
        QFETCH(bool, user);
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        if (user)
            logIn(auth);
        AppNavigator nav;
        nav.replaceAll("/orders");
        QmlScreenHarness h;
        QQuickItem* root = h.loadInline("import QtQuick\nimport Brelvo.App\n"
                                        "Rectangle { color: \"#F5F5F5\"\n"
                                        "  required property AppNavigator nav\n"
                                        "  CustomDrawer { width: 280; height: parent.height; navigator: parent.nav } }",
            { { "nav", QVariant::fromValue(&nav) } }, { 1280, 900 });
        QVERIFY2(root, qPrintable(h.warningReport()));
        h.settle();
        QCOMPARE(visualItem(root, "drawerVersion")->property("text").toString(), QStringLiteral("ⓘ Version 2.4.1"));
        // The navigator stands at /orders, so Orders carries the mark and POS does not.
        QVERIFY(h.findInWindow("drawerEntry:Orders")->property("marked").toBool());
        QVERIFY(!h.findInWindow("drawerEntry:POS")->property("marked").toBool());
        QCOMPARE(h.findInWindow("drawerEntry:Home") != nullptr, user);
        // Saves a picture per data row for viewing by eye; "no user" becomes
        // brelvo_drawer_no_user.png in the temp directory. Nothing is compared with it, and a
        // failed save does not fail the test.
        h.grab().save(QDir::temp().filePath("brelvo_drawer_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warningReport()));
    }
};

// Supplies main() and runs the private slots. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNavigationDrawer)
#include "tst_navigation_drawer.moc"
