#include "TerminalHarness.h"

#include <QtTest>

// A demo start shows the outlet selector with the previous start's store
// configuration still in place: what the drawer offers and which stock
// alerts show must come from the outlet that logs in, the same at every
// start. (One terminal a process: both starts in one journey.)
class TestJourneyStartAgain : public QObject {
    Q_OBJECT

    static qsizetype inventoryLoads(TerminalHarness& t)
    {
        qsizetype n = 0;
        for (const RecordedRequest& r : t.backOffice().requests())
            n += r.path.endsWith(QLatin1String("/inventory/items"));
        return n;
    }

    // The drawer after the login: the café has production plans, so the
    // entry comes once the login's branch has been asked.
    static bool drawerAfterLogin(TerminalHarness& t, QStringList* entries)
    {
        if (!t.login() || !t.openTillIfAsked()
            || !t.waitFor([&] { return t.find(QStringLiteral("appBarItem:Production")) != nullptr; },
                QStringLiteral("the Production item of the app bar"))
            || !t.click(QStringLiteral("appBarDrawerButton")) || !t.waitForItem(QStringLiteral("drawerEntry:POS")))
            return false;
        *entries = t.objectNames(QStringLiteral("drawerEntry:"));
        return true;
    }

private slots:
    void secondStartFollowsTheLoggedInOutlet()
    {
        TerminalHarness t;
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        QStringList first;
        JOURNEY(t, drawerAfterLogin(t, &first));
        QVERIFY2(first.contains(QStringLiteral("drawerEntry:Production Plans"))
                && first.contains(QStringLiteral("drawerEntry:Reservations")),
            qPrintable(first.join(QLatin1Char('|'))));
        t.stop();
        t.backOffice().clearRequests();

        // No low-stock alert over the selector or the login screen: the
        // store still names the first start's branch, but nobody is in.
        JOURNEY(t, t.start());
        JOURNEY(t, t.pickOutlet());
        QCOMPARE(inventoryLoads(t), 0);
        QVERIFY(!t.showsText(QStringLiteral("Low Stock Alert")));
        QStringList second;
        JOURNEY(t, drawerAfterLogin(t, &second));
        QCOMPARE(second, first);
        JOURNEY(t, t.waitFor([&] { return inventoryLoads(t) > 0; }, QStringLiteral("the inventory load of the login")));
        JOURNEY(t, t.waitForText(QStringLiteral("Low Stock Alert")));
    }
};

QTEST_MAIN(TestJourneyStartAgain)
#include "tst_journey_start_again.moc"
