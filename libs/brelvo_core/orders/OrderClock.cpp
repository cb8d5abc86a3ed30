#include "OrderClock.h"

#include "Clock.h"
#include "DatabaseService.h"

namespace OrderClock {

QDateTime now()
{
    return Clock::instance().now();
}

QString iso(const QDateTime& time)
{
    return DatabaseService::isoLocal(time);
}

QString isoNow()
{
    return iso(now());
}

QString today(const QString& format)
{
    return now().date().toString(format);
}

}
