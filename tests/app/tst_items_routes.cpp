/*
 * Loads the whole application root once per test, pushes a route on the navigator and inspects the
 * screen that appears on top. The screen's controller is compared with the one in the service
 * registry, and popping the route must delete it. Screens load through the event loop, so every
 * look at a new one is polled.
 */
#include "AppNavigator.h"
#include "AuthController.h"
#include "ItemsController.h"
#include "PopularItemsController.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Statically linked QML modules need these references, or the linker may drop their plugins and
// the imports fail at run time.
Q_IMPORT_QML_PLUGIN(Brelvo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Brelvo_AppPlugin)

// "/items-list" and "/items" open their screens in the application root,
// each with a controller the route registers and deletes when it closes.
class TestItemsRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<QmlScreenHarness> harness;
    AppNavigator* navigator = nullptr;

    // Walks all route pages and keeps the last one's screen. The result is null with no page, or
    // while that page's loader has no item yet, so callers test it before use.
    QQuickItem* topScreen()
    {
        QQuickItem* top = nullptr;
        for (QQuickItem* page : harness->root()->findChildren<QQuickItem*>())
            if (page->objectName().startsWith(QLatin1String("route:")))
                if (auto* loader = page->findChild<QQuickItem*>(QStringLiteral("routeScreen")))
                    top = qvariant_cast<QQuickItem*>(loader->property("item"));
        return top;
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        ServiceRegistry::instance().put(new AuthController);
        navigator = ServiceRegistry::instance().put(new AppNavigator, { .permanent = true });
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
            { { "navigator", QVariant::fromValue(navigator) } }));
    }
    void cleanup()
    {
        // Copied before the harness goes and checked last: a failing QVERIFY2 returns at once and
        // would skip the rest of the teardown.
        const QStringList warnings = harness->warnings();
        harness.reset();
        ServiceRegistry::instance().reset();
        terminal.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void itemsListOpensTheItemsScreen()
    {
        ServiceRegistry& registry = ServiceRegistry::instance();
        navigator->push(QStringLiteral("/orders"));
        QVERIFY(navigator->push(QStringLiteral("/items-list")));
        QTRY_VERIFY(topScreen() && topScreen()->property("controller").isValid());
        // A QPointer turns null when its object is deleted, which is how the end of this test sees
        // the controller go.
        QPointer<ItemsController> controller = registry.find<ItemsController>();
        QVERIFY(controller);
        QCOMPARE(qvariant_cast<ItemsController*>(topScreen()->property("controller")), controller.data());
        // No local store registered here: the screen says so.
        QCOMPARE(controller->errorMessage(), QStringLiteral("Database not available."));
        navigator->pop();
        QTRY_VERIFY(controller.isNull());
    }

    void itemsOpensThePopularPanel()
    {
        QVERIFY(navigator->push(QStringLiteral("/items")));
        QTRY_VERIFY(topScreen() && topScreen()->property("controller").isValid());
        QVERIFY(qvariant_cast<PopularItemsController*>(topScreen()->property("controller")));
        // Loading must come to an end, which also keeps cleanup() from cutting it short.
        QTRY_VERIFY(!ServiceRegistry::instance().find<PopularItemsController>()->isLoading());
    }
};

QTEST_MAIN(TestItemsRoutes)
#include "tst_items_routes.moc"
