#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The idempotency key "client_order_key" of an order payload: the back
// office recognises an order that arrives twice (a retry after a lost
// answer, an offline order replayed) by it.

// Time in microseconds, "-", then two secure random numbers, all in base 36.
QString newClientOrderKey();

// A payment's transaction number, "<prefix><digits>" (prefix "CASH_"): the
// clock's epoch milliseconds, or one past the last number given, so two acts
// in one millisecond never share a number. The back office tells a repeat
// by it: a number given twice would record the second act as the first.
QString newTransactionNumber(const QString& prefix);
// Numbers given from now on are past the one the key ends in (its digits
// after the last "_" or "-" of an upper-case prefix); a key of another form
// changes nothing.
void transactionNumberUsed(const QString& key);

// Adds a new random key when the payload has no "client_order_key" entry at
// all; an entry that exists stays as it is, whatever its value. The caller's
// map keeps the key, so a retry of the same payload sends the same key.
void ensureClientOrderKey(QVariantMap& payload);

// "L-" + local order number + "-" + order time (both trimmed), cut to 64
// characters; nothing when either is absent or empty. Made from the stored
// order alone, so every replay of an offline order carries the same key.
std::optional<QString> stableClientOrderKey(const QVariantMap& payload);
std::optional<QString> stableClientOrderKey(const QJsonObject& payload);
