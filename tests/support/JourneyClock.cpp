#include "JourneyClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <limits>

JourneyClock& JourneyClock::instance()
{
    static auto* clock = new JourneyClock;
    return *clock;
}

JourneyClock::JourneyClock()
    : m_wake(new QTimer(this))
{
    m_wake->setSingleShot(true);
    m_wake->setTimerType(Qt::PreciseTimer);
    connect(m_wake, &QTimer::timeout, this, [this] { runDue(monotonicMs(), false); });
}

qint64 JourneyClock::realMs() const
{
    return Clock::monotonicMs();
}

qint64 JourneyClock::monotonicMs() const
{
    return m_held ? m_heldAt : realMs() + m_offset;
}

QDateTime JourneyClock::now() const
{
    return Clock::now().addMSecs(monotonicMs() - realMs());
}

Clock::TimerId JourneyClock::schedule(qint64 delayMs, QObject* context, std::function<void()> fn)
{
    // Far from the system clock's ids: a cancel that reaches the other
    // clock never stops one of its timers.
    static TimerId next = TimerId(1) << 40;
    const TimerId id = next++;
    delayMs = std::max<qint64>(0, delayMs);
    m_pending.emplace(monotonicMs() + delayMs,
        Pending { id, context, context != nullptr, delayMs >= longWaitMs, std::move(fn) });
    arm();
    return id;
}

void JourneyClock::cancel(TimerId id)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const auto& p) { return p.second.id == id; });
    if (it != m_pending.end()) {
        m_pending.erase(it);
        arm();
    }
}

void JourneyClock::hold()
{
    if (m_held)
        return;
    m_heldAt = monotonicMs();
    m_held = true;
    arm();
}

void JourneyClock::release()
{
    if (!m_held)
        return;
    m_offset = m_heldAt - realMs();
    m_held = false;
    arm();
}

void JourneyClock::advance(qint64 ms)
{
    const qint64 target = monotonicMs() + std::max<qint64>(0, ms);
    runDue(target, true);
}

void JourneyClock::runDue(qint64 until, bool movingOn)
{
    const auto moveTo = [this](qint64 t) {
        if (t <= monotonicMs())
            return;
        if (m_held)
            m_heldAt = t;
        else
            m_offset += t - monotonicMs();
    };
    for (;;) {
        auto it = m_pending.begin();
        while (it != m_pending.end() && it->first <= until && it->second.longWait && !movingOn)
            ++it;
        if (it == m_pending.end() || it->first > until)
            break;
        if (movingOn)
            moveTo(it->first);
        Pending call = std::move(it->second);
        m_pending.erase(it);
        if (!call.hadContext || call.context)
            call.fn();
        if (movingOn)
            QCoreApplication::sendPostedEvents();
    }
    if (movingOn)
        moveTo(until);
    arm();
}

void JourneyClock::arm()
{
    const auto next = std::find_if(m_pending.begin(), m_pending.end(), [](const auto& p) { return !p.second.longWait; });
    if (m_held || next == m_pending.end()) {
        m_wake->stop();
        return;
    }
    const qint64 wait = std::clamp<qint64>(next->first - monotonicMs(), 0, std::numeric_limits<int>::max());
    m_wake->start(int(wait));
}
