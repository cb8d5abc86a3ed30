#pragma once

#include "QueueKeyValueStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

class DatabaseService;
class Preferences;

// The pre-orders kept for offline use: each order's document as the back
// office listed it (box "cached_order_details", under its id), and an index
// of them in the small key-value store, read and written whole. Store
// failures throw std::runtime_error with the store's text.
class PreOrderCache {
public:
    static constexpr auto kIndexKey = "pre_order_cache_index";
    // Entries whose time lies further back than this are dropped.
    static constexpr qint64 kKeepSeconds = 2592000;

    // Documents go nowhere without a database.
    PreOrderCache(DatabaseService* database, Preferences& store);
    explicit PreOrderCache(DatabaseService* database); // the shared small store

    bool hasDatabase() const { return !m_database.isNull(); }

    QJsonArray readIndex() const;
    void writeIndex(const QJsonArray& entries);
    // The entries whose scheduled time (else cached time) lies within the
    // last 30 days, or does not read as a time at all.
    static QJsonArray prune(const QJsonArray& entries, const QDateTime& now);
    // The index entry of a listed order, stamped with the time given.
    static QJsonObject indexEntry(const QJsonObject& order, const QDateTime& now);

    std::optional<QJsonObject> document(qint64 orderId) const;
    // Stores each order with an integer id and replaces its index entry.
    void cacheOrders(const QList<QJsonObject>& orders, const QDateTime& now);
    // The cached document with the fields laid over it, stored again with
    // its index entry; nothing when the order is not cached.
    std::optional<QJsonObject> updateFields(qint64 orderId, const QJsonObject& fields);

private:
    void store(qint64 orderId, const QJsonObject& document);

    QPointer<DatabaseService> m_database;
    QueueKeyValueStore m_index;
};
