#pragma once

#include "Clock.h"

#include <QHash>
#include <QString>

#include <iterator>

// At most `limit` events per key in each window of `windowMs` on the
// Clock's monotonic time: a flood from one source (or from all, under one
// key) cannot open a dialog or start a request for every event.
class RateLimit {
public:
    enum class Verdict {
        Allowed,
        Refused, // the first refusal of this key's window: worth one log line
        RefusedAgain,
    };

    RateLimit(int limit, qint64 windowMs)
        : m_limit(limit)
        , m_windowMs(windowMs)
    {
    }

    Verdict take(const QString& key = QString())
    {
        const qint64 now = Clock::instance().monotonicMs();
        if (m_windows.size() > 256) // forget the keys whose window is over
            for (auto it = m_windows.begin(); it != m_windows.end();)
                it = now - it->start >= m_windowMs ? m_windows.erase(it) : std::next(it);
        Window& w = m_windows[key];
        if (w.count == 0 || now - w.start >= m_windowMs)
            w = Window { now, 0 };
        ++w.count;
        if (w.count <= m_limit)
            return Verdict::Allowed;
        return w.count == m_limit + 1 ? Verdict::Refused : Verdict::RefusedAgain;
    }

private:
    struct Window {
        qint64 start = 0;
        int count = 0;
    };
    int m_limit;
    qint64 m_windowMs;
    QHash<QString, Window> m_windows;
};
