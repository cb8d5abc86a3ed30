/*
 * Keeps the extra keys in one process-wide list, built on first use, so owners can add theirs at
 * any time and repeats are ignored.
 */
#include "StoredCartKeys.h"

namespace {
QStringList& companions()
{
    static QStringList keys;
    return keys;
}
} // namespace

const QStringList& StoredCartKeys::saved()
{
    static const QStringList keys { kData, kTimestamp, kOrderNumber, kOrderId, kKotTracking };
    return keys;
}

void StoredCartKeys::add(const QString& key)
{
    if (!companions().contains(key))
        companions().append(key);
}

QStringList StoredCartKeys::all()
{
    return companions();
}
