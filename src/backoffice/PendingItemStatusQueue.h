#pragma once

#include "QueueKeyValueStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoro/QCoroTask>

class ApiService;
class Preferences;

// Item on/off changes that could not reach the back office, kept in the
// small key-value store until the internet returns. At most one entry per
// item: a newer change replaces the older.
class PendingItemStatusQueue {
public:
    static constexpr auto kStoreKey = "pending_item_status_updates";

    explicit PendingItemStatusQueue(Preferences& store);
    PendingItemStatusQueue(); // over the shared small key-value store

    void queue(qint64 itemId, int status, const QJsonObject& product);
    // Sends the entries one at a time and keeps the refused ones, with any
    // change queued meanwhile. A flush while one runs returns at once.
    QCoro::Task<> flush(const ApiService& api);

    QJsonArray _readAll() const;
    void _writeAll(const QJsonArray& entries);

private:
    QueueKeyValueStore m_store;
};
