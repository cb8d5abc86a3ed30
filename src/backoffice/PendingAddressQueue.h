#pragma once

#include "CustomerAddress.h"
#include "QueueKeyValueStore.h"

#include <QJsonArray>
#include <QMap>

#include <QCoro/QCoroTask>

class ApiService;
class Preferences;

// New customer addresses saved while the back office could not take them,
// kept in the small key-value store under temporary ids (below zero) until
// a flush sends them. Every instance shares the one stored list.
class PendingAddressQueue {
public:
    static constexpr auto kStoreKey = "pending_addresses";

    explicit PendingAddressQueue(Preferences& store);
    PendingAddressQueue(); // over the shared small key-value store

    // The temporary id: minus the clock's milliseconds since the epoch.
    qint64 queue(qint64 customerId, const CreateAddressRequest& address);
    // Replaces the queued address in place; an unknown id changes nothing.
    void replace(qint64 tempId, qint64 customerId, const CreateAddressRequest& address);
    // The customer's queued addresses, newest first.
    QList<CustomerAddress> pendingFor(qint64 customerId) const;

    // Sends the queued addresses one at a time, oldest first. Only the
    // entries sent are removed: refused ones stay, as do entries queued or
    // replaced meanwhile. One flush at a time; a second returns at once.
    // Gives each sent temporary id with the back office's id.
    QCoro::Task<QMap<qint64, qint64>> flush(const ApiService& api);

    QJsonArray _readAll() const;
    void _writeAll(const QJsonArray& entries);

private:
    QueueKeyValueStore m_store;
};
