#pragma once

#include "QueueKeyValueStore.h"

#include <QJsonArray>
#include <QVariantMap>

#include <QCoro/QCoroTask>

class ApiService;
class Preferences;

// Edits of existing customers that did not reach the back office, sent when
// the internet returns: {"user_id", "data"} entries, oldest first, in the
// small key-value store. All instances share the stored list and one
// in-flight flag.
class PendingCustomerUpdateQueue {
public:
    static constexpr auto kStoreKey = "pending_customer_updates";

    explicit PendingCustomerUpdateQueue(Preferences& store);
    PendingCustomerUpdateQueue(); // over the shared small key-value store

    // One entry per customer: a later edit's fields join the queued ones,
    // its values winning, and the entry moves to the end.
    void queue(qint64 userId, const QVariantMap& data);
    // Sends the entries in order; only those the back office took leave.
    // Malformed entries stay and are never sent. Entries queued meanwhile
    // are kept. A flush started while another runs returns at once.
    QCoro::Task<> flush(const ApiService& api);

    QJsonArray _readAll() const;
    void _writeAll(const QJsonArray& entries);

private:
    QueueKeyValueStore m_store;
};
