#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <utility>

// The order answer built locally for an offline order: text keys kept in the
// order they were added (as the back office's answer would list them).
class OfflineOrderResponse {
public:
    void append(const QString& key, const QVariant& value) { m_entries.append({ key, value }); }

    QStringList keys() const;
    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    QVariant operator[](const QString& key) const { return value(key); }
    qsizetype size() const { return m_entries.size(); }
    const QList<std::pair<QString, QVariant>>& entries() const { return m_entries; }

    QVariantMap toVariantMap() const;
    QJsonObject toJson() const;

private:
    QList<std::pair<QString, QVariant>> m_entries;
};
