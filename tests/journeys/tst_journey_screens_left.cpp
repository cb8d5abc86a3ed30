#include "CatalogueStore.h"
#include "EntryScreens.h"
#include "ObjectCensus.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// A screen the cashier leaves is destroyed with everything it made: its
// page, its items, the QML objects and its controller, for every drawer,
// app-bar and settings entry. Each is opened twice: the first visit makes
// what the run keeps (compiled types, singletons made on first use), the
// second must leave nothing behind once it is popped.
class TestJourneyScreensLeft : public QObject {
    Q_OBJECT
    std::unique_ptr<ObjectCensus> census;
    std::unique_ptr<TerminalHarness> t;
    // The stored catalogue the selling screen reads: it serves the whole run.
    QPointer<CatalogueStore> catalogue;

    // Opens the entry ("drawer:Orders", "appBar:Customers", "settings:About")
    // from the selling screen; the census mark is taken just before the tap
    // that opens the screen.
    bool open(const QString& entry, quint64* mark)
    {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        const QString label = entry.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("appBar")) {
            *mark = census->mark();
            return t->click(QStringLiteral("appBarItem:") + label) && settled();
        }
        const QString drawerLabel = kind == QLatin1String("settings") ? QStringLiteral("Settings") : label;
        if (!t->click(QStringLiteral("appBarDrawerButton")) || !t->waitForItem(QStringLiteral("drawerEntry:") + drawerLabel))
            return false;
        *mark = census->mark();
        if (!t->click(QStringLiteral("drawerEntry:") + drawerLabel) || !settled())
            return false;
        if (kind == QLatin1String("settings"))
            return t->waitForRoute(QStringLiteral("/settings")) && t->click(QStringLiteral("settingsEntry:") + label);
        return true;
    }
    bool settled() { return entryScreenShown(*t); }
    // The low-stock card above every screen belongs to the application
    // root: a toast that shows while a screen is open is not that screen's.
    static bool inStockToast(QObject* object)
    {
        for (auto* item = qobject_cast<QQuickItem*>(object); item; item = item->parentItem()) {
            if (item->objectName() == QLatin1String("lowStockToast"))
                return true;
        }
        return false;
    }
    // The selling screen under the popped one stays and goes on making its
    // own tiles (a further page, a menu reload): those are not left behind.
    static bool inPage(QObject* object, const QQuickItem* page)
    {
        if (!page)
            return false;
        for (QObject* o = object; o; o = o->parent()) {
            for (auto* item = qobject_cast<QQuickItem*>(o); item; item = item->parentItem()) {
                if (item == page)
                    return true;
            }
        }
        return false;
    }
    bool back()
    {
        return t->press(Qt::Key_Back) && t->waitForRoute(QStringLiteral("/menu")) && t->waitForItem(QStringLiteral("menuScreen"));
    }
    // Deletions queued by the pages' teardown and the JavaScript heap's
    // collection run until nothing more goes: no delegate is still being
    // made, and two rounds in a row leave as many screen objects alive. A
    // list's rows beyond its view are made a slice a frame; one whose view
    // went meanwhile is finished and only then deleted, and while its
    // bindings run the count stands still.
    bool settleDeletions()
    {
        qsizetype alive = -1;
        int still = 0;
        return t->waitFor(
            [&] {
                QQmlEngine* engine = qmlEngine(t->window()->contentItem());
                if (engine)
                    engine->collectGarbage();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                const QQmlIncubationController* incubation = engine ? engine->incubationController() : nullptr;
                if (incubation && incubation->incubatingObjectCount() > 0) {
                    still = 0;
                    return false;
                }
                const qsizetype now = census->screenObjectsSince(0).size();
                still = now == alive ? still + 1 : 0;
                alive = now;
                return still >= 2;
            },
            QStringLiteral("the deletions to end"));
    }

private slots:
    void initTestCase()
    {
        census = std::make_unique<ObjectCensus>();
        t = std::make_unique<TerminalHarness>();
        JOURNEY(*t, t->startSelling());
        catalogue = ServiceRegistry::instance().find<CatalogueStore>();
        QVERIFY(catalogue);
    }
    void cleanupTestCase()
    {
        t.reset();
        census.reset();
    }

    // The drawer's POS makes the selling screen anew, the old one goes: what
    // the run keeps for it stays.
    void sellingScreenMadeAgainKeepsTheRunsServices()
    {
        JOURNEY(*t,
            t->openFromDrawer(QStringLiteral("Orders"))
                && t->waitForRoute(QStringLiteral("/orders")));
        JOURNEY(*t,
            t->openFromDrawer(QStringLiteral("POS")) && t->waitForRoute(QStringLiteral("/menu"))
                && t->waitForItem(QStringLiteral("menuScreen")));
        settleDeletions();
        QVERIFY2(catalogue && ServiceRegistry::instance().find<CatalogueStore>() == catalogue,
            "the old selling screen took the stored catalogue");
    }

    void poppedScreenIsDestroyed_data()
    {
        QTest::addColumn<QString>("entry");
        // The delivery desk's controller stays for the run, as its orders do.
        QTest::addColumn<bool>("controllerKept");
        const QStringList drawer { "Home", "Orders", "Delivery Orders", "Reservations", "Tables", "Items",
            "Production Plans", "Stock Receiving", "Sales Report", "Item Report", "Counter Report", "Stock Report",
            "End Shift Report", "Print Labels", "Language" };
        for (const QString& label : drawer)
            QTest::newRow(qPrintable(QStringLiteral("drawer ") + label))
                << QStringLiteral("drawer:") + label << (label == QLatin1String("Delivery Orders"));
        for (const char* label : { "Appearance", "Branch Information", "Data Sync", "Device Information",
                 "POS Settings", "Printer Settings", "Weight Scale Settings", "Support", "About" })
            QTest::newRow(qPrintable(QStringLiteral("settings ") + QLatin1String(label)))
                << QStringLiteral("settings:") + QLatin1String(label) << false;
        // The app bar's Production opens the route of the drawer's Production Plans.
        for (const char* label : { "Customers", "Orders", "Tables" })
            QTest::newRow(qPrintable(QStringLiteral("app bar ") + QLatin1String(label)))
                << QStringLiteral("appBar:") + QLatin1String(label) << false;
    }
    void poppedScreenIsDestroyed()
    {
        QFETCH(QString, entry);
        QFETCH(bool, controllerKept);
        quint64 mark = 0;
        JOURNEY(*t, open(entry, &mark));
        JOURNEY(*t, back());
        JOURNEY(*t, settleDeletions());

        JOURNEY(*t, open(entry, &mark));
        const QString route = t->route();
        QPointer<QQuickItem> page = t->find(QStringLiteral("route:") + route);
        QVERIFY2(page, qPrintable(route));
        auto* loader = page->findChild<QQuickItem*>(QStringLiteral("routeScreen"));
        QPointer<QQuickItem> screen = loader ? qvariant_cast<QQuickItem*>(loader->property("item")) : nullptr;
        QVERIFY2(screen, qPrintable(route));
        QPointer<QObject> controller = qvariant_cast<QObject*>(screen->property("controller"));
        JOURNEY(*t, back());
        JOURNEY(*t, t->waitFor([&] { return page.isNull() && screen.isNull(); }, route + QStringLiteral(" to go")));
        JOURNEY(*t, settleDeletions());

        QVERIFY2(controllerKept || controller.isNull(), qPrintable(route + QStringLiteral(" kept its controller")));
        QStringList left;
        const QQuickItem* selling = t->find(QStringLiteral("route:/menu"));
        for (const auto& [object, type] : census->screenObjectsSince(mark)) {
            if (!inStockToast(object) && !inPage(object, selling))
                left << type;
        }
        QVERIFY2(left.isEmpty(), qPrintable(entry + QStringLiteral(" left: ") + left.join(QStringLiteral(", "))));
        // Nor does a screen left take with it what the run keeps.
        QVERIFY2(catalogue && ServiceRegistry::instance().find<CatalogueStore>() == catalogue,
            qPrintable(entry + QStringLiteral(" took the stored catalogue")));
    }
};

QTEST_MAIN(TestJourneyScreensLeft)
#include "tst_journey_screens_left.moc"
