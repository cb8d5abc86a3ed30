#include "AppLifecycleService.h"
#include "SyncTestKit.h"

#include <QSignalSpy>

using namespace synctest;

class TestAppLifecycle : public QObject {
    Q_OBJECT

private:
    struct Lifecycle : Fixture {
        Lifecycle()
            : service(net.get(), &db, sync.get())
        {
            QObject::connect(&service, &AppLifecycleService::forceSyncChanged, [this] {
                if (statuses.isEmpty() || statuses.last() != service.forceSyncStatus())
                    statuses << service.forceSyncStatus();
                progress << service.forceSyncProgress();
            });
        }
        AppLifecycleService service;
        QStringList statuses;
        QList<double> progress;
    };

private slots:
    void closingPushesPendingOrdersWithProgress()
    {
        Lifecycle f;
        f.addOrder("A");
        f.addOrder("B");
        f.addOrder("C");
        f.server.scripts["B"] = { fail("The total does not match", 422) };

        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: App state changed to detached");
        QTest::ignoreMessage(
            QtInfoMsg, "AppLifecycleService: App closing, checking for pending orders...");
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: Found 3 pending orders!");
        QTest::ignoreMessage(
            QtInfoMsg, "AppLifecycleService: Force syncing orders before close...");
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: Syncing 3 pending orders...");
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: Sync complete - 2/3 synced");
        f.drive(f.service.handleStateChange(AppLifecycleService::State::Detached));

        QCOMPARE(f.statuses,
            (QStringList { "", "Syncing order 1 of 3...", "Syncing order 2 of 3...",
                "Syncing order 3 of 3...", "Synced 2 of 3 orders" }));
        QCOMPARE(f.server.posts.size(), 3);
        QVERIFY(!f.service.isForceSyncing());
        QCOMPARE(f.service.forceSyncProgress(), 1.0);
        QVERIFY(f.progress.contains(1.0 / 3) && f.progress.contains(2.0 / 3));
        QCOMPARE(f.order("B").syncStatus, QStringLiteral("failed")); // left for the next start
    }

    void closingPushResult()
    {
        Lifecycle f;
        f.addOrder("A");
        f.addOrder("B");
        f.addOrder("C");
        f.server.scripts["B"] = { fail("The total does not match", 422) };
        QCOMPARE(f.drive(f.service.forceSyncPendingOrders()), false);
        QCOMPARE(f.service.forceSyncStatus(), QStringLiteral("Synced 2 of 3 orders"));
        f.server.scripts["B"] = { succeed() };
        QCOMPARE(f.drive(f.service.forceSyncPendingOrders()), true);
        QCOMPARE(f.drive(f.service.forceSyncPendingOrders()), true); // nothing left
    }

    void closingWithoutPendingOrInternet()
    {
        Lifecycle f;
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: No pending orders, safe to close");
        f.drive(f.service.handleStateChange(AppLifecycleService::State::Detached));

        f.addOrder("A");
        f.goOffline();
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: No internet, cannot sync orders");
        f.drive(f.service.handleStateChange(AppLifecycleService::State::Detached));
        QCOMPARE(f.server.posts.size(), 0);
        QVERIFY(f.statuses.isEmpty());
    }

    void resumeAndPauseStartAPass()
    {
        Lifecycle f;
        f.addOrder("A");
        f.goOffline();
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: App state changed to resumed");
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: App resumed");
        f.drive(f.service.handleStateChange(AppLifecycleService::State::Resumed));
        f.clock.advance(1000);
        QCOMPARE(f.server.posts.size(), 0); // offline: nothing starts

        f.goOnline();
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: Found 1 pending orders, syncing...");
        f.drive(f.service.handleStateChange(AppLifecycleService::State::Resumed));
        QCOMPARE(f.server.posts.size(), 1);

        f.addOrder("B");
        f.clock.advance(1000);
        QTest::ignoreMessage(
            QtInfoMsg, "AppLifecycleService: App paused, triggering background sync");
        f.drive(f.service.handleStateChange(AppLifecycleService::State::Paused));
        QCOMPARE(f.server.postsFor("B"), 1);
    }

    void otherStatesOnlyLogTheChange_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::newRow("inactive") << int(AppLifecycleService::State::Inactive) << "inactive";
        QTest::newRow("hidden") << int(AppLifecycleService::State::Hidden) << "hidden";
    }
    void otherStatesOnlyLogTheChange()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        Lifecycle f;
        f.addOrder("A");
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable("AppLifecycleService: App state changed to " + name));
        QTest::failOnWarning(QRegularExpression("."));
        f.drive(f.service.handleStateChange(AppLifecycleService::State(state)));
        f.clock.advance(1000);
        QCOMPARE(f.server.posts.size(), 0);
    }

    void qtStatesMap_data()
    {
        QTest::addColumn<int>("qt");
        QTest::addColumn<int>("state");
        QTest::newRow("active") << int(Qt::ApplicationActive)
                                << int(AppLifecycleService::State::Resumed);
        QTest::newRow("inactive") << int(Qt::ApplicationInactive)
                                  << int(AppLifecycleService::State::Inactive);
        QTest::newRow("hidden") << int(Qt::ApplicationHidden)
                                << int(AppLifecycleService::State::Hidden);
        QTest::newRow("suspended")
            << int(Qt::ApplicationSuspended) << int(AppLifecycleService::State::Paused);
    }
    void qtStatesMap()
    {
        QFETCH(int, qt);
        QFETCH(int, state);
        QCOMPARE(int(AppLifecycleService::fromQt(Qt::ApplicationState(qt))), state);
    }

    void initSaysSo()
    {
        Lifecycle f;
        QTest::ignoreMessage(QtInfoMsg, "AppLifecycleService: Initialized");
        f.service.onInit();
        f.service.onClose();
    }
};

QTEST_GUILESS_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
