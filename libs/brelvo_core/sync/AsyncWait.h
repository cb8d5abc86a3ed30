#pragma once

#include "Clock.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QList>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace asyncwait {

// A one-shot result that a signal handler fills and a coroutine awaits.
// The first value wins; later ones are ignored.
template <typename T> class OneShot {
public:
    void set(T value)
    {
        if (m_value)
            return;
        m_value = std::move(value);
        if (auto h = std::exchange(m_waiter, {}))
            h.resume();
    }

    struct Awaiter {
        std::shared_ptr<OneShot> state;
        bool await_ready() const noexcept { return state->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { state->m_waiter = h; }
        T await_resume() { return std::move(*state->m_value); }
    };

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

template <typename T> typename OneShot<T>::Awaiter awaitOneShot(std::shared_ptr<OneShot<T>> state)
{
    return typename OneShot<T>::Awaiter { std::move(state) };
}

// A wait on behalf of an object (its context, may be null) that resumes the
// coroutine at once when the object dies first, inside its destruction (the
// object's QPointers already null): the coroutine checks its guard after
// the wait and ends. Left suspended, its frame would never be freed. The
// awaiter stays in the coroutine's frame while it waits: the connections
// point to it.
class ContextWait {
public:
    // Moved only before the wait begins (into the coroutine's frame).
    ContextWait(ContextWait&& other) noexcept
        : m_context(other.m_context)
    {
    }
    ContextWait(const ContextWait&) = delete;
    ContextWait& operator=(const ContextWait&) = delete;
    void await_resume() const noexcept { }

protected:
    explicit ContextWait(QObject* context)
        : m_context(context)
    {
    }
    ~ContextWait() { QObject::disconnect(m_gone); }

    void holdUntilGone(std::coroutine_handle<> h)
    {
        m_handle = h;
        if (m_context)
            m_gone = QObject::connect(m_context, &QObject::destroyed, [this] { m_handle.resume(); });
    }
    // The wait's own end, its context still there.
    void resumeNow()
    {
        QObject::disconnect(m_gone);
        m_handle.resume();
    }

    QObject* m_context;

private:
    std::coroutine_handle<> m_handle;
    QMetaObject::Connection m_gone;
};

// co_await sleepFor(this, ms): resumes after ms on the process clock, or
// when the context dies first (a null context: after ms only). Zero or less
// resumes at once without yielding.
class ContextSleep : public ContextWait {
public:
    ContextSleep(QObject* context, qint64 ms)
        : ContextWait(context)
        , m_ms(ms)
    {
    }
    ContextSleep(ContextSleep&&) noexcept = default;
    bool await_ready() const noexcept { return m_ms <= 0; }
    void await_suspend(std::coroutine_handle<> h)
    {
        holdUntilGone(h);
        // The clock drops the call when the context goes.
        Clock::instance().schedule(m_ms, m_context, [this] { resumeNow(); });
    }

private:
    qint64 m_ms;
};

inline ContextSleep sleepFor(QObject* context, qint64 ms)
{
    return ContextSleep(context, ms);
}

// co_await yieldToEvents(this): lets the events queued meanwhile run (the
// screen draws, input is handled) and goes on after them, or when the
// context dies first (a null context: at once).
class EventYield : public ContextWait {
public:
    explicit EventYield(QObject* context)
        : ContextWait(context)
    {
    }
    EventYield(EventYield&&) noexcept = default;
    bool await_ready() const noexcept { return !m_context; }
    void await_suspend(std::coroutine_handle<> h)
    {
        holdUntilGone(h);
        // The call goes with the context's posted events when it dies.
        QMetaObject::invokeMethod(m_context, [this] { resumeNow(); }, Qt::QueuedConnection);
    }
};

inline EventYield yieldToEvents(QObject* context)
{
    return EventYield(context);
}

// co_await awaitFuture(future): the future's result once it has finished
// (none when its work was dropped), resumed on the awaiting thread. The work
// always ends, so the coroutine resumes even when its object has gone since:
// the caller checks, and its own caller is told how it ended.
template <typename T> struct FutureWait {
    QFuture<T> future;
    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto* watcher = new QFutureWatcher<T>;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, h] {
            watcher->deleteLater();
            h.resume();
        });
        watcher->setFuture(future);
    }
    std::optional<T> await_resume()
    {
        if (future.resultCount() == 0)
            return std::nullopt;
        return future.takeResult();
    }
};

template <typename T> FutureWait<T> awaitFuture(QFuture<T> future)
{
    return FutureWait<T> { std::move(future) };
}

// Frees a large list a slice at a time with the events run between. Freeing
// a pulled catalogue at once holds the screen for tens of milliseconds, and
// so does freeing it on a pool thread, which takes the allocator's lock from
// under the GUI thread for as long. 200 pulled products took 15 ms of a
// loaded core, hence 50 a step.
template <typename T>
QCoro::Task<void> releaseInSteps(QList<T> list, QObject* context, qsizetype step = 50)
{
    // Shared with someone else: dropping this reference frees nothing.
    if (!list.isDetached())
        co_return;
    QPointer<QObject> alive(context);
    while (!list.isEmpty()) {
        list.remove(0, qMin(step, list.size())); // from the front: no element moves
        if (list.isEmpty() || !alive)
            co_return;
        co_await yieldToEvents(context);
    }
}

} // namespace asyncwait
