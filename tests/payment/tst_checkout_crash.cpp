// The checkout killed 40 times (200 with CHECKOUT_CRASH_FULL=1, as the soak
// script in bench/ runs it): at seeded random moments and at each named gap
// of a checkout, twice over, then restarted until nothing is pending. The
// child also pays orders the back office holds (answers lost after the
// payment was recorded, queued and replayed), holds carts (some answered
// after 6 s) and presses Pay twice. No sale reported as paid or held is
// lost, none reaches the back office twice, and no order is paid twice.
// Likewise KOT firings, offline dues, and payments through the cart
// panel's action with the bill printed on a loopback printer; and pre-orders
// made offline with balances collected on them.
#include "CheckoutCrashRig.h"
#include "TestEnv.h"

#include <QtTest>

class TestCheckoutCrash : public QObject {
    Q_OBJECT

private slots:
    void killedCheckoutsLoseNothingAndDoubleNothing()
    {
        TestEnv env;
        const quint32 seed = crashSeed();
        CheckoutCrashRig rig(QStringLiteral(CHECKOUT_CRASH_CHILD), env.processEnvironment(), seed);
        const CheckoutCrashRig::Result result = rig.run(kills(200, 40));
        qInfo() << "paid" << result.paid << "of which bound orders" << result.boundPaid << "held" << result.held
                << "second presses refused" << result.secondRefused << "orders at the back office"
                << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending orders or payments after the recovery runs");
        QCOMPARE(result.kills, kills(200, 40));
        QVERIFY(result.paid > 0);
        // Each payment recorded once, each held or paid cart one order, a
        // second press of Pay while one runs refused.
        QVERIFY2(result.lost == 0 && result.duplicated == 0 && result.paidTwice == 0 && result.secondRan == 0,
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
        const CheckoutCrashRig::Result result = rig.run(kills(120, 40));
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
        const CheckoutCrashRig::Result result = rig.run(kills(80, 16));
        qInfo() << "dues" << result.paid << "orders at the back office" << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending orders after the recovery runs");
        QVERIFY(result.paid > 0);
        QVERIFY2(result.lost == 0 && result.duplicated == 0,
            qPrintable(QStringLiteral("seed %1: ").arg(seed) + result.problems.join("; ")));
        QCOMPARE(result.dueCount, result.ordersAtOffice);
        QCOMPARE(result.dueTotal, 100.0 * result.ordersAtOffice);
    }

    // Bill (after a card now and then) pressed at the cart panel, at times
    // twice within 50 ms, killed between the cart clear and the bill's
    // print and while it prints: each paid cart is one order, stored once
    // and never run twice, and a bill is marked printed in the print
    // records when, and only when, the printer took it.
    void killedPanelPaymentsLeaveUnfinishedBillsReprintable()
    {
        TestEnv env;
        const quint32 seed = crashSeed();
        CheckoutCrashRig rig(QStringLiteral(CHECKOUT_CRASH_CHILD), env.processEnvironment(), seed,
            CheckoutCrashRig::Mode::Panel);
        const CheckoutCrashRig::Result result = rig.run(kills(72, 40));
        qInfo() << "paid" << result.paid << "second taps" << result.secondTaps << "bills marked printed"
                << result.billsMarked << "left to reprint" << result.billsUnmarked << "orders at the back office"
                << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending orders after the recovery runs");
        QVERIFY(result.paid > 0);
        // The kills before and during the print left bills to reprint.
        QVERIFY(result.billsMarked > 0 && result.billsUnmarked > 0);
        QVERIFY2(result.lost == 0 && result.duplicated == 0 && result.problems.isEmpty(),
            qPrintable(QStringLiteral("seed %1: ").arg(seed) + result.problems.join("; ")));
    }

    // Pre-orders made offline from carts that are often identical, killed
    // after the save, the payload update, the queue write of a collection
    // and the clearing of the stored cart: each pre-order reported saved is
    // one pre-order at the back office, under one key never sent for
    // another (the back office refuses that with a 409), and each reported
    // collection arrives once.
    void killedPreOrdersArePlacedOnce()
    {
        TestEnv env;
        const quint32 seed = crashSeed();
        CheckoutCrashRig rig(QStringLiteral(PREORDER_CRASH_CHILD), env.processEnvironment(), seed,
            CheckoutCrashRig::Mode::PreOrder);
        const CheckoutCrashRig::Result result = rig.run(kills(120, 30));
        qInfo() << "pre-orders" << result.paid << "collections" << result.collections << "at the back office"
                << result.ordersAtOffice;
        QVERIFY2(result.clean, "the store still had pending pre-orders or collections after the recovery runs");
        QCOMPARE(result.kills, kills(120, 30));
        QVERIFY(result.paid > 0 && result.collections > 0);
        QVERIFY2(result.lost == 0 && result.duplicated == 0 && result.problems.isEmpty(),
            qPrintable(QStringLiteral("seed %1: ").arg(seed) + result.problems.join("; ")));
    }

private:
    // Every named gap is hit at every fourth kill, so each count covers
    // each gap at least twice; the soak run takes the full count.
    static int kills(int full, int quick)
    {
        return qEnvironmentVariableIntValue("CHECKOUT_CRASH_FULL") ? full : quick;
    }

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
