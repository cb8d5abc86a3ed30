#include "AsyncWait.h"
#include "Clock.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
enum class WaitKind { Sleep, Yield };

// Set when the coroutine's frame is freed: its locals are destroyed then.
struct FrameEnd {
    bool* ended;
    ~FrameEnd() { *ended = true; }
};

// Waits on behalf of owner, then goes on only while the owner is there, as
// the terminal's coroutines do. Parameters, not captures: the frame keeps
// them while it waits.
QCoro::Task<> waitFor(QObject* owner, WaitKind kind, bool* wentOn, bool* ended)
{
    const FrameEnd end { ended };
    const QPointer<QObject> self(owner);
    if (kind == WaitKind::Sleep)
        co_await asyncwait::sleepFor(owner, 60000);
    else
        co_await asyncwait::yieldToEvents(owner);
    if (!self)
        co_return;
    *wentOn = true;
}
}

Q_DECLARE_METATYPE(WaitKind)

// A wait on behalf of an object ends with that object: a sync pass, a scale
// or a feed deleted while it waits must not leave its coroutine suspended
// for good (its frame would never be freed), nor go on into what is gone.
class TestOwnedWaits : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::setInstance(nullptr); }

    void waitEndsWithItsOwner_data()
    {
        QTest::addColumn<WaitKind>("kind");
        QTest::newRow("sleep") << WaitKind::Sleep;
        QTest::newRow("yield to events") << WaitKind::Yield;
    }
    void waitEndsWithItsOwner()
    {
        QFETCH(WaitKind, kind);
        ManualClock clock;
        Clock::setInstance(&clock);
        auto* owner = new QObject;
        bool wentOn = false;
        bool ended = false;
        waitFor(owner, kind, &wentOn, &ended);
        QVERIFY(!ended);
        delete owner;
        QVERIFY(ended);
        QVERIFY(!wentOn);
        // Nothing the wait left behind resumes the freed frame again.
        clock.advance(120000);
        QCoreApplication::processEvents();
    }

    void waitWithItsOwnerThereGoesOnOnce_data() { waitEndsWithItsOwner_data(); }
    void waitWithItsOwnerThereGoesOnOnce()
    {
        QFETCH(WaitKind, kind);
        ManualClock clock;
        Clock::setInstance(&clock);
        auto owner = std::make_unique<QObject>();
        bool wentOn = false;
        bool ended = false;
        waitFor(owner.get(), kind, &wentOn, &ended);
        clock.advance(59999);
        QCoreApplication::processEvents();
        QCOMPARE(wentOn, kind == WaitKind::Yield);
        clock.advance(1);
        QVERIFY(wentOn);
        QVERIFY(ended);
        owner.reset(); // its end resumes nothing
    }

    void sleepOfAClockThatWentEndsWithItsOwner()
    {
        auto clock = std::make_unique<ManualClock>();
        Clock::setInstance(clock.get());
        auto* owner = new QObject;
        bool wentOn = false;
        bool ended = false;
        waitFor(owner, WaitKind::Sleep, &wentOn, &ended);
        clock.reset();
        QVERIFY(!ended);
        delete owner;
        QVERIFY(ended);
        QVERIFY(!wentOn);
    }

    void sleepWithoutOwnerWaitsItsTime()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        bool done = false;
        auto task = [](bool& flag) -> QCoro::Task<> {
            co_await asyncwait::sleepFor(nullptr, 1000);
            flag = true;
        }(done);
        clock.advance(999);
        QVERIFY(!done);
        clock.advance(1);
        QVERIFY(done);
    }
};

QTEST_GUILESS_MAIN(TestOwnedWaits)
#include "tst_owned_waits.moc"
