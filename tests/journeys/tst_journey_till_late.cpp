#include "AppNavigator.h"
#include "DemoTill.h"
#include "HeldBranch.h"
#include "LoginController.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QtTest>

// A fresh terminal of a branch that manages its till, whose branch record
// comes long after the login (a slow back office): nothing sells while the
// terminal does not know whether the till comes first, and the cashier
// opens the till before the first sale.
class TestJourneyTillLate : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DemoTill::reset(); }

    // The record is held 20 s on the terminal's clock. At the 2 s bound
    // "Open Till" shows the wait; at 3 s the cashier tries the selling
    // screen and the cash key; at 20 s the record lands and the till is
    // opened, then sold through.
    void nothingSellsBeforeTheBranchSays()
    {
        TerminalHarness t;
        DemoTill::reset();
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        holdBranchAnswer(t);
        t.clock().hold();
        JOURNEY(t, t.signIn());
        const auto* login = ServiceRegistry::instance().find<LoginController>();
        QVERIFY(login);
        JOURNEY(t, t.waitFor([&] { return login->choosingFirstScreen(); },
                       QStringLiteral("the login waiting for the branch")));
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo("/admin/setting/branch/show/1").isEmpty(); },
                       QStringLiteral("the branch asked")));
        t.moveClock(LoginController::kFreshTerminalWaitMs);
        JOURNEY(t, t.waitForItem(QStringLiteral("tillRuleWait")));
        QCOMPARE(t.route(), QStringLiteral("/till-opening"));
        QVERIFY(t.showsText(QStringLiteral("Waiting for the branch's till settings…")));
        QVERIFY(t.find(QStringLiteral("tillRuleRetry")));
        QVERIFY(!t.find(QStringLiteral("openTillButton")));
        t.grab(QStringLiteral("till-rule-wait"));

        t.moveClock(1000);
        // No drawer to reach POS from; what a call's "Start order" or a
        // table would open stays shut, and the cash key sells nothing.
        QVERIFY(!t.find(QStringLiteral("appBarDrawerButton")));
        auto* navigator = ServiceRegistry::instance().find<AppNavigator>();
        QVERIFY(navigator);
        QVERIFY(!navigator->push(QStringLiteral("/menu")));
        QVERIFY(!navigator->push(QStringLiteral("/tables-list")));
        JOURNEY(t, t.press(Qt::Key_F7));
        QCOMPARE(t.route(), QStringLiteral("/till-opening"));

        t.moveClock(17000);
        QVERIFY(t.find(QStringLiteral("tillRuleWait")));
        // The first update check came due meanwhile.
        JOURNEY(t, t.waitForText(QStringLiteral("You're up to date!")));
        JOURNEY(t, t.click(QStringLiteral("updatePrimary")));
        t.backOffice().releaseHeld();
        t.clock().release();
        JOURNEY(t, t.waitForItem(QStringLiteral("openTillButton")));
        QCOMPARE(t.route(), QStringLiteral("/till-opening"));
        QVERIFY(t.postedOrders().isEmpty());
        QVERIFY(t.backOffice().requestsTo("/pos/till/open").isEmpty());
        t.grab(QStringLiteral("till-rule-known"));
        JOURNEY(t, t.openTillIfAsked());
        QCOMPARE(t.backOffice().requestsTo("/pos/till/open").size(), 1);

        JOURNEY(t, t.openFromDrawer(QStringLiteral("POS")));
        JOURNEY(t, t.waitForItem(QStringLiteral("menuScreen")));
        JOURNEY(t, t.tapItem(QStringLiteral("Coffee"), QStringLiteral("Espresso")));
        JOURNEY(t, t.press(Qt::Key_F7));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/orderSuccess")));
        JOURNEY(t, t.waitFor([&] { return !t.postedOrders().isEmpty(); }, QStringLiteral("the sale to reach the back office")));
        QCOMPARE(t.postedOrders().size(), 1);
    }
};

QTEST_MAIN(TestJourneyTillLate)
#include "tst_journey_till_late.moc"
