/*
 * Tests AppStateController against scripted services and a clock that moves only when a test
 * advances it. FakeServices supplies the callbacks, counts the calls and records when flags are
 * fetched; the controller's retries and waits run on the manual clock. A test sets up the answers,
 * hands the services to a controller, starts a load, and then advances time to see what is asked
 * and which state results. Console lines are captured as well, because some outcomes, such as
 * giving up, are checked by what is logged.
 */
#include "AppStateController.h"
#include "Clock.h"
#include "LogCapture.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <optional>

namespace {
// The back office and caller identification as the controller sees them.
struct FakeServices {
    int failuresLeft = 0; // fetches answered with the fallback before a real answer
    QMap<QString, bool> answer;
    QList<qint64> fetchTimes; // clock ms of each flag fetch
    QVariantMap plans;
    qint64 branchId = 12;
    int planFetches = 0;
    // Changed by the start and stop callbacks too, so the controller sees the effect of its own
    // calls.
    bool callerIdRunning = false;
    // Off by default, which makes a start of caller identification wait; tests that are not about
    // the wait turn it on.
    bool mqtt = false;
    int stops = 0;
    int starts = 0;

    // The callbacks hold a pointer to this object and a reference to the clock, so both must
    // outlive the calls the controller makes.
    AppStateServices make(ManualClock& clock)
    {
        AppStateServices s;
        s.hasBackOffice = [] { return true; };
        s.fetchFeatureFlags = [this, &clock]() -> QCoro::Task<AppStateServices::Flags> {
            fetchTimes.append(clock.monotonicMs());
            AppStateServices::Flags flags;
            if (failuresLeft > 0) {
                --failuresLeft;
                // The fallback switches both features on and says nothing about caller_id. A test
                // can thus tell it apart from a real answer, in which a missing flag reads as off.
                flags.values = { { "inventory_advanced", true }, { "table_reservation", true } };
                flags.failed = true;
            } else {
                flags.values = answer;
            }
            co_return flags;
        };
        s.getProductionPlans = [this](qint64) -> QCoro::Task<QVariantMap> {
            // Counted before the answer is given, so a test can tell "not asked" from "asked, but
            // the answer changed nothing".
            ++planFetches;
            co_return plans;
        };
        s.loginBranchId = [this] { return branchId; };
        s.callerIdRegistered = [this] { return callerIdRunning; };
        s.stopCallerId = [this]() -> QCoro::Task<> {
            ++stops;
            callerIdRunning = false;
            // Makes the lambda a coroutine although it waits for nothing; without it the function
            // could not return a task in this way.
            co_return;
        };
        s.orderMqttRegistered = [this] { return mqtt; };
        s.startCallerId = [this]() -> QCoro::Task<> {
            ++starts;
            callerIdRunning = true;
            co_return;
        };
        return s;
    }
};

void load(AppStateController& state)
{
    // Returns once the load itself is over. Retries and waits for the MQTT service are left on the
    // clock, otherwise this would block, since nobody advances time here.
    QCoro::waitFor(state.loadFeatureFlags());
}
}

// The terminal-wide switches over a fake back office and a hand-moved clock.
class TestAppStateController : public QObject {
    Q_OBJECT
    std::optional<ManualClock> clock;
    std::optional<LogCapture> console; // the controller's console lines
    FakeServices fake;

private slots:
    // The clock is registered before any controller is created, and the fake is emptied so that
    // counts and answers start anew for each row.
    void init()
    {
        clock.emplace(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        Clock::setInstance(&*clock);
        fake = {};
        console.emplace();
    }
    // The global clock pointer is cleared before the clock is destroyed, so it does not point at a
    // dead object between tests.
    void cleanup()
    {
        console.reset();
        Clock::setInstance(nullptr);
        clock.reset();
    }

    void flagRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<QList<qint64>>("fetchSeconds");
        QTest::addColumn<bool>("gaveUp");
        QTest::addColumn<bool>("inventory");
        QTest::addColumn<bool>("reservation");
        QTest::addColumn<bool>("callerId");
        // The times are counted from the start, so the waits are 5, 15, 45 and 120 seconds. 1000
        // failures are more than will be asked for, so the fallback stays: both features on,
        // caller identification off.
        QTest::newRow("down for good: four retries, then give up")
            << 1000 << QList<qint64> { 0, 5, 20, 65, 185 } << true << true << true << false;
        // The fetches at 0 and 5 seconds fail and the one at 20 gets the real answer. That answer
        // does not list inventory_advanced, so the feature goes off.
        QTest::newRow("back at the second retry")
            << 2 << QList<qint64> { 0, 5, 20 } << false << false << true << true;
    }
    void flagRetries()
    {
        QFETCH(int, failures);
        QFETCH(QList<qint64>, fetchSeconds);
        QFETCH(bool, gaveUp);
        QFETCH(bool, inventory);
        QFETCH(bool, reservation);
        QFETCH(bool, callerId);
        fake.failuresLeft = failures;
        fake.answer = { { "table_reservation", true }, { "caller_id", true } };
        fake.mqtt = true;
        AppStateController state;
        state.setServices(fake.make(*clock));

        load(state);
        // The first fetch happens during load(), at clock time 0, before anything is advanced.
        QList<qint64> expected { 0 };
        for (int i = 1; i < fetchSeconds.size(); ++i) {
            // Nothing a moment before the retry is due, one fetch when it is.
            clock->advance(fetchSeconds[i] * 1000 - 1 - clock->monotonicMs());
            QCOMPARE(fake.fetchTimes, expected);
            clock->advance(1);
            expected.append(fetchSeconds[i] * 1000);
            QCOMPARE(fake.fetchTimes, expected);
        }
        // A further hour without another fetch shows that the schedule has ended, whether by
        // success or by giving up.
        clock->advance(3600 * 1000);
        QCOMPARE(fake.fetchTimes, expected);
        QCOMPARE(console->texts().count("[FeatureFlags] gave up asking for now"), gaveUp ? 1 : 0);
        // The line is matched by its beginning because the delay follows it. One is written for
        // each retry planned: four when the server stays down, two when the third fetch succeeds.
        QCOMPARE(
            console->texts().filter("[FeatureFlags] could not reach the server - asking again in ").size(),
            gaveUp ? 4 : 2);
        QCOMPARE(state.inventoryAdvancedEnabled(), inventory);
        QCOMPARE(state.tableReservationEnabled(), reservation);
        QCOMPARE(state.callerIdEnabled(), callerId);
    }

    void secondLoadWhileTheFirstWaitsReturnsAtOnce()
    {
        AppStateController state;
        AppStateServices services = fake.make(*clock);
        int fetches = 0;
        services.fetchFeatureFlags = [&]() -> QCoro::Task<AppStateServices::Flags> {
            // Only the first fetch waits for the clock.
            if (++fetches == 1)
                co_await clock->sleep(1000);
            co_return AppStateServices::Flags {};
        };
        state.setServices(std::move(services));
        // The task runs at once up to its first wait and is held here unfinished. The load on the
        // next line would raise the count to 2 if it fetched for itself.
        auto first = state.loadFeatureFlags();
        load(state);
        QCOMPARE(fetches, 1);
        clock->advance(1000);
        QCoro::waitFor(std::move(first));
        // With the first load finished, a new one must ask again; the guard covers only a load
        // that is under way.
        load(state);
        QCOMPARE(fetches, 2);
    }

    // A start asks with the previous login's branch (on a demo start, the
    // previous outlet's); a login asks again. However the answers land, the
    // earlier asks' are dropped, and the login's are in only once the last
    // of them has landed.
    void aLoginKeepsOnlyItsOwnAnswers_data()
    {
        // Milliseconds each answer takes: the start's flags and plans, then
        // the login's flags (asked once the start's have landed), plans and
        // appointments.
        QTest::addColumn<QList<int>>("takes");
        QTest::addColumn<int>("lastLands");
        // The login's flags are asked at 900 and take 100, so they land at 1000, after its plans
        // at 200 and appointments at 300.
        QTest::newRow("the start's land last") << QList<int> { 900, 800, 100, 200, 300 } << 1000;
        // Here the flags land at 50 + 100 = 150, and the plans at 300 are the last. In the mixed
        // row the flags land at 510, and the appointments at 600 close the login.
        QTest::newRow("the start's land first") << QList<int> { 50, 60, 100, 300, 200 } << 300;
        QTest::newRow("mixed") << QList<int> { 500, 50, 10, 400, 600 } << 600;
    }
    void aLoginKeepsOnlyItsOwnAnswers()
    {
        QFETCH(QList<int>, takes);
        QFETCH(int, lastLands);
        AppStateServices services = fake.make(*clock);
        int flagFetches = 0;
        services.fetchFeatureFlags = [&]() -> QCoro::Task<AppStateServices::Flags> {
            // Decided before the wait, because the counter may have moved on by the time the sleep
            // ends.
            const bool start = ++flagFetches == 1;
            co_await clock->sleep(takes[start ? 0 : 2]);
            AppStateServices::Flags flags;
            flags.values = start
                ? QMap<QString, bool> { { "inventory_advanced", false }, { "table_reservation", false } }
                : QMap<QString, bool> { { "inventory_advanced", true }, { "table_reservation", true } };
            co_return flags;
        };
        services.getProductionPlans = [&](qint64 branch) -> QCoro::Task<QVariantMap> {
            const bool start = branch == 7;
            co_await clock->sleep(takes[start ? 1 : 3]);
            // The start's answer holds a plan and the login's holds none. A leftover from the
            // start would therefore show as true.
            co_return QVariantMap { { "success", true },
                { "data", start ? QVariantList { QVariantMap { { "id", 1 } } } : QVariantList {} } };
        };
        services.fetchAppointments = [&](QString, QString) -> QCoro::Task<QVariantList> {
            co_await clock->sleep(takes[4]);
            co_return QVariantList { 1, 2 };
        };
        qint64 branch = 7;
        // Reads the variable through a reference, so setting it to 12 further down is how the
        // login changes the branch.
        services.loginBranchId = [&] { return branch; };
        AppStateController state;
        state.setServices(std::move(services));
        // Every state the app bar and the drawer could have drawn.
        QList<std::tuple<bool, bool, bool>> seen;
        // Connected before the first request, so a wrong value that appears only briefly is
        // recorded as well and not just the final state.
        connect(&state, &AppStateController::changed, this, [&] {
            seen.append({ state.inventoryAdvancedEnabled(), state.tableReservationEnabled(),
                state.hasProductionPlans() });
        });

        auto flags = state.loadFeatureFlags();
        auto plans = state.checkProductionPlans();
        QVERIFY(!state.loginAnswersIn());
        branch = 12;
        state.refreshForLogin();
        // Moves in steps of 10 up to 10 ms before the last answer: for 1000 that is 99 steps, to
        // 990. The takes are multiples of 10, so each answer lands exactly on a step.
        for (int ms = 0; ms < lastLands - 10; ms += 10) {
            clock->advance(10);
            QVERIFY2(!state.loginAnswersIn(), qPrintable(QString::number(ms)));
        }
        clock->advance(10);
        QVERIFY(state.loginAnswersIn());
        // Lets any straggler from the start land after the login is complete, to show that it
        // changes nothing even then.
        clock->advance(2000);
        QCoro::waitFor(std::move(flags));
        QCoro::waitFor(std::move(plans));

        QVERIFY(state.inventoryAdvancedEnabled());
        QVERIFY(state.tableReservationEnabled());
        QVERIFY(!state.hasProductionPlans());
        QCOMPARE(state.todayAppointmentsCount(), 2);
        // One fetch for the start and one for the login. The login does not add another when the
        // start's late answer is dropped.
        QCOMPARE(flagFetches, 2);
        for (const auto& [inventory, reservation, productionPlans] : seen) {
            QVERIFY(inventory); // the start's "false" never showed
            QVERIFY(!productionPlans); // nor the start's plans
        }
    }

    void callerIdFollowsTheFlag_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("starts");
        QTest::newRow("no flag, running: stopped") << false << true << 1 << 0;
        QTest::newRow("no flag, not running: nothing") << false << false << 0 << 0;
        QTest::newRow("flag, not running: started") << true << false << 0 << 1;
        QTest::newRow("flag, running: kept") << true << true << 0 << 0;
    }
    void callerIdFollowsTheFlag()
    {
        QFETCH(bool, flag);
        QFETCH(bool, running);
        QFETCH(int, stops);
        QFETCH(int, starts);
        // Without the caller_id key the flag reads as false; it is left out here and not stored as
        // false.
        fake.answer = { { "inventory_advanced", true } };
        if (flag)
            fake.answer.insert("caller_id", true);
        fake.callerIdRunning = running;
        // With the service registered, a start is not put off, so the counts are final as soon as
        // load() returns.
        fake.mqtt = true;
        AppStateController state;
        state.setServices(fake.make(*clock));
        load(state);
        QCOMPARE(state.callerIdEnabled(), flag);
        QCOMPARE(fake.stops, stops);
        QCOMPARE(fake.starts, starts);
        QCOMPARE(console->texts().count(QStringLiteral("[CallerId] add-on flag from the server: ")
                     + (flag ? "true" : "false")),
            1);
    }

    // The MQTT service is never registered here, so the flag is on but caller identification
    // cannot start.
    void waitsForTheMqttServiceAtMost24Times()
    {
        fake.answer = { { "caller_id", true } };
        AppStateController state;
        state.setServices(fake.make(*clock));
        load(state);
        // 40 steps are more than the 24 tries allowed, so a wait without an end would log extra
        // lines.
        for (int i = 0; i < 40; ++i)
            clock->advance(AppStateController::kCallerIdWaitMs);
        QStringList expected;
        for (int n = 1; n <= 24; ++n)
            expected.append(
                QStringLiteral("[CallerId] waiting for the MQTT service to be created (try %1)")
                    .arg(n));
        QCOMPARE(console->texts().filter("[CallerId] waiting for the MQTT service"), expected);
        QCOMPARE(console->texts().count("[CallerId] gave up: the MQTT service was never created"), 1);
        // Nothing is left on the clock: giving up ends the polling and does not just silence it.
        QCOMPARE(clock->pendingTimers(), 0);

        // The count is for the whole process: a later load gives up at once.
        load(state);
        // Still 24 waiting lines while the giving-up line now appears twice, so the second load
        // did not begin a new round.
        QCOMPARE(console->texts().filter("[CallerId] waiting for the MQTT service").size(), 24);
        QCOMPARE(console->texts().count("[CallerId] gave up: the MQTT service was never created"), 2);
        QCOMPARE(clock->pendingTimers(), 0);
        QCOMPARE(fake.starts, 0);
    }

    // The list of plans may sit directly under "data" or one level deeper, and both forms must be
    // understood.
    void productionPlans_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("fetches");
        const QVariantMap one { { "id", 1 } };
        QTest::newRow("inner data null") << QVariantMap { { "success", true },
            { "data", QVariantMap { { "data", QVariant::fromValue(nullptr) } } } }
                                         << qint64(12) << false << 1;
        QTest::newRow("inner list") << QVariantMap { { "success", true },
            { "data", QVariantMap { { "data", QVariantList { one } } } } }
                                    << qint64(12) << true << 1;
        QTest::newRow("plain list")
            << QVariantMap { { "success", true }, { "data", QVariantList { one } } } << qint64(12)
            << true << 1;
        QTest::newRow("data neither object nor list")
            << QVariantMap { { "success", true }, { "data", "none" } } << qint64(12) << false << 1;
        // An answer without success says nothing about plans, so the earlier true is kept. Branch
        // 0 in the next row keeps it too, but without a request.
        QTest::newRow("not a success: unchanged")
            << QVariantMap { { "success", false } } << qint64(12) << true << 1;
        QTest::newRow("no branch: not asked") << QVariantMap {} << qint64(0) << true << 0;
    }
    void productionPlans()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(qint64, branch);
        QFETCH(bool, expected);
        QFETCH(int, fetches);
        AppStateController state;
        state.setServices(fake.make(*clock));
        // Start from true so that a false answer shows.
        fake.plans = { { "success", true }, { "data", QVariantList { 1 } } };
        QCoro::waitFor(state.checkProductionPlans());
        QVERIFY(state.hasProductionPlans());

        fake.plans = answer;
        fake.branchId = branch;
        // The first check above has already fetched once, so the counter starts again for the call
        // under test.
        fake.planFetches = 0;
        QCoro::waitFor(state.checkProductionPlans());
        QCOMPARE(state.hasProductionPlans(), expected);
        QCOMPARE(fake.planFetches, fetches);
    }

    void productionPlansFromJson()
    {
        // The client's answer is parsed JSON, where null is its own variant.
        const QVariantMap answer
            = QJsonDocument::fromJson(R"({"success": true, "data": {"data": null}})")
                  .object()
                  .toVariantMap();
        AppStateController state;
        state.setServices(fake.make(*clock));
        // A true state comes first, otherwise the false at the end could simply be the starting
        // value.
        fake.plans = { { "success", true }, { "data", QVariantList { 1 } } };
        QCoro::waitFor(state.checkProductionPlans());
        fake.plans = answer;
        QCoro::waitFor(state.checkProductionPlans());
        QVERIFY(!state.hasProductionPlans());
    }
};

// A core application is enough here, as no window is involved.
QTEST_GUILESS_MAIN(TestAppStateController)
#include "tst_app_state_controller.moc"
