#include "DemoTill.h"
#include "HeldBranch.h"
#include "LoginController.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QtTest>

// A fresh terminal of a branch that manages its till, whose branch answer
// comes after the first screen opened (a slow back office, a busy
// terminal): the cashier still opens the till before selling.
class TestJourneyTillLate : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DemoTill::reset(); }

    // The late answer sends the cashier to "Open Till", and the harness
    // opens the till there instead of taking the screen before it for the
    // last word.
    void lateBranchAnswerIsMetBeforeSelling()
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
        t.clock().advance(LoginController::kFreshTerminalWaitMs);
        t.clock().release();
        JOURNEY(t, t.waitFor([&] { return !login->choosingFirstScreen() && t.route() != QLatin1String("/login"); },
                       QStringLiteral("the first screen without the branch")));
        QVERIFY(t.route() != QLatin1String("/till-opening"));
        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo("/admin/setting/branch/show/1").isEmpty(); },
                       QStringLiteral("the branch asked")));
        t.backOffice().releaseHeld();
        JOURNEY(t, t.openTillIfAsked());
        QCOMPARE(t.backOffice().requestsTo("/pos/till/open").size(), 1);
        QVERIFY(t.route() != QLatin1String("/till-opening"));
    }
};

QTEST_MAIN(TestJourneyTillLate)
#include "tst_journey_till_late.moc"
