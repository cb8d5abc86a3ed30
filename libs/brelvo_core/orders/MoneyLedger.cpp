/*
 * Keeps acts that move money in a box of the local database and holds the payment queue in step
 * with them. An act enters through begin, which returns the open act of the same name or stores a
 * new one, and later steps find it again by its key. State changes to a stored act go through
 * setState, which writes the entry first and then clears queued copies of an act that has ended.
 * The key ties the two stores together: a queued update belongs to an act when its
 * "transaction_no" equals the act's key.
 */
#include "MoneyLedger.h"

#include "Box.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <utility>

namespace {
const QString kLedgerTag = QStringLiteral("[MoneyLedger] ");

// These texts are what toStored writes and fromStored reads, so changing one makes acts already
// stored with it unreadable. A new state needs a row here: without one its name comes out empty
// and fromStored turns the entry away.
constexpr std::array<std::pair<MoneyActState, const char*>, 6> kStateNames { {
    { MoneyActState::Waiting, "waiting" },
    { MoneyActState::Queued, "queued" },
    { MoneyActState::Unconfirmed, "unconfirmed" },
    { MoneyActState::Taken, "taken" },
    { MoneyActState::Refused, "refused" },
    { MoneyActState::Withdrawn, "withdrawn" },
} };

// Gives null both for a missing store and for a failed open, so each caller tests for null: begin
// and put turn it into a failure, all and find into an empty result.
Box* ledgerBox(DatabaseService* store)
{
    if (!store)
        return nullptr;
    const BoxResult<Box*> opened = store->openBox(MoneyLedger::kBox);
    if (!opened) {
        qWarning().noquote() << kLedgerTag + QStringLiteral("The ledger could not be opened: ") + opened.error;
        return nullptr;
    }
    return *opened;
}
} // namespace

QString MoneyActStates::name(MoneyActState state)
{
    for (const auto& [value, text] : kStateNames) {
        if (value == state)
            return QString::fromLatin1(text);
    }
    return {};
}

// The match is exact, case included. fromStored uses the empty result to tell that an entry is
// unreadable.
std::optional<MoneyActState> MoneyActStates::fromName(const QString& name)
{
    for (const auto& [value, text] : kStateNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

// The state goes in as text, not as its enum number, so reordering MoneyActState leaves stored
// acts readable.
QVariantMap MoneyActEntry::toStored() const
{
    QVariantMap stored { { QStringLiteral("key"), key }, { QStringLiteral("act"), act }, { QStringLiteral("kind"), kind },
        { QStringLiteral("order_id"), orderId }, { QStringLiteral("method"), method },
        { QStringLiteral("amount"), amount }, { QStringLiteral("lines"), lines.toVariantList() },
        { QStringLiteral("state"), MoneyActStates::name(state) }, { QStringLiteral("message"), message },
        { QStringLiteral("changed_at"), changedAt }, { QStringLiteral("seq"), sequence } };
    // Only an act of several orders stores them: the others keep their form.
    if (!orderIds.isEmpty()) {
        QVariantList ids;
        for (const qint64 id : orderIds)
            ids.append(id);
        stored.insert(QStringLiteral("order_ids"), ids);
    }
    return stored;
}

// An entry needs a non-empty key and a known state; the other fields fall back to empty or 0 when
// missing. An element of "order_ids" that gives no integer is skipped and the rest are kept.
std::optional<MoneyActEntry> MoneyActEntry::fromStored(const QVariant& stored)
{
    const QVariantMap map = DatabaseService::deepConvertValue(stored).toMap();
    MoneyActEntry entry;
    entry.key = map.value(QStringLiteral("key")).toString();
    const std::optional<MoneyActState> state = MoneyActStates::fromName(map.value(QStringLiteral("state")).toString());
    if (entry.key.isEmpty() || !state)
        return std::nullopt;
    entry.state = *state;
    entry.act = map.value(QStringLiteral("act")).toString();
    entry.kind = map.value(QStringLiteral("kind")).toString();
    entry.orderId = VariantRead::looseInteger(map.value(QStringLiteral("order_id"))).value_or(0);
    for (const QVariant& id : map.value(QStringLiteral("order_ids")).toList()) {
        if (const std::optional<qint64> read = VariantRead::looseInteger(id))
            entry.orderIds.append(*read);
    }
    entry.method = map.value(QStringLiteral("method")).toString();
    entry.amount = map.value(QStringLiteral("amount")).toString();
    entry.lines = QJsonArray::fromVariantList(map.value(QStringLiteral("lines")).toList());
    entry.message = map.value(QStringLiteral("message")).toString();
    entry.changedAt = map.value(QStringLiteral("changed_at")).toString();
    entry.sequence = VariantRead::looseInteger(map.value(QStringLiteral("seq"))).value_or(0);
    return entry;
}

// The store is held as a plain pointer and not deleted here, so it must outlive the ledger. Null
// is accepted: lookups then find nothing, and begin and put fail.
MoneyLedger::MoneyLedger(DatabaseService* store)
    : m_store(store)
{
}

// One unreadable entry is logged and passed over, so it does not hide the others. A box that
// cannot be opened gives an empty list, the same as a ledger without acts.
QList<MoneyActEntry> MoneyLedger::all() const
{
    QList<MoneyActEntry> out;
    Box* box = ledgerBox(m_store);
    if (!box)
        return out;
    for (const auto& [key, value] : box->entries()) {
        std::optional<MoneyActEntry> entry = MoneyActEntry::fromStored(value);
        if (!entry) {
            qWarning().noquote() << kLedgerTag + QStringLiteral("Skipped an unreadable act ") + key.toString();
            continue;
        }
        out.append(std::move(*entry));
    }
    // Ascending sequence is what lets latest take the last act and openAct the first open one.
    // Entries without a stored "seq" count as 0 and come first.
    std::stable_sort(out.begin(), out.end(),
        [](const MoneyActEntry& a, const MoneyActEntry& b) { return a.sequence < b.sequence; });
    return out;
}

// Replaces the whole stored entry, so pass one read by find with the changes made to it. The
// payment queue is not touched here; that is left to setState.
BoxStatus MoneyLedger::put(const MoneyActEntry& entry)
{
    Box* box = ledgerBox(m_store);
    if (!box)
        return BoxStatus::failure(QStringLiteral("The ledger is not open"));
    return box->put(entry.key, entry.toStored());
}

// When an act of that name is still open, it is returned as stored: the other fields passed in are
// ignored and makeKey is not called, so a retry keeps its first key. Otherwise the key, sequence,
// state, message and time of the passed act are overwritten.
BoxResult<MoneyActEntry> MoneyLedger::begin(MoneyActEntry act, const std::function<QString()>& makeKey)
{
    if (std::optional<MoneyActEntry> open = openAct(act.act))
        return *open;
    Box* box = ledgerBox(m_store);
    if (!box)
        return BoxResult<MoneyActEntry>::failure(QStringLiteral("The ledger is not open"));
    // Ended acts stay a while, so a late replay of one is still known as
    // ended; then they go.
    const QString stale = DatabaseService::isoLocal(Clock::instance().now().addDays(-kEndedKeptDays));
    // One pass collects the acts to drop and the highest sequence in use. With stored sequences 3,
    // 7 and 5 the new act gets 8.
    QList<BoxKey> ended;
    qint64 last = 0;
    for (const MoneyActEntry& other : all()) {
        last = qMax(last, other.sequence);
        // Open acts stay however old they are. The times are compared as text, which works because
        // both sides are written by isoLocal; an ended act with an empty time sorts before the
        // cut-off and goes too.
        if (!other.isOpen() && other.changedAt < stale)
            ended.append(other.key);
    }
    act.sequence = last + 1;
    // The key is settled before anything is written, so a refused key leaves the box as it was,
    // old ended acts included.
    const BoxResult<QString> key = freeKey(*box, act, makeKey);
    if (!key)
        return BoxResult<MoneyActEntry>::failure(key.error);
    act.key = *key;
    act.state = MoneyActState::Waiting;
    act.message.clear();
    act.changedAt = DatabaseService::isoLocal(Clock::instance().now());
    if (const BoxStatus st = box->update(ended, { { act.key, act.toStored() } }); !st)
        return BoxResult<MoneyActEntry>::failure(st);
    return act;
}

// Calls makeKey at most twice and writes nothing to the box; begin stores the act under the key
// returned here.
BoxResult<QString> MoneyLedger::freeKey(
    Box& box, const MoneyActEntry& act, const std::function<QString()>& makeKey) const
{
    // An unreadable entry counts as another act's. An entry of the same act name does not block
    // the key: begin has found no open act of that name, so this is an ended one being tried
    // again.
    const auto heldByAnother = [&](const QString& key) {
        if (!box.contains(key))
            return false;
        const std::optional<MoneyActEntry> held = MoneyActEntry::fromStored(box.get(key));
        return !held || held->act != act.act;
    };
    const QString key = makeKey();
    if (!heldByAnother(key))
        return key;
    // Another act's key (two acts in one millisecond, a clock set back):
    // written over, the back office would take this act for that one. A
    // number past every one the ledger holds, when the maker makes one.
    for (const MoneyActEntry& other : all())
        transactionNumberUsed(other.key);
    // A maker with a fixed key returns the same text again, which is no way out of the clash, so
    // the key must differ as well as be free.
    const QString fresh = makeKey();
    if (fresh != key && !heldByAnother(fresh))
        return fresh;
    // A key the caller keeps may go on with the order's own act that the
    // back office did not take: still open (the checkout's retry by another
    // method under its first number) or refused.
    const std::optional<MoneyActEntry> held = MoneyActEntry::fromStored(box.get(key));
    // For example, order 12's cash payment was refused under key K and a card payment keeps K:
    // kind and order match and the state is Refused, so K is reused. Had the cash payment been
    // Taken, the card act would fail instead.
    if (held && held->kind == act.kind && held->orderId == act.orderId
        && (held->isOpen() || held->state == MoneyActState::Refused))
        return key;
    qWarning().noquote() << kLedgerTag
            + QStringLiteral("%1 is held by another act (%2); %3 not begun")
                  .arg(key, held ? held->act + QLatin1Char(' ') + MoneyActStates::name(held->state)
                                 : QStringLiteral("unreadable"),
                      act.act);
    return BoxResult<QString>::failure(kKeyHeld + QStringLiteral(": ") + key);
}

// An empty key, an unknown key, an unreadable entry and a box that does not open all give the same
// empty result.
std::optional<MoneyActEntry> MoneyLedger::find(const QString& key) const
{
    Box* box = ledgerBox(m_store);
    if (!box || key.isEmpty() || !box->contains(key))
        return std::nullopt;
    return MoneyActEntry::fromStored(box->get(key));
}

std::optional<MoneyActEntry> MoneyLedger::openAct(const QString& act) const
{
    for (const MoneyActEntry& entry : all()) {
        if (entry.isOpen() && entry.act == act)
            return entry;
    }
    return std::nullopt;
}

QList<MoneyActEntry> MoneyLedger::forOrder(qint64 orderId, const QString& kind) const
{
    QList<MoneyActEntry> out;
    for (const MoneyActEntry& entry : all()) {
        if (entry.orderId == orderId && entry.kind == kind)
            out.append(entry);
    }
    return out;
}

// Relies on forOrder keeping the ascending order of all, so the last element is the act begun most
// recently.
std::optional<MoneyActEntry> MoneyLedger::latest(qint64 orderId, const QString& kind) const
{
    const QList<MoneyActEntry> acts = forOrder(orderId, kind);
    if (acts.isEmpty())
        return std::nullopt;
    return acts.last();
}

// The message is replaced too, so leaving it out clears the earlier one.
BoxStatus MoneyLedger::setState(const QString& key, MoneyActState state, const QString& message)
{
    std::optional<MoneyActEntry> entry = find(key);
    if (!entry)
        return BoxStatus::failure(QStringLiteral("No act under ") + key);
    // An act queued and still unanswered stays queued: the sync engine holds it.
    if (state == MoneyActState::Waiting && entry->state == MoneyActState::Queued)
        state = MoneyActState::Queued;
    entry->state = state;
    entry->message = message;
    entry->changedAt = DatabaseService::isoLocal(Clock::instance().now());
    // The entry is written before the queue is cleaned: if the write fails, the queued copy
    // remains and the act keeps its old state. A copy that cannot be dropped is only logged, and
    // the call still succeeds.
    if (const BoxStatus st = put(*entry); !st)
        return st;
    if (!entry->isOpen())
        dropQueued(key);
    return BoxStatus::success();
}

// The update must carry the key as its "transaction_no"; otherwise neither the duplicate check nor
// the later removal finds the copy.
BoxStatus MoneyLedger::queue(const QString& key, const QCborMap& update)
{
    std::optional<MoneyActEntry> entry = find(key);
    if (!entry)
        return BoxStatus::failure(QStringLiteral("No act under ") + key);
    if (!m_store)
        return BoxStatus::failure(QStringLiteral("No local database"));
    // The copy is saved before the state changes, so a failed save does not leave an act marked
    // queued. If setState then fails, a second call finds the copy and only repeats the state
    // change.
    if (queuedCopies(key) == 0) {
        if (const BoxResult<QString> saved = m_store->savePendingPaymentRecord(update); !saved)
            return saved.status();
    }
    // Passes the present message along, since setState would clear it otherwise.
    return setState(key, MoneyActState::Queued, entry->message);
}

// An act that has already ended is refused, so a Taken one cannot be turned into Withdrawn here.
// setState also removes any queued copy.
BoxStatus MoneyLedger::withdraw(const QString& key)
{
    std::optional<MoneyActEntry> entry = find(key);
    if (!entry || !entry->isOpen())
        return BoxStatus::failure(QStringLiteral("No open act under ") + key);
    return setState(key, MoneyActState::Withdrawn);
}

BoxStatus MoneyLedger::settleReplay(const QString& key, MoneyActState state, const QString& message)
{
    if (find(key))
        return setState(key, state, message);
    // Reached when the ledger has no readable act under the key. A definite answer still takes the
    // update out of the queue; with Waiting, Queued or Unconfirmed it stays for another replay.
    if (state != MoneyActState::Waiting && state != MoneyActState::Queued && state != MoneyActState::Unconfirmed)
        dropQueued(key);
    return BoxStatus::success();
}

bool MoneyLedger::mayReplay(const QString& key) const
{
    const std::optional<MoneyActEntry> entry = find(key);
    return !entry || entry->isOpen();
}

int MoneyLedger::queuedCopies(const QString& key) const
{
    if (!m_store || key.isEmpty())
        return 0;
    const BoxResult<QVariantList> entries = m_store->getPendingPaymentUpdates();
    if (!entries)
        return 0;
    return int(std::count_if(entries->cbegin(), entries->cend(), [&](const QVariant& entry) {
        return entry.toMap().value(QStringLiteral("transaction_no")).toString() == key;
    }));
}

// Removes every copy under the key, not just the first, and goes on after a failed removal. The
// result counts the copies actually removed.
int MoneyLedger::dropQueued(const QString& key) const
{
    int dropped = 0;
    if (!m_store || key.isEmpty())
        return dropped;
    const BoxResult<QVariantList> entries = m_store->getPendingPaymentUpdates();
    if (!entries) {
        qWarning().noquote() << kLedgerTag + QStringLiteral("The payment queue could not be read: ") + entries.error;
        return dropped;
    }
    for (const QVariant& value : *entries) {
        const QVariantMap update = value.toMap();
        if (update.value(QStringLiteral("transaction_no")).toString() != key)
            continue;
        // Deletion goes by the queue entry's own "_key", which is separate from the transaction
        // number used for matching.
        const BoxStatus removed = m_store->deletePendingPaymentUpdate(update.value(QStringLiteral("_key")).toString());
        if (removed)
            ++dropped;
        else
            qWarning().noquote() << kLedgerTag
                    + QStringLiteral("The queued copy of %1 could not be dropped: %2").arg(key, removed.error);
    }
    return dropped;
}
