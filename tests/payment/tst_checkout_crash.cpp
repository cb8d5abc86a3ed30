// The checkout killed 200 times: at seeded random moments and at each
// named gap of a checkout, then restarted until nothing is pending. No
// sale reported as paid is lost, and none reaches the back office twice.
// Likewise KOT firings and offline dues.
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

    // F5 killed between its local save, its KOT prints and its status
    // writes: each fired cart is one order at the back office, and every
    // kitchen line printed, never twice as a first copy.
    void killedFiringsLoseNoKitchenLine()
    {
        TestEnv env;
        const quint32 seed = crashSeed();
        CheckoutCrashRig rig(QStringLiteral(CHECKOUT_CRASH_CHILD), env.processEnvironment(), seed,
            CheckoutCrashRig::Mode::Fire);
        const CheckoutCrashRig::Result result = rig.run(120);
        qInfo() << "kitchen lines" << result.kitchenLines << "orders at the back office" << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending orders after the recovery runs");
        QVERIFY(result.kitchenLines > 0);
        QVERIFY2(result.kitchenLost == 0 && result.printedAsNewTwice == 0 && result.lost == 0
                && result.duplicated == 0,
            qPrintable(QStringLiteral("seed %1: ").arg(seed) + result.problems.join("; ")));
    }

    // Offline dues killed around their save and the customer's due: each
    // due is one order, and added to the customer's cached due once.
    void killedDuesAddTheirDueOnce()
    {
        TestEnv env;
        const quint32 seed = crashSeed();
        CheckoutCrashRig rig(QStringLiteral(CHECKOUT_CRASH_CHILD), env.processEnvironment(), seed,
            CheckoutCrashRig::Mode::Due);
        const CheckoutCrashRig::Result result = rig.run(80);
        qInfo() << "dues" << result.paid << "orders at the back office" << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending orders after the recovery runs");
        QVERIFY(result.paid > 0);
        QVERIFY2(result.lost == 0 && result.duplicated == 0,
            qPrintable(QStringLiteral("seed %1: ").arg(seed) + result.problems.join("; ")));
        QCOMPARE(result.dueCount, result.ordersAtOffice);
        QCOMPARE(result.dueTotal, 100.0 * result.ordersAtOffice);
    }

private:
    static quint32 crashSeed()
    {
        bool fixed = false;
        quint32 seed = qEnvironmentVariableIntValue("CHECKOUT_CRASH_SEED", &fixed);
        if (!fixed)
            seed = QRandomGenerator::system()->generate();
        qInfo() << "seed" << seed;
        return seed;
    }
};

QTEST_GUILESS_MAIN(TestCheckoutCrash)
#include "tst_checkout_crash.moc"
