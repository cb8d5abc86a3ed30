#pragma once

#include "Clock.h"

// The system clock moved on by a fixed number of seconds: a child process
// started again sees what the killed one stored as old as the test needs.
class OffsetClock : public Clock {
public:
    explicit OffsetClock(qint64 seconds)
        : m_seconds(seconds)
    {
    }
    QDateTime now() const override { return Clock::now().addSecs(m_seconds); }

private:
    qint64 m_seconds;
};
