#include "QueueKeyValueStore.h"

#include "Preferences.h"

QueueKeyValueStore::QueueKeyValueStore(Preferences& store)
    : m_store(store)
{
}

std::optional<QString> QueueKeyValueStore::read(const QString& key) const
{
    if (!m_store.contains(key))
        return std::nullopt;
    return m_store.getString(key);
}

bool QueueKeyValueStore::write(const QString& key, const QString& value)
{
    return m_store.setString(key, value);
}
