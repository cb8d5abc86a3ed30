#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

class SystemClock : public Clock {
public:
    SystemClock() { m_started.start(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

namespace {
Clock* g_installed = nullptr;
}

Clock::Clock(QObject* parent)
    : QObject(parent)
{
}

Clock& Clock::instance()
{
    if (g_installed)
        return *g_installed;
    static SystemClock system;
    return system;
}

void Clock::setInstance(Clock* clock)
{
    g_installed = clock;
}

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 Clock::monotonicMs() const
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

Clock::TimerId Clock::schedule(qint64 delayMs, QObject* context, std::function<void()> fn)
{
    const TimerId id = m_nextId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    connect(
        timer, &QTimer::timeout, this, [this, id, timer, guard, hadContext, fn = std::move(fn)] {
            m_timers.remove(id);
            timer->deleteLater();
            if (hadContext && !guard)
                return;
            fn();
        });
    m_timers.insert(id, timer);
    timer->start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
    return id;
}

void Clock::cancel(TimerId id)
{
    // Stopped and cut off at once: a timer whose time has come could
    // otherwise still fire before its deferred delete, after its owner went.
    if (QObject* timer = m_timers.take(id)) {
        static_cast<QTimer*>(timer)->stop();
        QObject::disconnect(timer, nullptr, this, nullptr);
        timer->deleteLater();
    }
}

// ---------------------------------------------------------------- ManualClock

ManualClock::ManualClock(const QDateTime& start, QObject* parent)
    : Clock(parent)
    , m_now(start)
{
}

ManualClock::~ManualClock()
{
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
}

QDateTime ManualClock::now() const
{
    return m_now;
}

Clock::TimerId ManualClock::schedule(qint64 delayMs, QObject* context, std::function<void()> fn)
{
    const TimerId id = m_nextId++;
    m_pending.emplace(m_monotonic + qMax<qint64>(0, delayMs),
        Pending { id, context, context != nullptr, std::move(fn) });
    return id;
}

void ManualClock::cancel(TimerId id)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->second.id == id) {
            m_pending.erase(it);
            return;
        }
    }
}

void ManualClock::setNow(const QDateTime& time)
{
    m_now = time;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_monotonic + qMax<qint64>(0, ms);
    // Let already-posted work settle first so it can schedule at the current time.
    QCoreApplication::sendPostedEvents();
    while (!m_pending.empty() && m_pending.begin()->first <= target) {
        auto it = m_pending.begin();
        const qint64 due = it->first;
        Pending call = std::move(it->second);
        m_pending.erase(it);
        m_now = m_now.addMSecs(due - m_monotonic);
        m_monotonic = due;
        if (!call.hadContext || call.context)
            call.fn();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    m_now = m_now.addMSecs(target - m_monotonic);
    m_monotonic = target;
}

// ---------------------------------------------------------------- ClockTimer

ClockTimer::ClockTimer(QObject* parent)
    : QObject(parent)
{
}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    stop();
    arm();
}

void ClockTimer::start(qint64 ms)
{
    m_interval = ms;
    start();
}

void ClockTimer::stop()
{
    if (m_id) {
        Clock::instance().cancel(m_id);
        m_id = 0;
    }
}

void ClockTimer::arm()
{
    m_id = Clock::instance().schedule(m_interval, this, [this] {
        m_id = 0;
        if (!m_singleShot)
            arm();
        emit timeout();
    });
}
