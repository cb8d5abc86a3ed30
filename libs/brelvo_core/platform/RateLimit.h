#pragma once

#include "Clock.h"

#include <QHash>
#include <QString>

#include <algorithm>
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
        auto found = m_windows.find(key);
        if (found == m_windows.end()) {
            // Forgetting the keys whose window is over changes no verdict
            // (an ended window opens again); it runs when the table has
            // doubled since the last time, so a flood of new keys costs
            // each take a constant share of a scan, not a scan.
            if (m_windows.size() >= m_sweepAt) {
                for (auto it = m_windows.begin(); it != m_windows.end();)
                    it = now - it->start >= m_windowMs ? m_windows.erase(it) : std::next(it);
                m_sweepAt = std::max<qsizetype>(kFewKeys, 2 * m_windows.size());
            }
            found = m_windows.insert(key, Window {});
        }
        Window& w = *found;
        if (w.count == 0 || now - w.start >= m_windowMs)
            w = Window { now, 0 };
        ++w.count;
        if (w.count <= m_limit)
            return Verdict::Allowed;
        return w.count == m_limit + 1 ? Verdict::Refused : Verdict::RefusedAgain;
    }

    // The keys remembered, live or not yet forgotten.
    qsizetype heldKeys() const { return m_windows.size(); }

private:
    static constexpr qsizetype kFewKeys = 256;
    struct Window {
        qint64 start = 0;
        int count = 0;
    };
    int m_limit;
    qint64 m_windowMs;
    QHash<QString, Window> m_windows;
    qsizetype m_sweepAt = kFewKeys;
};
