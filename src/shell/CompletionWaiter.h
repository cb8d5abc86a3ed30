#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>

#include "Clock.h"

// Waits for a piece of work that reports its completion once, for at most a
// given time; the limit only stops the waiting, not the work.
class CompletionWaiter : public QObject {
    Q_OBJECT
public:
    explicit CompletionWaiter(qint64 limitMs, QObject* parent = nullptr);
    ~CompletionWaiter() override;

    void complete(); // later calls are ignored
    bool isDone() const { return m_done; }
    bool timedOut() const { return m_timedOut; }

    // True when the work completed, false when the limit ran out first.
    QCoro::Task<bool> wait();

signals:
    void finished();

private:
    struct End;
    void finish(bool timedOut);
    void resumeWaiter();
    bool m_done = false;
    bool m_timedOut = false;
    qint64 m_limitMs;
    // A timer id means nothing to another clock (a test's clock may go first).
    QPointer<Clock> m_clock;
    Clock::TimerId m_timer = 0;
    std::coroutine_handle<> m_waiter; // the one wait() suspended on this
};
