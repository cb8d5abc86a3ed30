#include "AuthController.h"
#include "CallerIdService.h"
#include "CallerIdWiring.h"
#include "DemoCallerId.h"
#include "DemoTill.h"
#include "HeldBranch.h"
#include "LoginController.h"
#include "ServiceRegistry.h"
#include "TerminalHarness.h"

#include <QCoro/QCoroTask>
#include <QtTest>

// The demo's calls ring while the cashier cannot take them: during the
// login's wait for the branch, and over "Open Till". The call waits and is
// shown once the till is open; the missed one is listed at once.
class TestJourneyTillFirstCall : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DemoTill::reset(); }

    void callOverTheTillIsShownOnceItIsOpen()
    {
        TerminalHarness t;
        DemoTill::reset();
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        holdBranchAnswer(t);
        TerminalHarness::clock().hold(); // the wait's bound keeps until the journey moves on
        JOURNEY(t, t.signIn());
        const auto* login = ServiceRegistry::instance().find<LoginController>();
        auto* auth = ServiceRegistry::instance().find<AuthController>();
        QVERIFY(login && auth);
        JOURNEY(t, t.waitFor([&] { return auth->isLoggedIn() && login->choosingFirstScreen(); },
                       QStringLiteral("the login waiting for the branch")));

        if (!CallerIdWiring::registered())
            QCoro::waitFor(CallerIdWiring::start());
        auto* calls = ServiceRegistry::instance().find<CallerIdService>();
        QVERIFY(calls);
        const auto demo = DemoCallerId::messages();
        calls->handleServerMessage(demo.first().second);
        QCOMPARE(t.route(), QStringLiteral("/login"));
        QVERIFY(!calls->dialogOpen());

        JOURNEY(t, t.waitFor([&] { return !t.backOffice().requestsTo("/admin/setting/branch/show/1").isEmpty(); },
                       QStringLiteral("the branch asked")));
        t.backOffice().releaseHeld();
        TerminalHarness::clock().release();
        JOURNEY(t, t.waitForItem(QStringLiteral("openTillButton")));
        QCOMPARE(t.route(), QStringLiteral("/till-opening"));
        QVERIFY(!calls->dialogOpen());
        QVERIFY(!t.showsText(QStringLiteral("Start order")));
        // The demo's second call, missed: listed at once.
        calls->handleServerMessage(demo.at(1).second);
        JOURNEY(t, t.waitForText(QStringLiteral("Missed call")));
        t.grab(QStringLiteral("till-first-call-waits"));

        JOURNEY(t, t.openTillIfAsked());
        JOURNEY(t, t.waitForText(QStringLiteral("Start order")));
        QVERIFY(calls->dialogOpen());
        QVERIFY(t.showsText(QLatin1String(DemoCallerId::kCallerName)));
        t.grab(QStringLiteral("till-first-call-shown"));
        JOURNEY(t, t.click(QStringLiteral("Start order")));
        JOURNEY(t, t.waitForRoute(QStringLiteral("/menu")));
        JOURNEY(t, t.waitForText(QLatin1String(DemoCallerId::kCallerName)));
    }
};

QTEST_MAIN(TestJourneyTillFirstCall)
#include "tst_journey_till_first_call.moc"
