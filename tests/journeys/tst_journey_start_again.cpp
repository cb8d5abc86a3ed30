#include "AppStateController.h"
#include "CustomToast.h"
#include "DemoStock.h"
#include "DiningSectionsController.h"
#include "FakeBackOffice.h"
#include "ServiceRegistry.h"
#include "SingleInstanceLock.h"
#include "TerminalHarness.h"

#include <QFile>
#include <QQuickItem>

#include <QtTest>

// A demo start shows the outlet selector with the previous start's store
// configuration still in place: what the drawer offers and which stock
// alerts show must come from the outlet that logs in, the same at every
// start. (One terminal a process: both starts in one journey.)
class TestJourneyStartAgain : public QObject {
    Q_OBJECT

    static qsizetype inventoryLoads(TerminalHarness& t)
    {
        qsizetype n = 0;
        for (const RecordedRequest& r : t.backOffice().requests())
            n += r.path.endsWith(QLatin1String("/inventory/items"));
        return n;
    }

    // What the drawer lists, row by row, from its list's model: the rows
    // below the fold are made by the view a few frames later.
    static QStringList drawerEntries(TerminalHarness& t)
    {
        QStringList labels;
        const QQuickItem* list = t.find(QStringLiteral("drawerEntries"));
        const QObject* model = list ? qvariant_cast<QObject*>(list->property("model")) : nullptr;
        for (const QVariant& row : model ? model->property("rows").toList() : QVariantList {})
            labels << row.toMap().value(QStringLiteral("label")).toString();
        return labels;
    }

    // The drawer and the app bar once the login's flags, plans and
    // appointments, and its dining sections, are in: they stay as they are.
    static bool afterLogin(TerminalHarness& t, QStringList* entries, QStringList* appBar)
    {
        const auto settled = [] {
            const auto* state = ServiceRegistry::instance().find<AppStateController>();
            const auto* sections = ServiceRegistry::instance().find<DiningSectionsController>();
            return state && state->loginAnswersIn() && sections && !sections->isLoading();
        };
        if (!t.login() || !t.openTillIfAsked()
            || !t.waitFor(settled, QStringLiteral("the login's flags, plans, appointments and dining sections"))
            || !t.click(QStringLiteral("appBarDrawerButton")) || !t.waitForItem(QStringLiteral("drawerEntry:POS")))
            return false;
        *entries = drawerEntries(t);
        *appBar = t.objectNames(QStringLiteral("appBarItem:"));
        return true;
    }

private slots:
    void secondStartFollowsTheLoggedInOutlet()
    {
        TerminalHarness t;
        // Nothing is low at the first start: an item toasts once while it
        // stays low, across starts too, so what the first start announced
        // would depend on how long it ran.
        t.backOffice().on("GET", QStringLiteral("/inventory/items"), FakeResponse::json(DemoStock::page({}, 0)));
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        QStringList first;
        QStringList firstBar;
        JOURNEY(t, afterLogin(t, &first, &firstBar));
        for (const char* entry : { "Reservations", "Tables", "Production Plans", "Settings" })
            QVERIFY2(first.contains(QLatin1String(entry)), qPrintable(first.join(QLatin1Char('|'))));
        QVERIFY2(firstBar.contains(QStringLiteral("appBarItem:Production")), qPrintable(firstBar.join(QLatin1Char('|'))));
        t.stop();
        // The terminal that ended let its lock go: the next start takes it.
        QVERIFY(!QFile::exists(SingleInstanceLock::defaultPath()));
        t.backOffice().clearRequests();
        // Three items low now; their load answered once the journey watches
        // (each toast shows for a few seconds of the terminal's time).
        DemoStock::seed(t.backOffice());
        t.backOffice().holdAnswersTo("GET", QStringLiteral("/inventory/items"));

        // No low-stock alert over the selector or the login screen: the
        // store still names the first start's branch, but nobody is in.
        // Watched over the whole stretch: the login's own load stays held.
        bool alerted = false;
        const auto watch = connect(&CustomToast::instance(), &CustomToast::changed, this,
            [&alerted] { alerted = alerted || CustomToast::instance().showing(); });
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        QCOMPARE(inventoryLoads(t), 0);
        QVERIFY(!t.showsText(QStringLiteral("Low Stock Alert")));
        QStringList second;
        QStringList secondBar;
        JOURNEY(t, afterLogin(t, &second, &secondBar));
        disconnect(watch);
        QVERIFY(!alerted);
        QCOMPARE(second, first);
        QCOMPARE(secondBar, firstBar);
        JOURNEY(t, t.waitFor([&] { return inventoryLoads(t) > 0; }, QStringLiteral("the inventory load of the login")));
        t.backOffice().releaseHeld();
        DemoStock::seed(t.backOffice()); // later loads answered at once
        JOURNEY(t, t.waitForText(QStringLiteral("Low Stock Alert")));
    }
};

QTEST_MAIN(TestJourneyStartAgain)
#include "tst_journey_start_again.moc"
