#pragma once

#include "Clock.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

// A value one coroutine waits for and the first of several callers sets
// (a signal, a time-out, a finished task); later values are dropped.
template <typename T> class Settle {
public:
    bool set(T value)
    {
        if (m_value)
            return false;
        m_value.emplace(std::move(value));
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
        return true;
    }
    bool isSet() const { return m_value.has_value(); }

    auto operator co_await()
    {
        struct Awaiter {
            Settle* settle;
            bool await_ready() const { return settle->m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) { settle->m_waiter = h; }
            T await_resume() { return std::move(*settle->m_value); }
        };
        return Awaiter { this };
    }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

namespace AsyncWaits {

template <typename T>
QCoro::Task<> settleWith(QCoro::Task<T> task, std::shared_ptr<Settle<std::optional<T>>> out)
{
    out->set(co_await std::move(task));
}

// The task's value, or nothing when msOnClock passes first on the process
// clock. The task keeps running; a value arriving late is dropped.
template <typename T>
QCoro::Task<std::optional<T>> withDeadline(QCoro::Task<T> task, qint64 msOnClock)
{
    auto gate = std::make_shared<Settle<std::optional<T>>>();
    settleWith(std::move(task), gate);
    if (gate->isSet())
        co_return co_await *gate;
    const Clock::TimerId timer
        = Clock::instance().schedule(msOnClock, nullptr, [gate] { gate->set(std::nullopt); });
    std::optional<T> value = co_await *gate;
    Clock::instance().cancel(timer);
    co_return value;
}

} // namespace AsyncWaits

// First come, first served: one holder at a time, the rest wait in order.
class AsyncQueueLock {
public:
    class Hold {
    public:
        explicit Hold(AsyncQueueLock* lock)
            : m_lock(lock)
        {
        }
        Hold(Hold&& other) noexcept
            : m_lock(std::exchange(other.m_lock, nullptr))
        {
        }
        Hold& operator=(Hold&&) = delete;
        ~Hold()
        {
            if (m_lock)
                m_lock->release();
        }

    private:
        AsyncQueueLock* m_lock;
    };

    QCoro::Task<Hold> acquire()
    {
        if (m_held) {
            auto turn = std::make_shared<Settle<bool>>();
            m_waiting.push_back(turn);
            co_await *turn; // handed over by release(), still held
        }
        m_held = true;
        co_return Hold(this);
    }

private:
    void release()
    {
        if (m_waiting.empty()) {
            m_held = false;
            return;
        }
        auto next = m_waiting.front();
        m_waiting.pop_front();
        next->set(true);
    }
    bool m_held = false;
    std::deque<std::shared_ptr<Settle<bool>>> m_waiting;
};
