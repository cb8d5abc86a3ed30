#pragma once

#include <QString>

// The boot stopwatch: each milestone is logged as
// "[BOOT +<total>ms] <label> (<delta>ms)", measured on the process clock.
class BootMilestones {
public:
    void start();
    // Writes the milestone and returns its line.
    QString mark(const QString& label);
    qint64 elapsedMs() const;

private:
    qint64 m_startMs = 0;
    qint64 m_lastMs = 0;
};
