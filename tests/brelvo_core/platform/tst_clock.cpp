#include "Clock.h"

#include <QCoro/QCoroTask>
#include <QtTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::setInstance(nullptr); }

    void manualClockFiresDueTimersInOrder()
    {
        ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        Clock::setInstance(&clock);
        QStringList fired;
        clock.schedule(
            3000, nullptr, [&] { fired << QStringLiteral("c@") + clock.now().time().toString(); });
        clock.schedule(
            1000, nullptr, [&] { fired << QStringLiteral("a@") + clock.now().time().toString(); });
        clock.schedule(2000, nullptr, [&] { fired << QStringLiteral("b"); });
        clock.advance(2500);
        QCOMPARE(fired, (QStringList { QStringLiteral("a@09:00:01"), QStringLiteral("b") }));
        QCOMPARE(clock.now().time(), QTime(9, 0, 2, 500));
        clock.advance(500);
        QCOMPARE(fired.last(), QStringLiteral("c@09:00:03"));
        QCOMPARE(clock.monotonicMs(), qint64(3000));
    }

    void cancelledAndOrphanedCallsNeverRun()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        int runs = 0;
        const auto id = clock.schedule(100, nullptr, [&] { ++runs; });
        auto* context = new QObject;
        clock.schedule(100, context, [&] { ++runs; });
        clock.cancel(id);
        delete context;
        clock.advance(1000);
        QCOMPARE(runs, 0);
    }

    void repeatingTimerFollowsTheClock()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        ClockTimer timer;
        timer.setInterval(120000);
        int ticks = 0;
        connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });
        timer.start();
        clock.advance(119999);
        QCOMPARE(ticks, 0);
        clock.advance(1);
        QCOMPARE(ticks, 1);
        clock.advance(240000);
        QCOMPARE(ticks, 3);
        timer.stop();
        clock.advance(1000000);
        QCOMPARE(ticks, 3);
    }

    void singleShotRestartsFromZero()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        ClockTimer timer;
        timer.setSingleShot(true);
        int ticks = 0;
        connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });
        timer.start(45000);
        clock.advance(30000);
        timer.start(45000); // a restart moves the deadline
        clock.advance(30000);
        QCOMPARE(ticks, 0);
        clock.advance(15000);
        QCOMPARE(ticks, 1);
        QVERIFY(!timer.isActive());
    }

    void coroutineSleepResumesOnAdvance()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        bool done = false;
        // A parameter, not a capture: the lambda is gone once the coroutine
        // has suspended, its frame keeps only its parameters.
        auto task = [](bool& flag) -> QCoro::Task<> {
            co_await Clock::instance().sleep(5000);
            flag = true;
        }(done);
        clock.advance(4999);
        QVERIFY(!done);
        clock.advance(1);
        QVERIFY(done);
    }

    void systemClockRunsRealTimers()
    {
        bool fired = false;
        Clock::instance().schedule(10, nullptr, [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 2000);
    }

    // A timer cancelled once its time has come must not run: its owner may
    // be gone by then (an answer that came just as its time-out did).
    void systemClockCancelledTimerNeverRuns()
    {
        bool fired = false;
        const Clock::TimerId id = Clock::instance().schedule(0, nullptr, [&] { fired = true; });
        Clock::instance().cancel(id);
        bool later = false;
        Clock::instance().schedule(0, nullptr, [&] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, 2000);
        QCoreApplication::processEvents();
        QVERIFY(!fired);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
