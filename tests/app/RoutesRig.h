#pragma once

#include "AppNavigator.h"
#include "AuthController.h"
#include "BannerSettingsWiring.h"
#include "DemoSeed.h"
#include "DotEnv.h"
#include "FakeBackOffice.h"
#include "MenuWiring.h"
#include "Preferences.h"
#include "QmlScreenHarness.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtTest>

#include <memory>

// The application root over a signed-out terminal, built afresh for each
// test of the routes, with what those tests read of its stack.
class RoutesRig : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<SignedOutTerminal> terminal;
    std::unique_ptr<QmlScreenHarness> harness;
    AppNavigator* navigator = nullptr;

    QQuickItem* stack() { return harness->find(QStringLiteral("routeStack")); }
    // The screens on the stack, bottom first.
    QList<QQuickItem*> screens()
    {
        QList<QQuickItem*> found;
        for (QQuickItem* page : harness->root()->findChildren<QQuickItem*>()) {
            if (page->objectName().startsWith(QLatin1String("route:")))
                if (auto* loader = page->findChild<QQuickItem*>(QStringLiteral("routeScreen")))
                    found << qvariant_cast<QQuickItem*>(loader->property("item"));
        }
        return found;
    }
    void login(const QJsonArray& permissions)
    {
        auto* auth = ServiceRegistry::instance().put(new AuthController);
        const QJsonObject user { { "id", 4 }, { "name", "Maya Fernandes" }, { "branch_id", 3 },
            { "permission", permissions } };
        const QVariantMap result
            = QCoro::waitFor(auth->loginWithVerifiedOtp(QStringLiteral("000"), "tok", user));
        QVERIFY(result.value("success").toBool());
    }
    static QJsonObject permission(const QString& name)
    {
        return { { "id", 1 }, { "title", name }, { "name", name }, { "access", true } };
    }

    // Points the terminal's client at the fake back office, serving the demo
    // outlet unless the test serves only what it adds.
    static bool serve(FakeBackOffice& fake, bool demo = true)
    {
        if (!fake.listen())
            return false;
        if (demo)
            DemoSeed::seed(fake);
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=%1\nAPI_KEY=k\n").arg(fake.apiBase()));
        return true;
    }

    static AppNavigator* AppRootWiringForTests()
    {
        return ServiceRegistry::instance().put(new AppNavigator, { .permanent = true });
    }

private slots:
    void init()
    {
        terminal = std::make_unique<SignedOutTerminal>();
        navigator = AppRootWiringForTests();
        // The selling screen reads the menu the terminal registers at start.
        MenuWiring::registerMenu(Preferences::instance());
        // And the banner settings, kept for the run as the composition root does.
        BannerSettingsWiring::registerController(Preferences::instance());
        harness = std::make_unique<QmlScreenHarness>();
        QVERIFY(harness->load(QUrl(QStringLiteral("qrc:/Brelvo/App/qml/AppRoot.qml")),
            { { "navigator", QVariant::fromValue(navigator) } }));
    }
    void cleanup()
    {
        const QStringList warnings = harness->warnings();
        harness.reset();
        ServiceRegistry::instance().reset();
        terminal.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};
