#include "StoredTime.h"

namespace StoredTime {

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

bool isStuckAttempt(const QVariant& lastAttempt, const QDateTime& now, qint64 limitMs)
{
    const QDateTime last = parse(lastAttempt);
    if (!last.isValid())
        return true;
    const qint64 age = now.toMSecsSinceEpoch() - last.toMSecsSinceEpoch();
    return age > limitMs || age < -limitMs;
}

} // namespace StoredTime
