#pragma once

#include <QString>

// A transaction number of the prefix ("CASH_", "DUES-3-"), given at the
// millisecond or after it: one already given in that millisecond is not
// given again.
inline bool numberedFrom(const QString& number, const QString& prefix, qint64 ms)
{
    bool digits = false;
    const qint64 value = number.mid(prefix.size()).toLongLong(&digits);
    return number.startsWith(prefix) && digits && value >= ms;
}
