#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class DatabaseService;

// The payment updates waiting in the local queue for the sync engine, as
// the acts that queued them see them: a press for the same order and
// amount is the waiting act (its key, nothing queued twice), and an act the
// back office has taken online leaves no waiting copy to be replayed.
namespace QueuedPayments {
// The waiting updates that hold the order, oldest first; none when the
// store cannot be read.
QVariantList forOrder(DatabaseService* store, qint64 orderId);
// The waiting update of the order for the amount.
std::optional<QVariantMap> find(DatabaseService* store, qint64 orderId, const QString& amountText);
// Drops every waiting copy under the transaction number; how many went.
int drop(DatabaseService* store, const QString& transactionNo);
} // namespace QueuedPayments
