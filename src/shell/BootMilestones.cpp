#include "BootMilestones.h"

#include "AppLogger.h"
#include "Clock.h"

void BootMilestones::start()
{
    m_startMs = Clock::instance().monotonicMs();
    m_lastMs = 0;
}

qint64 BootMilestones::elapsedMs() const
{
    return Clock::instance().monotonicMs() - m_startMs;
}

QString BootMilestones::mark(const QString& label)
{
    const qint64 total = elapsedMs();
    const QString line
        = QStringLiteral("[BOOT +%1ms] %2 (%3ms)").arg(total).arg(label).arg(total - m_lastMs);
    AppLogger::log(line);
    m_lastMs = total;
    return line;
}
