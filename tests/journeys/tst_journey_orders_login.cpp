#include "AppNavigator.h"
#include "AuthController.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QtTest>

// "Login to Continue" on the orders list leads back to the orders.
class TestJourneyOrdersLogin : public QObject {
    Q_OBJECT
private slots:
    // After the login (and the till opening it asks for), the orders show,
    // over the first screen the login opened.
    void loginFromTheOrdersComesBackToThem()
    {
        TerminalHarness t;
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        // Nobody logged in may open the orders only past the navigator's
        // login check; with it lifted for this one step, the orders show
        // their login panel.
        ServiceRegistry& registry = ServiceRegistry::instance();
        auto* navigator = registry.find<AppNavigator>();
        auto* auth = registry.find<AuthController>();
        QVERIFY(navigator && auth && !auth->isLoggedIn());
        navigator->setAccessCheck({});
        QVERIFY(navigator->replaceAll(QStringLiteral("/orders")));
        navigator->setAccessCheck([auth](const QString& route) { return auth->mayOpenRoute(route); });
        JOURNEY(t, t.waitForItem(QStringLiteral("loginRequired")));
        t.grab(QStringLiteral("orders-login-required"));

        JOURNEY(t, t.click(QStringLiteral("Login to Continue")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/login")));
        JOURNEY(t, t.login());
        JOURNEY(t, t.openTillIfAsked());
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orders")));
        JOURNEY(t, t.waitForItem(QStringLiteral("ordersBody")));
        QVERIFY(!t.find(QStringLiteral("loginRequired")));
        const QStringList history = navigator->history();
        QVERIFY2(history.size() == 2 && history.first() != QLatin1String("/login")
                && history.first() != QLatin1String("/till-opening"),
            qPrintable(history.join(QStringLiteral(", "))));
        t.grab(QStringLiteral("orders-after-login"));
    }
};

QTEST_MAIN(TestJourneyOrdersLogin)
#include "tst_journey_orders_login.moc"
