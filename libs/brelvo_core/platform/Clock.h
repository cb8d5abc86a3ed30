#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <map>

// The one source of time. Everything time-dependent reads the process clock
// and schedules its delays through it, so tests can move time by hand.
class Clock : public QObject {
    Q_OBJECT
public:
    using TimerId = quint64;

    // The process clock: the system clock unless a test installed another.
    static Clock& instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock* clock);

    virtual QDateTime now() const; // local time
    virtual qint64 monotonicMs() const; // never goes back
    QDateTime nowUtc() const { return now().toUTC(); }
    qint64 epochMs() const { return now().toMSecsSinceEpoch(); }

    // Runs fn once after delayMs. The call is dropped when context is
    // destroyed first (context may be null) or the id is cancelled.
    virtual TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> fn);
    virtual void cancel(TimerId id);

    // co_await Clock::instance().sleep(ms)
    struct SleepAwaiter {
        Clock* clock;
        qint64 ms;
        bool await_ready() const noexcept { return ms <= 0; }
        void await_suspend(std::coroutine_handle<> h)
        {
            clock->schedule(ms, nullptr, [h] { h.resume(); });
        }
        void await_resume() const noexcept { }
    };
    SleepAwaiter sleep(qint64 ms) { return SleepAwaiter { this, ms }; }

protected:
    explicit Clock(QObject* parent = nullptr);
    friend class SystemClock;

private:
    QHash<TimerId, QObject*> m_timers;
    TimerId m_nextId = 1;
};

// A clock that only moves when told: tests set the time and advance it;
// due callbacks run in time order during advance().
class ManualClock : public Clock {
    Q_OBJECT
public:
    explicit ManualClock(
        const QDateTime& start = QDateTime::currentDateTime(), QObject* parent = nullptr);
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_monotonic; }
    TimerId schedule(qint64 delayMs, QObject* context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    void setNow(const QDateTime& time); // wall time only; pending timers keep their delay
    void advance(qint64 ms); // moves both clocks, firing due timers
    int pendingTimers() const { return int(m_pending.size()); }

private:
    struct Pending {
        TimerId id;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> fn;
    };
    QDateTime m_now;
    qint64 m_monotonic = 0;
    TimerId m_nextId = 1;
    std::multimap<qint64, Pending> m_pending; // due monotonic ms -> call
};

// A QTimer-like timer driven by the process clock.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(qint64 ms) { m_interval = ms; }
    qint64 interval() const { return m_interval; }
    void setSingleShot(bool single) { m_singleShot = single; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const { return m_id != 0; }

    void start();
    void start(qint64 ms);
    void stop();

signals:
    void timeout();

private:
    void arm();
    qint64 m_interval = 0;
    bool m_singleShot = false;
    Clock::TimerId m_id = 0;
};
