#pragma once

#include "Clock.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <coroutine>

class QNetworkReply;

// The Cancel of a transfer the person started (an export, a download).
class TransferCancel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        emit cancelRequested();
    }
    bool cancelled() const { return m_cancelled; }

signals:
    void cancelRequested();

private:
    bool m_cancelled = false;
};

// The limits of one wait on an answer. An interactive call has a total
// limit; a transfer has an inactivity limit instead (a file still arriving
// is not cut off), a cap on its size where the size is known, and a Cancel.
struct TransferLimits {
    qint64 totalMs = 0; // 0: none
    qint64 idleMs = 0; // nothing arrived for this long; 0: none
    qint64 maxBytes = 0; // announced or received beyond this; 0: no cap
    QPointer<TransferCancel> cancel;
};

// How a watched wait ended. Only Finished leaves the reply finished; the
// others leave it running for the caller to abort.
enum class TransferEnd { Finished, TimedOut, Silent, TooLarge, Cancelled };

// Awaits the reply's end within the limits, on the Clock: a named watch,
// awaited once (co_await watch), since the connections it makes point to it.
class ReplyWatch {
public:
    ReplyWatch(QNetworkReply* reply, TransferLimits limits);
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;
    ~ReplyWatch();

    struct Awaiter {
        ReplyWatch* watch;
        bool await_ready() { return watch->ready(); }
        void await_suspend(std::coroutine_handle<> handle) { watch->suspend(handle); }
        TransferEnd await_resume() const { return watch->m_end; }
    };
    Awaiter operator co_await() & { return { this }; }

private:
    bool ready();
    void suspend(std::coroutine_handle<> handle);
    void end(TransferEnd how);
    void armIdle();
    bool beyondCap(qint64 bytes) const { return m_limits.maxBytes > 0 && bytes > m_limits.maxBytes; }
    void disconnectAll();

    QNetworkReply* m_reply;
    TransferLimits m_limits;
    TransferEnd m_end = TransferEnd::Finished;
    bool m_ended = false;
    QList<QMetaObject::Connection> m_connections;
    // A timer id means nothing to another clock (a test's clock may be
    // replaced while a request is out).
    QPointer<Clock> m_clock;
    Clock::TimerId m_total = 0;
    Clock::TimerId m_idle = 0;
    std::coroutine_handle<> m_handle;
};
