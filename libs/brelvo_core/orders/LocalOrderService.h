#pragma once

#include "OfflineOrder.h"
#include "OfflineOrderStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <optional>

class DatabaseService;

// Numbers and stores orders made on this terminal ("pending" until the sync
// engine pushes them), and later adds the token number, payload changes and
// KOT data to them.
//
// Local order numbers:
//   sequence mode  "POS-<device>-<yyMMdd>-<n, 2+ digits>", restarting at 01 each day;
//   random mode    "POS-<device>-<yyyyMMdd>-<3 (4 after 30 tries) of
//   ABCDEFGHJKMNPQRSTUVWXYZ23456789>",
//                  falling back to the epoch milliseconds in base 36 after 40 taken tries.
// A number already stored is never reused.
//
// All operations are synchronous on the GUI thread and never throw; failures
// carry the box store's error text. Record updates change only their own
// fields of the freshest stored map, so a token, payload or KOT update can
// never revert the sync state or drop the server id the sync engine wrote.
class LocalOrderService : public QObject {
    Q_OBJECT
public:
    LocalOrderService(
        DatabaseService* database, const QString& deviceId, QObject* parent = nullptr);

    // Class-level numbering mode: "random" for the text "random", else "sequence".
    static void configureNumberMode(const QString& mode);
    static QString numberMode();
    // Back to sequence mode with no remembered sequences (tests, demo reset).
    static void resetNumbering();

    static inline const QString RandomAlphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");

    QString deviceId() const { return m_deviceId; }
    // A device id learnt after start-up (a demo session) numbers the next orders.
    void setDeviceId(const QString& deviceId) { m_deviceId = deviceId; }
    // The offline order box operations (also used directly by the sync engine).
    OfflineOrderStore& store() { return m_store; }

    // ---- saving and numbering ----
    // Numbers and stores a new "pending" order (0 attempts, KOT not fired,
    // created now, stamped with the current tenant). A dine-in order whose
    // payload has an integer "dining_table_id" >= 1 also marks that cached
    // table occupied; that step never fails the save.
    // What a new order's save writes with it, in the same transaction, so
    // a sale costs one wait for the disk.
    struct SaveExtras {
        // The payload stored once the number is known (the order's stamp).
        std::function<QString(const QString& localOrderNumber, const QString& payloadJson)> stamp;
        // Branch and terminal of the token drawn for the order.
        std::optional<std::pair<qint64, int>> token;
        // Changes of the numbered order, and writes to other boxes of its
        // file (made inside the save's transaction, or handed back).
        std::function<BoxResult<QList<BoxWrite>>(OfflineOrder& order)> more;
    };
    BoxResult<OfflineOrder> saveOfflineOrder(const QString& payloadJson, const QString& orderType,
        double total, const std::optional<QString>& discountType = std::nullopt,
        std::optional<double> discountValue = std::nullopt, const SaveExtras& extras = {});
    // A local order number not yet used in the box.
    BoxResult<QString> generateLocalOrderNumber();
    BoxResult<bool> numberTaken(const QString& localOrderNumber);
    // Highest stored sequence for "POS-<device>-<yyMMdd>"; 0 when none.
    BoxResult<int> highestSavedSequence(const QString& prefix);

    // ---- lookups ----
    BoxResult<std::optional<OfflineOrder>> getOfflineOrder(const QString& localOrderNumber);
    // The newest record whose serverOrderId is the id.
    BoxResult<std::optional<OfflineOrder>> getOfflineOrderByServerId(qint64 serverOrderId);
    // Newest first.
    BoxResult<QList<OfflineOrder>> getAllOfflineOrders() { return m_store.getAllOfflineOrders(); }
    BoxResult<std::optional<QString>> getTokenNumber(const QString& localOrderNumber);

    // ---- record updates (a missing record is reported on the console) ----
    BoxStatus updateOrderPayload(const QString& localOrderNumber, const QString& payloadJson);
    BoxStatus saveTokenNumber(const QString& localOrderNumber, const QString& token);
    // KOT numbers (JSON list text) and item id -> KOT number (JSON map text);
    // sets kotFired and kotFiredAt.
    BoxStatus updateOfflineOrderWithKots(const QString& localOrderNumber,
        const QString& kotNumbersJson, const QString& itemKotMappingJson);

    // ---- sync engine side (see OfflineOrderStore) ----
    BoxResult<QList<OfflineOrder>> getPendingOrders() { return m_store.getPendingOrders(); }
    BoxResult<int> getPendingOrdersCount() { return m_store.getPendingOrdersCount(); }
    BoxStatus updateOfflineOrder(const QString& localOrderNumber, const QString& status,
        const OfflineOrderUpdate& update = {})
    {
        return m_store.updateOfflineOrder(localOrderNumber, status, update);
    }
    BoxResult<int> resetStuckSyncingOrders() { return m_store.resetStuckSyncingOrders(); }
    BoxResult<int> resetExhaustedOrderAttempts() { return m_store.resetExhaustedOrderAttempts(); }

    // ---- per-item KOT statuses ----
    BoxStatus saveKotItemStatus(const QString& orderKey, qint64 itemId)
    {
        return m_store.saveKotItemStatus(orderKey, itemId);
    }
    BoxResult<QMap<qint64, int>> getKotItemStatuses(const QString& orderKey)
    {
        return m_store.getKotItemStatuses(orderKey);
    }

private:
    BoxResult<QString> nextSequenceNumber();
    BoxResult<QString> nextRandomNumber();
    void markDiningTableOccupied(const OfflineOrder& order);

    QPointer<DatabaseService> m_database;
    QString m_deviceId;
    OfflineOrderStore m_store;
};
