#pragma once

#include "BoxStore.h"
#include "OfflineOrder.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

class DatabaseService;

// Optional values of updateOfflineOrder; those left empty keep what is
// stored, so an update never clears a field. The one exception is the error
// status: it belongs to the error text and is replaced (or cleared) whenever
// syncError is given.
struct OfflineOrderUpdate {
    std::optional<int> syncAttempts;
    std::optional<QDateTime> lastSyncAttemptAt;
    std::optional<QString> syncError;
    std::optional<int> syncErrorStatus; // HTTP status behind syncError, when any
    // Also given to the order's pending payment, in the same write.
    std::optional<qint64> serverOrderId;
    std::optional<QString> serverOrderSerialNo;
    std::optional<QDateTime> syncedAt;
};

// The local database's operations on offline orders (box "offline_orders")
// and on the per-item KOT statuses (box "kot_item_status"). Used by
// LocalOrderService, the sync engine and the lifecycle service.
//
// Every operation reads and writes the stored map in one synchronous step:
// nothing else can run between the read and the write, so two updates of
// one record never lose each other's fields, and an update only writes the
// fields it changes. Failures come back with the box store's error text.
class OfflineOrderStore {
public:
    static inline const QString OrdersBox = QStringLiteral("offline_orders");
    static inline const QString KotItemStatusBox = QStringLiteral("kot_item_status");
    // A "syncing" record whose last attempt is further than this from now
    // (past, or future after the clock was set back) is stuck.
    static constexpr qint64 StuckSyncingSeconds = 300;
    // Logs a stored order a scan skips: its key and why it does not read.
    static void skipUnreadable(const BoxKey& key, const QString& why);
    // Records with at least this many attempts get a fresh start.
    static constexpr int ExhaustedAttempts = 10;
    static inline const QString StuckError = QStringLiteral("Reset: stuck in syncing state");

    explicit OfflineOrderStore(DatabaseService* database);

    // Writes the whole record under its local order number (replacing any
    // record there); stamps the current tenant when the record has none.
    BoxStatus saveOfflineOrder(const OfflineOrder& order);
    // The same with writes to other boxes of the orders' file, all in one
    // transaction.
    BoxStatus saveOfflineOrder(const OfflineOrder& order, const QList<BoxWrite>& with);
    // Nothing when absent; fails when the stored map is unreadable.
    BoxResult<std::optional<OfflineOrder>> getOfflineOrderByLocalNumber(
        const QString& localOrderNumber);
    // Every readable record, newest createdAt first. An unreadable record is
    // skipped with a console line, never blocking the rest.
    BoxResult<QList<OfflineOrder>> getAllOfflineOrders();
    // The box as stored, for readers that keep their own view of it and
    // read again only what changed (Box::version(), the values' sharing).
    BoxResult<const Box*> storedBox() const;
    // The keys the stores of this process wrote one record at a time since
    // the box was at `version`, oldest first; none when another write came
    // between or more were written than are kept: the reader walks the box.
    static std::optional<QList<BoxKey>> keysWrittenSince(const Box& box, quint64 version);
    // Stored status "pending" or "failed", oldest createdAt first (unreadable
    // records skipped as above).
    BoxResult<QList<OfflineOrder>> getPendingOrders();
    // "pending" + "failed" + "syncing" whose last attempt is more than 300 s
    // ago or ahead, missing or unreadable. Works on the raw maps.
    BoxResult<int> getPendingOrdersCount();
    // Sets "sync_status" and each given value; does nothing for a missing record.
    BoxStatus updateOfflineOrder(const QString& localOrderNumber, const QString& status,
        const OfflineOrderUpdate& update = {});
    // "synced" orders still carrying a pending payment, oldest createdAt
    // first (unreadable records skipped as above).
    BoxResult<QList<OfflineOrder>> getOrdersWithPendingPayment();
    // Drops the pending payment of the order; nothing for a missing record.
    BoxStatus clearPendingPayment(const QString& localOrderNumber);
    // Stuck "syncing" records -> "failed" with StuckError; gives the count.
    BoxResult<int> resetStuckSyncingOrders();
    // Every "syncing" record, whatever its age -> "failed" with StuckError;
    // at start-up no push of this process is running, so any such record
    // was left by one that died. Gives the count.
    BoxResult<int> resetAllSyncingOrders();
    // Not "synced" and 10 or more attempts -> "pending", 0 attempts, no
    // error; gives the count.
    BoxResult<int> resetExhaustedOrderAttempts();
    // The sequence-mode record of the device and day ("yyMMdd") with the
    // highest sequence number.
    BoxResult<std::optional<OfflineOrder>> getLastLocalOrderForDeviceAndDate(
        const QString& deviceId, const QString& date);

    // Changes fields of the stored map in one step; false when the record
    // is missing (nothing written).
    BoxResult<bool> patchOfflineOrder(
        const QString& localOrderNumber, const std::function<void(QVariantMap&)>& change);

    // Marks the item sent to the kitchen: 1 under "<orderKey>_<itemId>". The
    // order key is the server order id as text, else the local order number.
    BoxStatus saveKotItemStatus(const QString& orderKey, qint64 itemId);
    // Item id -> status of exactly that order key (key "12" never sees "123_…").
    BoxResult<QMap<qint64, int>> getKotItemStatuses(const QString& orderKey);

private:
    BoxResult<Box*> ordersBox() const;
    BoxResult<QList<OfflineOrder>> readAll(const std::function<bool(const QVariantMap&)>& keep);
    BoxResult<QList<OfflineOrder>> readOldestFirst(
        const std::function<bool(const QVariantMap&)>& keep);
    // Writes back, in one transaction, every stored map that change() alters
    // (returns true for); gives their keys.
    BoxResult<QList<BoxKey>> rewriteEach(const std::function<bool(QVariantMap&)>& change);
    static bool isStuckSyncing(const QVariantMap& map);
    BoxResult<int> resetSyncing(bool onlyStuck);
    // Keeps the day's highest record current across this store's own write
    // of one record (a save or a patch).
    void noteWritten(const Box& box, quint64 versionBefore, const QString& localOrderNumber);
    static void keepWrite(const Box& box, quint64 versionBefore, const QString& localOrderNumber);

    QPointer<DatabaseService> m_database;
    // The day's highest record as last found, good while the box is at the
    // version it was found at: a sale does not walk the day's keys again.
    struct LastOfDay {
        const Box* box = nullptr;
        quint64 version = 0;
        QString prefix;
        std::optional<OfflineOrder> best;
    };
    LastOfDay m_lastOfDay;
};
