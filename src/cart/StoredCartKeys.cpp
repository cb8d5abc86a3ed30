#include "StoredCartKeys.h"

namespace {
QStringList& companions()
{
    static QStringList keys;
    return keys;
}
} // namespace

void StoredCartKeys::add(const QString& key)
{
    if (!companions().contains(key))
        companions().append(key);
}

QStringList StoredCartKeys::all()
{
    return companions();
}
