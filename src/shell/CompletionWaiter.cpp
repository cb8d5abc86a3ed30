#include "CompletionWaiter.h"

#include <QMetaObject>

#include <utility>

CompletionWaiter::CompletionWaiter(qint64 limitMs, QObject* parent)
    : QObject(parent)
    , m_limitMs(limitMs)
    , m_clock(&Clock::instance())
{
    m_timer = m_clock->schedule(m_limitMs, this, [this] {
        m_timer = 0;
        finish(true);
    });
}

CompletionWaiter::~CompletionWaiter()
{
    if (m_timer && m_clock)
        m_clock->cancel(m_timer);
    m_timer = 0;
    // Deleted with its owner: a wait still suspended ends now (as not
    // completed, unless the work had completed), and the coroutine awaiting
    // it runs on to its end; its queued resume would go with this object.
    if (!m_done) {
        m_done = true;
        m_timedOut = true;
    }
    resumeWaiter();
}

void CompletionWaiter::complete()
{
    if (m_timer && m_clock)
        m_clock->cancel(m_timer);
    m_timer = 0;
    finish(false);
}

void CompletionWaiter::finish(bool timedOut)
{
    if (m_done)
        return;
    m_done = true;
    m_timedOut = timedOut;
    emit finished();
    // The wait goes on as the next event, not inside the caller's work.
    if (m_waiter)
        QMetaObject::invokeMethod(this, [this] { resumeWaiter(); }, Qt::QueuedConnection);
}

void CompletionWaiter::resumeWaiter()
{
    if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
        waiter.resume();
}

struct CompletionWaiter::End {
    CompletionWaiter* waiter;
    bool await_ready() const noexcept { return waiter->m_done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->m_waiter = h; }
    void await_resume() const noexcept { }
};

QCoro::Task<bool> CompletionWaiter::wait()
{
    // Resumed from the destructor too, where m_timedOut is still whole.
    co_await End { this };
    co_return !m_timedOut;
}
