#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// A stored map that cannot be read as a print record (a required key is
// missing, or a time is not ISO-8601).
class PrintRecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One bill or KOT print (or failed print), kept in "print_records" under its
// local id until it is uploaded to the back office.
struct PrintRecord {
    static inline const QString Pending = QStringLiteral("pending");
    static inline const QString Syncing = QStringLiteral("syncing");
    static inline const QString Synced = QStringLiteral("synced");
    static inline const QString Failed = QStringLiteral("failed");

    std::optional<qint64> id;
    QString localId;
    QString orderNumber;
    std::optional<qint64> serverOrderId;
    QString printType; // "receipt" or "kot"
    std::optional<QString> kotNumber;
    QDateTime printedAt;
    std::optional<QString> printedBy;
    std::optional<qint64> printedByUserId;
    std::optional<QString> printerName;
    std::optional<QString> printerPurpose;
    bool isReprint = false;
    int printAttemptNumber = 1;
    QString printStatus; // "success" or "failed"
    std::optional<QString> printError;
    QString deviceId;
    qint64 branchId = 0;
    QString syncStatus = Pending;
    int syncAttempts = 0;
    QDateTime lastSyncAttemptAt; // invalid = unset (likewise below)
    std::optional<QString> syncError;
    std::optional<qint64> serverPrintRecordId;
    QDateTime syncedAt;
    QDateTime createdAt;
    std::optional<QVariantMap> metadata;
    // The tenant the print was made under; kept when the store stamped it.
    std::optional<qint64> tenantId;

    bool isSynced() const { return syncStatus == Synced; }
    bool isSyncing() const { return syncStatus == Syncing; }
    bool isSuccess() const { return printStatus == QLatin1String("success"); }
    bool isReceipt() const { return printType == QLatin1String("receipt"); }
    bool isKot() const { return printType == QLatin1String("kot"); }

    // The stored map ("is_reprint" as 1/0, "metadata" as JSON text, times as
    // local ISO-8601 text).
    QVariantMap toDatabase() const;
    // Throws PrintRecordFormatError when "order_number", "print_type",
    // "printed_at", "print_status", "device_id", "branch_id" or "created_at"
    // is missing, or a time cannot be read.
    static PrintRecord fromDatabase(const QVariantMap& map);

    // The server form: exactly the 17 keys of serverKeys(), in that order.
    QList<QPair<QString, QJsonValue>> toJsonEntries() const;
    QJsonObject toJson() const;
    static const QStringList& serverKeys();
};
