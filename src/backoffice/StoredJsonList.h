#pragma once

#include "QueueKeyValueStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A JSON list kept as text under one key of the small key-value store. A
// missing, empty or unreadable value is an empty list.
namespace StoredJsonList {

inline QJsonArray read(const QueueKeyValueStore& store, const QString& key)
{
    const std::optional<QString> text = store.read(key);
    if (!text || text->isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

inline void write(QueueKeyValueStore& store, const QString& key, const QJsonArray& list)
{
    store.write(key, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Clears a process-wide flag when the pass that set it ends, however it ends.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f)
        : flag(f)
    {
        flag = true;
    }
    ~FlagGuard() { flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
};

} // namespace StoredJsonList
