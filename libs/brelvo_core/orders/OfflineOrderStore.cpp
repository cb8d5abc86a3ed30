#include "OfflineOrderStore.h"

#include "DatabaseService.h"
#include "OrderClock.h"
#include "StoredTime.h"
#include "VariantRead.h"

#include <QDebug>

#include <algorithm>

namespace {
using VariantRead::Null;

std::optional<QVariantMap> storedMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash)
        return value.toMap();
    return std::nullopt;
}

// One record written by itself: the box went from `before` to `after`.
struct OneRecordWrite {
    const Box* box = nullptr;
    quint64 before = 0;
    quint64 after = 0;
    BoxKey key;
};
// The latest such writes of every store of the process (the GUI thread's,
// as the box's writes are); a reader further behind walks the box.
constexpr qsizetype kKeptWrites = 64;
QList<OneRecordWrite>& keptWrites()
{
    static QList<OneRecordWrite> writes;
    return writes;
}

// The text keys of the box that start with prefix, in key order.
template <typename Fn> void forEachWithPrefix(const Box& box, const QString& prefix, Fn fn)
{
    const auto& entries = box.entries();
    for (auto it = entries.lower_bound(BoxKey(prefix)); it != entries.end(); ++it) {
        if (!it->first.isText() || !it->first.text().startsWith(prefix))
            break;
        fn(it->first, it->second);
    }
}

}

void OfflineOrderStore::skipUnreadable(const BoxKey& key, const QString& why)
{
    qWarning().noquote() << QStringLiteral(
        "DatabaseService: Skipping unreadable offline order %1 (%2)")
                                .arg(key.toString(), why);
}

OfflineOrderStore::OfflineOrderStore(DatabaseService* database)
    : m_database(database)
{
}

BoxResult<Box*> OfflineOrderStore::ordersBox() const
{
    if (!m_database)
        return BoxResult<Box*>::failure(QStringLiteral("The local database is not available"));
    return m_database->box(OrdersBox);
}

BoxResult<const Box*> OfflineOrderStore::storedBox() const
{
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return BoxResult<const Box*>::failure(box.error);
    return BoxResult<const Box*>(*box);
}

std::optional<QList<BoxKey>> OfflineOrderStore::keysWrittenSince(const Box& box, quint64 version)
{
    QList<BoxKey> keys;
    quint64 at = version;
    for (const OneRecordWrite& write : keptWrites()) {
        if (write.box != &box || (keys.isEmpty() && write.before != at))
            continue;
        if (write.before != at)
            return std::nullopt;
        keys.append(write.key);
        at = write.after;
    }
    if (at != box.version())
        return std::nullopt;
    return keys;
}

void OfflineOrderStore::keepWrite(const Box& box, quint64 versionBefore, const QString& localOrderNumber)
{
    QList<OneRecordWrite>& writes = keptWrites();
    if (writes.size() >= kKeptWrites)
        writes.removeFirst();
    writes.append({ &box, versionBefore, box.version(), BoxKey(localOrderNumber) });
}

BoxStatus OfflineOrderStore::saveOfflineOrder(const OfflineOrder& order)
{
    return saveOfflineOrder(order, {});
}

BoxStatus OfflineOrderStore::saveOfflineOrder(
    const OfflineOrder& order, const QList<BoxWrite>& with)
{
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return box.status();
    QVariantMap stored = order.toDatabase();
    if (!stored.contains(OfflineOrder::KeyTenantId))
        stored.insert(OfflineOrder::KeyTenantId, DatabaseService::currentTenantId());
    const quint64 versionBefore = (*box)->version();
    BoxStatus written;
    if (with.isEmpty()) {
        written = (*box)->put(order.localOrderNumber, stored);
    } else {
        QList<BoxWrite> writes { BoxWrite { *box, {}, { { order.localOrderNumber, stored } } } };
        writes += with;
        written = BoxStore::instance().writeTogether(writes);
    }
    if (!written)
        return written;
    noteWritten(**box, versionBefore, order.localOrderNumber);
    // Only this record of the box changed, unless a write beside it is to
    // the box too.
    if (std::none_of(with.begin(), with.end(), [&](const BoxWrite& w) { return w.box == *box; }))
        keepWrite(**box, versionBefore, order.localOrderNumber);
    return written;
}

BoxResult<std::optional<OfflineOrder>> OfflineOrderStore::getOfflineOrderByLocalNumber(
    const QString& localOrderNumber)
{
    using Result = BoxResult<std::optional<OfflineOrder>>;
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return Result::failure(box.error);
    const QVariant value = (*box)->get(localOrderNumber);
    if (!VariantRead::present(value))
        return Result(std::nullopt);
    const auto map = storedMap(value);
    if (!map)
        return Result::failure(
            QStringLiteral("type error: offline order %1 is not a map").arg(localOrderNumber));
    const BoxResult<OfflineOrder> order = OfflineOrder::fromDatabase(*map);
    if (!order)
        return Result::failure(order.error);
    return Result(std::optional<OfflineOrder>(*order));
}

BoxResult<QList<OfflineOrder>> OfflineOrderStore::readAll(
    const std::function<bool(const QVariantMap&)>& keep)
{
    using Result = BoxResult<QList<OfflineOrder>>;
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return Result::failure(box.error);
    QList<OfflineOrder> orders;
    for (const auto& [key, value] : (*box)->entries()) {
        const auto map = storedMap(value);
        if (!map) {
            skipUnreadable(key, QStringLiteral("not a map"));
            continue;
        }
        if (!keep(*map))
            continue;
        const BoxResult<OfflineOrder> order = OfflineOrder::fromDatabase(*map);
        if (!order) {
            skipUnreadable(key, order.error);
            continue;
        }
        orders.append(*order);
    }
    return orders;
}

BoxResult<QList<OfflineOrder>> OfflineOrderStore::getAllOfflineOrders()
{
    BoxResult<QList<OfflineOrder>> all = readAll([](const QVariantMap&) { return true; });
    std::stable_sort(all->begin(), all->end(),
        [](const OfflineOrder& a, const OfflineOrder& b) { return a.createdAt > b.createdAt; });
    return all;
}

BoxResult<QList<OfflineOrder>> OfflineOrderStore::readOldestFirst(
    const std::function<bool(const QVariantMap&)>& keep)
{
    BoxResult<QList<OfflineOrder>> orders = readAll(keep);
    std::stable_sort(orders->begin(), orders->end(),
        [](const OfflineOrder& a, const OfflineOrder& b) { return a.createdAt < b.createdAt; });
    return orders;
}

BoxResult<QList<OfflineOrder>> OfflineOrderStore::getPendingOrders()
{
    return readOldestFirst([](const QVariantMap& map) {
        const QString status = map.value(OfflineOrder::KeySyncStatus).toString();
        return status == OfflineOrder::Pending || status == OfflineOrder::Failed;
    });
}

BoxResult<QList<OfflineOrder>> OfflineOrderStore::getOrdersWithPendingPayment()
{
    return readOldestFirst([](const QVariantMap& map) {
        return map.value(OfflineOrder::KeySyncStatus).toString() == OfflineOrder::Synced
            && VariantRead::present(map.value(OfflineOrder::KeyPendingPayment));
    });
}

BoxStatus OfflineOrderStore::clearPendingPayment(const QString& localOrderNumber)
{
    return patchOfflineOrder(localOrderNumber, [](QVariantMap& map) {
        map.remove(OfflineOrder::KeyPendingPayment);
    }).status();
}

bool OfflineOrderStore::isStuckSyncing(const QVariantMap& map)
{
    return map.value(OfflineOrder::KeySyncStatus).toString() == OfflineOrder::Syncing
        && StoredTime::isStuckAttempt(map.value(OfflineOrder::KeyLastSyncAttemptAt),
            OrderClock::now(), StuckSyncingSeconds * 1000);
}

BoxResult<int> OfflineOrderStore::getPendingOrdersCount()
{
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return BoxResult<int>::failure(box.error);
    int count = 0;
    for (const auto& [key, value] : (*box)->entries()) {
        const auto map = storedMap(value);
        if (!map)
            continue;
        const QString status = map->value(OfflineOrder::KeySyncStatus).toString();
        if (status == OfflineOrder::Pending || status == OfflineOrder::Failed
            || isStuckSyncing(*map))
            ++count;
    }
    return count;
}

BoxResult<bool> OfflineOrderStore::patchOfflineOrder(
    const QString& localOrderNumber, const std::function<void(QVariantMap&)>& change)
{
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return BoxResult<bool>::failure(box.error);
    auto map = storedMap((*box)->get(localOrderNumber));
    if (!map)
        return false;
    change(*map);
    const quint64 versionBefore = (*box)->version();
    if (const BoxStatus written = (*box)->put(localOrderNumber, *map); !written)
        return BoxResult<bool>::failure(written);
    noteWritten(**box, versionBefore, localOrderNumber);
    keepWrite(**box, versionBefore, localOrderNumber);
    return true;
}

BoxStatus OfflineOrderStore::updateOfflineOrder(
    const QString& localOrderNumber, const QString& status, const OfflineOrderUpdate& update)
{
    return patchOfflineOrder(localOrderNumber, [&](QVariantMap& map) {
        map.insert(OfflineOrder::KeySyncStatus, status);
        if (update.syncAttempts)
            map.insert(OfflineOrder::KeySyncAttempts, *update.syncAttempts);
        if (update.lastSyncAttemptAt)
            map.insert(
                OfflineOrder::KeyLastSyncAttemptAt, OrderClock::iso(*update.lastSyncAttemptAt));
        if (update.syncError) {
            map.insert(OfflineOrder::KeySyncError, *update.syncError);
            map.insert(OfflineOrder::KeySyncErrorStatus,
                update.syncErrorStatus ? QVariant(*update.syncErrorStatus) : Null);
        }
        if (update.serverOrderId) {
            map.insert(OfflineOrder::KeyServerOrderId, *update.serverOrderId);
            if (auto payment
                = PendingPayment::fromMap(map.value(OfflineOrder::KeyPendingPayment))) {
                payment->serverOrderId = update.serverOrderId;
                map.insert(OfflineOrder::KeyPendingPayment, payment->toMap());
            }
        }
        if (update.serverOrderSerialNo)
            map.insert(OfflineOrder::KeyServerOrderSerialNo, *update.serverOrderSerialNo);
        if (update.syncedAt)
            map.insert(OfflineOrder::KeySyncedAt, OrderClock::iso(*update.syncedAt));
    }).status();
}

BoxResult<QList<BoxKey>> OfflineOrderStore::rewriteEach(
    const std::function<bool(QVariantMap&)>& change)
{
    using Result = BoxResult<QList<BoxKey>>;
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return Result::failure(box.error);
    Box::EntryList changed;
    QList<BoxKey> keys;
    for (const auto& [key, value] : (*box)->entries()) {
        auto map = storedMap(value);
        if (!map || !change(*map))
            continue;
        changed.append({ key, *map });
        keys.append(key);
    }
    if (!changed.isEmpty()) {
        if (const BoxStatus written = (*box)->putAll(changed); !written)
            return Result::failure(written);
    }
    return keys;
}

BoxResult<int> OfflineOrderStore::resetStuckSyncingOrders()
{
    return resetSyncing(true);
}

BoxResult<int> OfflineOrderStore::resetAllSyncingOrders()
{
    return resetSyncing(false);
}

BoxResult<int> OfflineOrderStore::resetSyncing(bool onlyStuck)
{
    const BoxResult<QList<BoxKey>> reset = rewriteEach([onlyStuck](QVariantMap& map) {
        if (onlyStuck ? !isStuckSyncing(map)
                      : map.value(OfflineOrder::KeySyncStatus).toString() != OfflineOrder::Syncing)
            return false;
        map.insert(OfflineOrder::KeySyncStatus, OfflineOrder::Failed);
        map.insert(OfflineOrder::KeySyncError, StuckError);
        map.insert(OfflineOrder::KeySyncErrorStatus, Null);
        return true;
    });
    if (!reset)
        return BoxResult<int>::failure(reset.error);
    for (const BoxKey& key : *reset)
        qInfo().noquote()
            << QStringLiteral("DatabaseService: Reset stuck order %1 → failed").arg(key.toString());
    return int(reset->size());
}

BoxResult<int> OfflineOrderStore::resetExhaustedOrderAttempts()
{
    const BoxResult<QList<BoxKey>> reset = rewriteEach([](QVariantMap& map) {
        if (map.value(OfflineOrder::KeySyncStatus).toString() == OfflineOrder::Synced
            || VariantRead::integer(map.value(OfflineOrder::KeySyncAttempts)).value_or(0)
                < ExhaustedAttempts)
            return false;
        map.insert(OfflineOrder::KeySyncAttempts, 0);
        map.insert(OfflineOrder::KeySyncStatus, OfflineOrder::Pending);
        map.insert(OfflineOrder::KeySyncError, Null);
        map.insert(OfflineOrder::KeySyncErrorStatus, Null);
        return true;
    });
    if (!reset)
        return BoxResult<int>::failure(reset.error);
    if (!reset->isEmpty())
        qInfo().noquote() << QStringLiteral(
            "DatabaseService: Reset %1 exhausted offline order(s) for fresh retry")
                                 .arg(reset->size());
    return int(reset->size());
}

namespace {
// A record's sequence as the day's scan ranks it: not a number ranks 0.
qint64 sequenceOf(const BoxKey& key, const QString& prefix)
{
    bool isNumber = false;
    const qint64 sequence = QStringView(key.text()).mid(prefix.size()).toLongLong(&isNumber);
    return isNumber ? sequence : 0;
}

// The record under the key when it reads; a scan tells what it skips.
std::optional<OfflineOrder> readableOrder(const Box& box, const BoxKey& key, bool scanning)
{
    const auto map = storedMap(box.get(key));
    if (!map)
        return std::nullopt;
    BoxResult<OfflineOrder> order = OfflineOrder::fromDatabase(*map);
    if (!order) {
        if (scanning)
            OfflineOrderStore::skipUnreadable(key, order.error);
        return std::nullopt;
    }
    return std::move(*order);
}
}

BoxResult<std::optional<OfflineOrder>> OfflineOrderStore::getLastLocalOrderForDeviceAndDate(
    const QString& deviceId, const QString& date)
{
    using Result = BoxResult<std::optional<OfflineOrder>>;
    const BoxResult<Box*> box = ordersBox();
    if (!box)
        return Result::failure(box.error);
    const QString prefix = QStringLiteral("POS-%1-%2-").arg(deviceId, date);
    if (m_lastOfDay.box == *box && m_lastOfDay.version == (*box)->version()
        && m_lastOfDay.prefix == prefix)
        return Result(m_lastOfDay.best);
    std::optional<OfflineOrder> best;
    // Records are stored under their local order number: the sequences
    // are read from the keys, and only the highest readable record is
    // decoded (a save no longer decodes the whole day).
    QList<std::pair<qint64, BoxKey>> candidates;
    forEachWithPrefix(**box, prefix, [&](const BoxKey& key, const QVariant&) {
        candidates.append({ sequenceOf(key, prefix), key });
    });
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [sequence, key] : std::as_const(candidates)) {
        best = readableOrder(**box, key, true);
        if (best)
            break;
    }
    m_lastOfDay = { *box, (*box)->version(), prefix, best };
    return Result(best);
}

void OfflineOrderStore::noteWritten(
    const Box& box, quint64 versionBefore, const QString& localOrderNumber)
{
    LastOfDay& last = m_lastOfDay;
    const bool wasCurrent = last.box == &box && last.version == versionBefore;
    last.box = nullptr;
    if (!wasCurrent || !localOrderNumber.startsWith(last.prefix))
        return;
    const BoxKey key(localOrderNumber);
    const qint64 sequence = sequenceOf(key, last.prefix);
    if (last.best) {
        const BoxKey bestKey(last.best->localOrderNumber);
        const qint64 bestSequence = sequenceOf(bestKey, last.prefix);
        // Below the best: the best stands. A tie with another key is left
        // to the next scan, which ranks ties by key.
        if (sequence < bestSequence && !(key == bestKey)) {
            last.box = &box;
            last.version = box.version();
            return;
        }
        if (sequence == bestSequence && !(key == bestKey))
            return;
    }
    // Above the best (or the best rewritten): the record just written, when
    // it reads back; otherwise the next scan finds the one below.
    std::optional<OfflineOrder> saved = readableOrder(box, key, false);
    if (!saved)
        return;
    last.best = std::move(saved);
    last.box = &box;
    last.version = box.version();
}

BoxStatus OfflineOrderStore::saveKotItemStatus(const QString& orderKey, qint64 itemId)
{
    if (!m_database)
        return BoxStatus::failure(QStringLiteral("The local database is not available"));
    const BoxResult<Box*> box = m_database->box(KotItemStatusBox);
    if (!box)
        return box.status();
    return (*box)->put(QStringLiteral("%1_%2").arg(orderKey).arg(itemId), 1);
}

BoxResult<QMap<qint64, int>> OfflineOrderStore::getKotItemStatuses(const QString& orderKey)
{
    using Result = BoxResult<QMap<qint64, int>>;
    if (!m_database)
        return Result::failure(QStringLiteral("The local database is not available"));
    const BoxResult<Box*> box = m_database->box(KotItemStatusBox);
    if (!box)
        return Result::failure(box.error);
    const QString prefix = orderKey + QLatin1Char('_');
    QMap<qint64, int> statuses;
    forEachWithPrefix(**box, prefix, [&](const BoxKey& key, const QVariant& value) {
        bool isNumber = false;
        const qint64 itemId = key.text().mid(prefix.size()).toLongLong(&isNumber);
        if (!isNumber)
            return;
        statuses.insert(itemId, int(VariantRead::integer(value).value_or(0)));
    });
    return statuses;
}
