#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Local-time helpers of the offline order store. Stored times are ISO-8601
// text of the local time without zone; "today" is the local calendar day of
// the process clock.
namespace OrderClock {
QDateTime now();
QString iso(const QDateTime& time);
QString isoNow();
// An invalid QDateTime when the value is missing or not readable as a time.
QDateTime parse(const QVariant& value);
// Today's local date in the given format ("yyMMdd", "yyyyMMdd").
QString today(const QString& format);
}
