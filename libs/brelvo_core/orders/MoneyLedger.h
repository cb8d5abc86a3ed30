#pragma once

#include "BoxStatus.h"
#include "DatabaseService.h"

#include <QCborMap>
#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Box;

// Where a money act stands. Waiting: sent, or about to be, no answer yet.
// Queued: no answer came and it waits in the local payment queue for the
// sync engine. Unconfirmed: the back office may have taken it (a time-out,
// an unreadable answer). Taken, Refused and Withdrawn end the act.
enum class MoneyActState { Waiting, Queued, Unconfirmed, Taken, Refused, Withdrawn };

// One act that moves money (a payment, a refund, a balance collection),
// from its first try to a definite answer. `act` names what the cashier
// asked (its retry names the same); `key` is the client key the back office
// tells a repeat by (a payment's transaction number).
struct MoneyActEntry {
    QString key;
    QString act;
    QString kind; // "payment", "refund", "balance"
    qint64 orderId = 0;
    // The orders of an act that pays several at once (a customer's dues);
    // empty for an act of the one order.
    QList<qint64> orderIds;
    QString method;
    QString amount;
    QJsonArray lines;
    MoneyActState state = MoneyActState::Waiting;
    QString message; // the back office's words on its answer
    QString changedAt;
    qint64 sequence = 0; // the order acts began in

    bool isOpen() const
    {
        return state == MoneyActState::Waiting || state == MoneyActState::Queued
            || state == MoneyActState::Unconfirmed;
    }
    QVariantMap toStored() const;
    static std::optional<MoneyActEntry> fromStored(const QVariant& stored);
};

// The one ledger of money acts, kept in its own box of the local database,
// so a key outlives the screen and the process that made it. Every ledger
// over the same database reads the same acts. The payment queue the sync
// engine replays holds copies of queued acts: the ledger puts them there and
// takes them out when the act ends.
class MoneyLedger {
public:
    static inline const QString kBox = DatabaseService::kMoneyActsBox;
    static constexpr int kEndedKeptDays = 30;

    explicit MoneyLedger(DatabaseService* store);

    // The open act of that name, or a new waiting one under make()'s key,
    // on disk before it is returned. A new act drops the acts that ended
    // more than kEndedKeptDays ago. Another act under that key is never
    // written over: makeKey is asked once more, and when it keeps its key,
    // only the same order's act the back office did not take (open or
    // refused) goes on under it; else the act fails with kKeyHeld.
    BoxResult<MoneyActEntry> begin(MoneyActEntry act, const std::function<QString()>& makeKey);
    static inline const QString kKeyHeld = QStringLiteral("The transaction number is held by another act");
    std::optional<MoneyActEntry> find(const QString& key) const;
    std::optional<MoneyActEntry> openAct(const QString& act) const;
    // The order's acts of the kind, oldest first.
    QList<MoneyActEntry> forOrder(qint64 orderId, const QString& kind = QStringLiteral("payment")) const;
    // The latest act of the order and kind, whatever its state.
    std::optional<MoneyActEntry> latest(qint64 orderId, const QString& kind = QStringLiteral("payment")) const;

    // Moves the act on; an ended act also leaves the payment queue, so the
    // sync engine never replays it.
    BoxStatus setState(const QString& key, MoneyActState state, const QString& message = {});
    // Puts the act's payment update in the queue and marks it queued; an
    // act already there is not queued twice.
    BoxStatus queue(const QString& key, const QCborMap& update);
    // The cashier takes a queued or unanswered act back before it is sent.
    BoxStatus withdraw(const QString& key);
    // Whether the sync engine may send a queued update under the key: an act
    // the ledger holds as ended is never sent (one it does not know is).
    bool mayReplay(const QString& key) const;
    // The sync engine's replay of a queued update under the key ended: the
    // act, when the ledger holds it, moves on; an ended one leaves the queue.
    BoxStatus settleReplay(const QString& key, MoneyActState state, const QString& message = {});
    // Queued copies of the key in the payment queue.
    int queuedCopies(const QString& key) const;

private:
    BoxResult<QString> freeKey(Box& box, const MoneyActEntry& act, const std::function<QString()>& makeKey) const;
    BoxStatus put(const MoneyActEntry& entry);
    int dropQueued(const QString& key) const;
    QList<MoneyActEntry> all() const;

    DatabaseService* m_store;
};

namespace MoneyActStates {
QString name(MoneyActState state);
std::optional<MoneyActState> fromName(const QString& name);
} // namespace MoneyActStates

Q_DECLARE_METATYPE(MoneyActState)
