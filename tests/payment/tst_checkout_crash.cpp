// The checkout killed 200 times: at seeded random moments and at each
// named gap of a checkout, then restarted until nothing is pending. No
// sale reported as paid is lost, and none reaches the back office twice.
#include "CheckoutCrashRig.h"
#include "TestEnv.h"

#include <QtTest>

class TestCheckoutCrash : public QObject {
    Q_OBJECT

private slots:
    void killedCheckoutsLoseNothingAndDoubleNothing()
    {
        TestEnv env;
        bool fixed = false;
        quint32 seed = qEnvironmentVariableIntValue("CHECKOUT_CRASH_SEED", &fixed);
        if (!fixed)
            seed = QRandomGenerator::system()->generate();
        qInfo() << "seed" << seed;
        CheckoutCrashRig rig(QStringLiteral(CHECKOUT_CRASH_CHILD), env.processEnvironment(), seed);
        const CheckoutCrashRig::Result result = rig.run(200);
        qInfo() << "paid" << result.paid << "orders at the back office" << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending orders after the recovery runs");
        QCOMPARE(result.kills, 200);
        QVERIFY(result.paid > 0);
        QVERIFY2(result.lost == 0 && result.duplicated == 0,
            qPrintable(QStringLiteral("seed %1: ").arg(seed) + result.problems.join("; ")));
    }
};

QTEST_GUILESS_MAIN(TestCheckoutCrash)
#include "tst_checkout_crash.moc"
