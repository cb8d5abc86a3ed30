#include "CompletionWaiter.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

CompletionWaiter::CompletionWaiter(qint64 limitMs, QObject* parent)
    : QObject(parent)
    , m_limitMs(limitMs)
{
    m_timer = Clock::instance().schedule(m_limitMs, this, [this] {
        m_timer = 0;
        finish(true);
    });
}

CompletionWaiter::~CompletionWaiter()
{
    if (m_timer)
        Clock::instance().cancel(m_timer);
}

void CompletionWaiter::complete()
{
    if (m_timer) {
        Clock::instance().cancel(m_timer);
        m_timer = 0;
    }
    finish(false);
}

void CompletionWaiter::finish(bool timedOut)
{
    if (m_done)
        return;
    m_done = true;
    m_timedOut = timedOut;
    emit finished();
}

QCoro::Task<bool> CompletionWaiter::wait()
{
    if (!m_done) {
        QPointer<CompletionWaiter> self(this);
        co_await qCoro(this, &CompletionWaiter::finished);
        if (!self)
            co_return false;
    }
    co_return !m_timedOut;
}
