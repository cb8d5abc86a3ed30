#include "AppSnackbar.h"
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

// An incoming call while the login still decides whether the till comes
// first opens no selling screen.
class TestJourneyTillFirstCall : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DemoTill::reset(); }

    // A fresh terminal waits for the branch answer before its first screen.
    // A call comes in meanwhile: its "Start order" waits too, and once the
    // till turns out to come first, the cashier is told so on "Open Till".
    void callDuringTheWaitDoesNotOpenSelling()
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
        calls->handleServerMessage(DemoCallerId::messages().first().second);
        JOURNEY(t, t.waitForText(QStringLiteral("Start order")));
        QCOMPARE(t.route(), QStringLiteral("/login"));
        t.grab(QStringLiteral("till-first-call-during-wait"));
        JOURNEY(t, t.click(QStringLiteral("Start order")));
        // "Start order" waits: the login screen stays.
        QCOMPARE(t.route(), QStringLiteral("/login"));
        QVERIFY(login->choosingFirstScreen());

        t.backOffice().releaseHeld();
        TerminalHarness::clock().release();
        JOURNEY(t, t.waitForRoute(QStringLiteral("/till-opening")));
        JOURNEY(t, t.waitFor([] { return AppSnackbar::instance().title() == QLatin1String("Open Till first"); },
                       QStringLiteral("the cashier told to open the till first")));
        QCOMPARE(AppSnackbar::instance().message(),
            QStringLiteral("The till must be opened before an order can start."));
        JOURNEY(t, t.waitForItem(QStringLiteral("openTillButton")));
        QCOMPARE(t.route(), QStringLiteral("/till-opening"));
        t.grab(QStringLiteral("till-first-call-refused"));
        JOURNEY(t, t.openTillIfAsked());
    }
};

QTEST_MAIN(TestJourneyTillFirstCall)
#include "tst_journey_till_first_call.moc"
