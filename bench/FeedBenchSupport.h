#pragma once

#include "FeedSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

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
