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

// co_await sleepFor(this, ms): resumes after ms on the process clock. When the
// context dies first the coroutine is never resumed, so it cannot touch a
// destroyed service. Zero or less resumes at once without yielding.
struct ContextSleep {
    QPointer<QObject> context;
    qint64 ms;
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> h)
    {
        Clock::instance().schedule(ms, context.data(), [h] { h.resume(); });
    }
    void await_resume() const noexcept { }
};

inline ContextSleep sleepFor(QObject* context, qint64 ms)
{
    return ContextSleep { context, ms };
}

// co_await yieldToEvents(this): lets the events queued meanwhile run (the
// screen draws, input is handled) and goes on after them. When the context
// dies first the coroutine is never resumed.
struct EventYield {
    QPointer<QObject> context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        QMetaObject::invokeMethod(context.data(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

inline EventYield yieldToEvents(QObject* context)
{
    return EventYield { context };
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
