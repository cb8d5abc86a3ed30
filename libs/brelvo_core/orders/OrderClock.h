#pragma once

#include <QDateTime>
#include <QString>

// Local-time helpers of the offline order store. Stored times are ISO-8601
// text of the local time without zone (read back by StoredTime); "today" is the local calendar day
// of the process clock.
namespace OrderClock {
QDateTime now();
QString iso(const QDateTime& time);
QString isoNow();
// Today's local date in the given format ("yyMMdd", "yyyyMMdd").
QString today(const QString& format);
}
