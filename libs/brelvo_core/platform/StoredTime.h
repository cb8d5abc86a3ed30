#pragma once

#include <QDateTime>
#include <QVariant>

// Times as the local boxes store them: ISO-8601 text. Read by one parser for
// every record kind, so a stored time means the same instant everywhere.
namespace StoredTime {

// Without an offset the text reads as local time; with an offset or "Z" it
// reads in that zone. Invalid when the value is missing, not text or not a
// time.
QDateTime parse(const QVariant& value);

// A record left "syncing" is stuck when its last attempt is unreadable, or
// more than limitMs away from now in either direction: older than the limit,
// or in the future because the clock was set back since.
bool isStuckAttempt(const QVariant& lastAttempt, const QDateTime& now, qint64 limitMs);

} // namespace StoredTime
