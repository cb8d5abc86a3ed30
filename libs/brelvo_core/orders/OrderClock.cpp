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

QDateTime parse(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

QString today(const QString& format)
{
    return now().date().toString(format);
}

}
