#pragma once

#include "BoxStore.h"
#include "PrintRecord.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class DatabaseService;
class SyncService;

// What the printing code knows about one print job.
struct PrintRecordRequest {
    qint64 branchId = 0;
    QString deviceId;
    bool isReprint = false;
    QString orderNumber;
    QString printStatus; // "success" or "failed"
    QString printType; // "receipt" or "kot"
    std::optional<QString> printedBy;
    std::optional<QString> printerName;
    std::optional<QString> printerPurpose;
    std::optional<QString> kotNumber;
    std::optional<QVariantMap> metadata;
    std::optional<QString> printError;
    std::optional<qint64> printedByUserId;
    std::optional<qint64> serverOrderId;
};

// Records every bill and KOT print and answers how often something was
// printed, locally or (through the sync engine's print-count slot) on the
// server. Uploading the records is the sync engine's job.
class PrintTrackingService : public QObject {
    Q_OBJECT
public:
    using UuidGenerator = std::function<QString()>;
    using SyncServiceProvider = std::function<SyncService*()>;

    // uuid: random version-4 UUIDs unless given.
    explicit PrintTrackingService(
        DatabaseService* database, UuidGenerator uuid = {}, QObject* parent = nullptr);

    // How to find the registered sync engine at call time (the composition
    // root wires the service registry); none means "not registered".
    void setSyncServiceProvider(SyncServiceProvider provider)
    {
        m_syncProvider = std::move(provider);
    }

    // Stores a new "pending" record; a store failure comes back as the error.
    BoxResult<PrintRecord> recordPrint(const PrintRecordRequest& request);
    // Reprints of that type recorded for the order.
    BoxResult<int> getReprintCount(const QString& orderNumber, const QString& printType);
    // The order's records, latest print first.
    BoxResult<QList<PrintRecord>> getPrintHistory(const QString& orderNumber);
    // The server's count of prints of a KOT; -1 when it cannot be had (count
    // locally then). Never throws.
    QCoro::Task<int> getGlobalPrintCount(QString kotNumber, QString orderNumber);

private:
    BoxResult<QList<PrintRecord>> readOrderRecords(const QString& orderNumber);

    QPointer<DatabaseService> m_database;
    UuidGenerator m_uuid;
    SyncServiceProvider m_syncProvider;
};
