#pragma once

#include "Clock.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QTest>

#include <utility>

// Runs a task to its end, moving the manual clock by stepMs while it waits;
// each step leaves the network a few milliseconds to answer. True when the
// task ended within the (generous) wall-time limit.
template <class Task>
bool finishOnClock(ManualClock& clock, Task&& task, qint64 stepMs, int pauseMs = 5, int limitMs = 60000)
{
    bool done = false;
    auto runner = [](Task t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    }(std::forward<Task>(task), done);
    const QDeadlineTimer limit(limitMs);
    while (!done && !limit.hasExpired()) {
        QTest::qWait(pauseMs);
        if (!done)
            clock.advance(stepMs);
    }
    return done;
}
