#include "FreshAppLogger.h"

#include "AppLogger.h"
#include "Clock.h"

#include <QFile>

FreshAppLogger::FreshAppLogger(ManualClock& clock)
{
    Clock::setInstance(&clock);
    AppLogger::reset();
}

FreshAppLogger::~FreshAppLogger()
{
    AppLogger::reset();
    Clock::setInstance(nullptr);
}

QString FreshAppLogger::text(const QString& path)
{
    QFile f(path.isEmpty() ? AppLogger::logFilePath() : path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
