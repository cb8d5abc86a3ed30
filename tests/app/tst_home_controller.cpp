/*
 * Builds a HomeController on two callbacks that count their calls, starts it, and checks which
 * dining source was asked and whether the feature flags were fetched. Each row sets whether the
 * state is registered beforehand and what each callback answers. The log lines of a row are
 * announced before the controller exists, because QtTest fails a test whose announced message
 * never comes.
 */
#include "AppStateController.h"
#include "HomeController.h"
#include "ServiceRegistry.h"

#include <QtTest>

#include <QCoro/QCoroTask>

// What the home feature fetches at registration: the dining sections through
// whichever source exists, and the feature flags.
class TestHomeController : public QObject {
    Q_OBJECT
private slots:
    // Runs after each row, so the last row, which expects the "not registered" warning, finds no
    // state left by the rows before it.
    void cleanup() { ServiceRegistry::instance().reset(); }

    void startFetchesSectionsAndFlags_data()
    {
        QTest::addColumn<bool>("stateRegistered");
        QTest::addColumn<bool>("registeredSource");
        QTest::addColumn<bool>("createdSource");
        QTest::addColumn<QString>("diningLine");
        QTest::newRow("registered source") << true << true << true
                                           << "🏢 HomeController: Initiated dining sections fetch";
        QTest::newRow("created source") << true << false << true
                                        << "🏢 HomeController: Created and initiated dining sections controller";
        // The null string leaves the dining message out of the expectations.
        QTest::newRow("no source") << true << false << false << QString();
        QTest::newRow("state registered here") << false << false << true
                                               << "🏢 HomeController: Created and initiated dining sections controller";
    }
    void startFetchesSectionsAndFlags()
    {
        QFETCH(bool, stateRegistered);
        QFETCH(bool, registeredSource);
        QFETCH(bool, createdSource);
        QFETCH(QString, diningLine);
        auto& registry = ServiceRegistry::instance();
        if (stateRegistered)
            registry.put<AppStateController>(new AppStateController, { .permanent = true });
        else
            QTest::ignoreMessage(QtWarningMsg, "⚠️ AppStateController not registered! Registering now...");
        QTest::ignoreMessage(QtInfoMsg, "🏢 HomeController: Current hasDiningTables = false");
        if (!diningLine.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, diningLine.toUtf8().constData());

        int registeredCalls = 0, createdCalls = 0;
        // The comma operator counts the call first, then hands back the row's answer.
        HomeController home([&] { return ++registeredCalls, registeredSource; },
            [&] { return ++createdCalls, createdSource; });
        // The flags are asked for through the state the step found or made.
        int flagFetches = 0;
        // Null in the row without a state: there is nothing to count flag fetches on, so that row
        // skips the check at the end.
        if (auto* state = registry.find<AppStateController>()) {
            AppStateServices services;
            services.fetchFeatureFlags = [&]() -> QCoro::Task<AppStateServices::Flags> {
                ++flagFetches;
                co_return AppStateServices::Flags {};
            };
            state->setServices(services);
        }
        home.start();

        auto* state = registry.find<AppStateController>();
        QVERIFY(state);
        QCOMPARE(registeredCalls, 1);
        // The creating callback is a fallback: "registered source" would answer true to it as
        // well, yet it must stay uncalled.
        QCOMPARE(createdCalls, registeredSource ? 0 : 1);
        if (stateRegistered)
            QCOMPARE(flagFetches, 1);
    }
};

QTEST_GUILESS_MAIN(TestHomeController)
#include "tst_home_controller.moc"
