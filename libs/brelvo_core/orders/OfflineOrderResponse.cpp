#include "OfflineOrderResponse.h"

QStringList OfflineOrderResponse::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        result.append(entry.first);
    return result;
}

bool OfflineOrderResponse::contains(const QString& key) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QVariant OfflineOrderResponse::value(const QString& key) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QVariantMap OfflineOrderResponse::toVariantMap() const
{
    QVariantMap map;
    for (const auto& entry : m_entries)
        map.insert(entry.first, entry.second);
    return map;
}

QJsonObject OfflineOrderResponse::toJson() const
{
    return QJsonObject::fromVariantMap(toVariantMap());
}
