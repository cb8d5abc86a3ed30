/*
 * Loads Main.qml into a fresh engine and checks that it yields exactly one root window, with the
 * right title and no QML warning.
 */
#include "BootScreenController.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtTest>

// The one window of the terminal, loaded from its QML source as start-up
// loads it.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void windowIsTitledWithTheProductName()
    {
        QStringList warnings;
        BootScreenController bootScreen(6000); // outlives the engine, as in the program
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Connected before the load, or warnings raised while loading would be missed.
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& errors) {
            for (const QQmlError& e : errors)
                warnings << e.toString();
        });
        // Set before the load, because bindings look the name up as objects are created.
        engine.rootContext()->setContextProperty(QStringLiteral("bootScreen"), &bootScreen);
        engine.load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/Main.qml")));

        // A failed load leaves this list empty, so it guards first() below.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Brelvo POS"));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
