#include "AuthController.h"
#include "DemoTill.h"
#include "HeldBranch.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QCoro/QCoroTask>
#include <QtTest>

// A branch that manages its till: every shift starts at "Open Till", also
// when the back office is slow to describe the branch, and nothing opens
// selling before the till is decided.
class TestJourneyTillFirst : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DemoTill::reset(); }

    // The second shift of a terminal: its stored settings decide, so the
    // cashier is at "Open Till" at once while the branch answer is held.
    void slowBranchAnswerStillOpensTheTillFirst()
    {
        TerminalHarness t;
        DemoTill::reset();
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        JOURNEY(t, t.login());
        JOURNEY(t, t.waitForRoute(QStringLiteral("/till-opening")));
        JOURNEY(t, t.openTillIfAsked());
        auto* auth = ServiceRegistry::instance().find<AuthController>();
        QVERIFY(auth);
        QCoro::waitFor(auth->logout());
        JOURNEY(t, t.waitForRoute(QStringLiteral("/login")));
        DemoTill::reset(); // the next shift's till is not open yet

        holdBranchAnswer(t);
        JOURNEY(t, t.login());
        JOURNEY(t, t.waitForRoute(QStringLiteral("/till-opening")));
        JOURNEY(t, t.waitForItem(QStringLiteral("openTillButton")));
        QCOMPARE(t.backOffice().requestsTo("/pos/till/open").size(), 1);
        t.grab(QStringLiteral("till-first-slow-branch"));
        t.backOffice().releaseHeld();
        JOURNEY(t, t.openTillIfAsked());
        QCOMPARE(t.backOffice().requestsTo("/pos/till/open").size(), 2);
    }
};

QTEST_MAIN(TestJourneyTillFirst)
#include "tst_journey_till_first.moc"
