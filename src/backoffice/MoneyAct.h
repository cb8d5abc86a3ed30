#pragma once

#include "ApiResponse.h"
#include "MoneyLedger.h"

#include <QCborMap>
#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

class DatabaseService;
class Preferences;

// How a call that moves money (a payment, refund, return, balance or order)
// ended, as the cashier must be told it.
enum class MoneyOutcome {
    Done, // the back office took it
    Refused, // it answered no: nothing moved, a new try is a new act
    Unreachable, // no answer came (the client's own flag): the act may be queued under its key
    Unconfirmed, // it may have been taken (a time-out, an answer that could not be read):
                 // look at the back office before any retry, which reuses the key
    Queued, // no answer came and it waits in the local queue under its key: the
            // sync engine sends it; a retry is the same act, never queued again
};

namespace MoneyAct {
// The key of a result map that marks an outcome the terminal cannot know.
inline const QString kOutcomeUnknown = QStringLiteral("outcomeUnknown");
// The key of a result map that marks an act kept in the local queue.
inline const QString kQueued = QStringLiteral("queued");

// The key of a result map that holds the HTTP status of a readable answer
// that said no.
inline const QString kHttpStatus = QStringLiteral("httpStatus");
// What a screen says of a payment whose answer never came: a plain "try
// again" would invite a second collection.
inline const QString kMayHaveBeenRecorded
    = QStringLiteral("The payment may have been recorded. Check the order before collecting again.");

MoneyOutcome outcomeOf(const ApiResponse& response);
// Where the act stands in the ledger after the outcome.
MoneyActState stateAfter(MoneyOutcome outcome);
// A no the back office will say again to the same act (a 4xx answer other
// than a time-out or a busy one): the act ends, it is not sent again.
bool isDefiniteRefusal(const QVariantMap& result);
// A result map with "success", "isConnectivityError", kOutcomeUnknown and kQueued.
MoneyOutcome outcomeOf(const QVariantMap& result);
// The act of one payment as the cashier asked it: its retry (the same order,
// amount, method and division into lines) is the same act. The lines' own
// transaction numbers, which the act's key gives them, are left out.
QString paymentAct(
    qint64 orderId, const QString& amountText, const QString& method, const QJsonArray& lines = {});
// Moves the act the outcome ended (or left open) on in the ledger.
void settle(DatabaseService* store, const QString& key, MoneyOutcome outcome, const QString& message = {});
// The key an earlier build kept for the act in the preferences store under
// one name (the acts by their digest): read once, so its retry is still a
// repeat, and dropped once the ledger holds the act.
std::optional<QString> storedKey(Preferences& store, const QString& preference, const QString& act);
void dropStoredKey(Preferences& store, const QString& preference, const QString& act);
// The digest acts are kept by: an act's text holds lines and names.
QString digest(const QString& act);
// The payment update the local queue keeps for the sync engine, its keys in
// the order the queue keeps them.
QCborMap queuedPaymentUpdate(qint64 orderId, const QString& amountText, const QString& method,
    const QString& transactionNo, const QJsonArray& payments);
} // namespace MoneyAct

Q_DECLARE_METATYPE(MoneyOutcome)
