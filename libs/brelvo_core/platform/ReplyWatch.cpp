/*
 * Lets a coroutine wait for a network reply until the first of several ends: finished, cancelled,
 * too large, silent too long or out of total time. ready answers when no wait is needed; otherwise
 * suspend connects the signals and starts the timers, which all lead to end. That records the
 * outcome, drops the connections and timers and resumes the coroutine. The reply itself isn't
 * aborted here.
 */
#include "ReplyWatch.h"

#include <QNetworkReply>
#include <QNetworkRequest>

ReplyWatch::ReplyWatch(QNetworkReply* reply, TransferLimits limits)
    : m_reply(reply)
    , m_limits(std::move(limits))
{
}

ReplyWatch::~ReplyWatch()
{
    disconnectAll();
}

bool ReplyWatch::ready()
{
    // Asked before the reply's own state, so a cancel wins over a reply that has finished as well.
    if (m_limits.cancel && m_limits.cancel->cancelled()) {
        m_end = TransferEnd::Cancelled;
        return true;
    }
    return m_reply->isFinished();
}

void ReplyWatch::suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    m_clock = &Clock::instance();
    m_connections << QObject::connect(
        m_reply, &QNetworkReply::finished, [this] { end(TransferEnd::Finished); });
    m_connections << QObject::connect(m_reply, &QNetworkReply::metaDataChanged, [this] {
        // A declared length beyond the cap ends the wait before the body has arrived.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && beyondCap(length.toLongLong()))
            end(TransferEnd::TooLarge);
        else
            armIdle();
    });
    // readyRead comes with every piece; Qt holds back downloadProgress
    // to a few a second, so it cannot tell a piece arrived.
    m_connections << QObject::connect(m_reply, &QIODevice::readyRead, [this] {
        if (beyondCap(m_reply->bytesAvailable()))
            end(TransferEnd::TooLarge);
        else
            armIdle();
    });
    m_connections << QObject::connect(
        m_reply, &QNetworkReply::downloadProgress, [this](qint64 received, qint64 total) {
            if (beyondCap(received) || beyondCap(total))
                end(TransferEnd::TooLarge);
        });
    if (m_limits.cancel)
        m_connections << QObject::connect(m_limits.cancel, &TransferCancel::cancelRequested,
            [this] { end(TransferEnd::Cancelled); });
    if (m_limits.totalMs > 0)
        m_total = m_clock->schedule(m_limits.totalMs, nullptr, [this] {
            // The timer has fired; clearing its id keeps disconnectAll from cancelling it.
            m_total = 0;
            end(TransferEnd::TimedOut);
        });
    // Silence counts from the start, so the wait for the headers is covered too.
    armIdle();
}

void ReplyWatch::armIdle()
{
    if (m_ended || m_limits.idleMs <= 0 || !m_clock)
        return;
    // Each arrival replaces the running timer, so only an unbroken gap of idleMs ends the wait.
    if (m_idle)
        m_clock->cancel(m_idle);
    m_idle = m_clock->schedule(m_limits.idleMs, nullptr, [this] {
        m_idle = 0;
        end(TransferEnd::Silent);
    });
}

void ReplyWatch::disconnectAll()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    if (m_clock) {
        if (m_total)
            m_clock->cancel(m_total);
        if (m_idle)
            m_clock->cancel(m_idle);
    }
    m_total = 0;
    m_idle = 0;
}

void ReplyWatch::end(TransferEnd how)
{
    if (m_ended)
        return;
    m_ended = true;
    m_end = how;
    disconnectAll();
    // Last on purpose: the resumed coroutine may destroy this watch, so no member may be touched
    // afterwards.
    if (m_handle)
        m_handle.resume();
}
