#pragma once

#include "FeedSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <algorithm>

#include <functional>

// The feed benches' settings: tickets print on their own, no alert tone.
class BenchFeedSettings : public FeedSettings {
public:
    bool autoPrintKot() const override { return true; }
    bool aggregatorSound() const override { return false; }
};

// Runs the event loop until done() holds; false when limitMs passed first.
inline bool benchSpinUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// Publishes count payloads one at a time, each timed until arrived(i) holds;
// the times in ms, sorted, or empty when one never arrived.
template <typename Publisher>
QList<double> benchPublishTimes(Publisher& publisher, int count, const std::function<QByteArray(int)>& payload,
    const std::function<bool(int)>& arrived)
{
    QList<double> ms;
    for (int i = 0; i < count; ++i) {
        const QByteArray body = payload(i);
        QElapsedTimer t;
        t.start();
        publisher.publish(QStringLiteral("kavrin/12/orders"), body, false);
        if (!benchSpinUntil([&] { return arrived(i); }))
            return {};
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}
