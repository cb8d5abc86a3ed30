#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "BoxStore.h"

#include <optional>

// What the back office must still be told about a paid order's payment:
// exactly the transaction the sync engine records for it. It is stored on
// the order before the order is posted and dropped once the back office
// confirmed it or it went into the payment-status queue, so a crash in
// between can never lose it.
struct PendingPayment {
    QString localOrderNumber;
    QString transactionNo; // stable across restarts: a resend is recognisable
    QString amount;
    QString paymentMethod;
    std::optional<qint64> serverOrderId; // once the back office made the order

    QVariantMap toMap() const;
    // Nothing when the value is absent or not a readable record.
    static std::optional<PendingPayment> fromMap(const QVariant& value);
    bool operator==(const PendingPayment&) const = default;
};

// One order saved on the terminal, stored in the box "offline_orders" under
// its local order number until the sync engine has pushed it.
struct OfflineOrder {
    // Sync states.
    static inline const QString Pending = QStringLiteral("pending");
    static inline const QString Syncing = QStringLiteral("syncing");
    static inline const QString Synced = QStringLiteral("synced");
    static inline const QString Failed = QStringLiteral("failed");

    std::optional<qint64> id;
    QString localOrderNumber;
    QString orderPayload; // JSON text of the payload for the back office
    QString orderType; // service key, e.g. "dine_in"
    double totalAmount = 0;
    QString syncStatus = Pending;
    int syncAttempts = 0;
    QDateTime lastSyncAttemptAt; // invalid = unset (likewise for every optional time)
    std::optional<QString> syncError;
    // HTTP status of the failure in syncError, when the back office answered
    // one; written and cleared together with syncError.
    std::optional<int> syncErrorStatus;
    std::optional<qint64> serverOrderId;
    std::optional<QString> serverOrderSerialNo;
    QDateTime createdAt;
    QDateTime syncedAt;
    std::optional<QString> kotNumbers; // JSON text of the list of KOT numbers
    std::optional<QString> itemKotMapping; // JSON text of item id -> KOT number
    bool kotFired = false;
    QDateTime kotFiredAt;
    std::optional<QString> tokenNumber;
    std::optional<QString> discountType;
    std::optional<double> discountValue;
    bool isBulkOrder = false;
    std::optional<QString> fulfillmentMode;
    // The tenant the order was made under; the sync engine pushes it only
    // under that tenant. Absent on records written before it was kept.
    std::optional<qint64> tenantId;
    std::optional<PendingPayment> pendingPayment;

    bool isSyncing() const { return syncStatus == Syncing; }
    bool isFailed() const { return syncStatus == Failed; }
    bool isSynced() const { return syncStatus == Synced; }

    // The stored map: every key written (optional ones as null), "id", the
    // error status, the tenant and the pending payment only when set. Times as local ISO-8601 text.
    QVariantMap toDatabase() const;
    // Fails when "local_order_number", "order_payload", "order_type",
    // "total_amount" or "created_at" is missing or of the wrong kind.
    static BoxResult<OfflineOrder> fromDatabase(const QVariantMap& map);

    // Fields to replace in copyWith(); a field left empty keeps its value, so
    // copyWith never clears a field.
    struct Changes {
        std::optional<QString> orderPayload;
        std::optional<QString> syncStatus;
        std::optional<int> syncAttempts;
        std::optional<QDateTime> lastSyncAttemptAt;
        std::optional<QString> syncError;
        std::optional<int> syncErrorStatus;
        std::optional<qint64> serverOrderId;
        std::optional<QString> serverOrderSerialNo;
        std::optional<QDateTime> syncedAt;
        std::optional<QString> kotNumbers;
        std::optional<QString> itemKotMapping;
        std::optional<bool> kotFired;
        std::optional<QDateTime> kotFiredAt;
        std::optional<QString> tokenNumber;
    };
    OfflineOrder copyWith(const Changes& changes) const;

    // Stored keys.
    static inline const QString KeyLocalOrderNumber = QStringLiteral("local_order_number");
    static inline const QString KeyOrderPayload = QStringLiteral("order_payload");
    static inline const QString KeySyncStatus = QStringLiteral("sync_status");
    static inline const QString KeySyncAttempts = QStringLiteral("sync_attempts");
    static inline const QString KeyLastSyncAttemptAt = QStringLiteral("last_sync_attempt_at");
    static inline const QString KeySyncError = QStringLiteral("sync_error");
    static inline const QString KeySyncErrorStatus = QStringLiteral("sync_error_status");
    static inline const QString KeyServerOrderId = QStringLiteral("server_order_id");
    static inline const QString KeyServerOrderSerialNo = QStringLiteral("server_order_serial_no");
    static inline const QString KeySyncedAt = QStringLiteral("synced_at");
    static inline const QString KeyKotNumbers = QStringLiteral("kot_numbers");
    static inline const QString KeyItemKotMapping = QStringLiteral("item_kot_mapping");
    static inline const QString KeyKotFired = QStringLiteral("kot_fired");
    static inline const QString KeyKotFiredAt = QStringLiteral("kot_fired_at");
    static inline const QString KeyTokenNumber = QStringLiteral("token_number");
    static inline const QString KeyTenantId = QStringLiteral("_tenant_id"); // as on queued updates
    static inline const QString KeyPendingPayment = QStringLiteral("pending_payment");
};
