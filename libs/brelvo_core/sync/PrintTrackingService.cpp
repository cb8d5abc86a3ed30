#include "PrintTrackingService.h"

#include "Clock.h"
#include "DatabaseService.h"
#include "SyncService.h"

#include <QUuid>

PrintTrackingService::PrintTrackingService(
    DatabaseService* database, UuidGenerator uuid, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_uuid(std::move(uuid))
{
    if (!m_uuid)
        m_uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

BoxResult<PrintRecord> PrintTrackingService::recordPrint(const PrintRecordRequest& request)
{
    if (!m_database)
        return BoxResult<PrintRecord>::failure(QStringLiteral("database not available"));

    PrintRecord record;
    record.localId = m_uuid();
    if (request.isReprint) {
        const BoxResult<int> reprints = getReprintCount(request.orderNumber, request.printType);
        if (!reprints)
            return BoxResult<PrintRecord>::failure(reprints.error);
        record.printAttemptNumber = *reprints + 2;
    }
    const QDateTime now = Clock::instance().now();
    record.printedAt = now;
    record.createdAt = now;
    record.syncStatus = PrintRecord::Pending;
    record.syncAttempts = 0;
    record.branchId = request.branchId;
    record.deviceId = request.deviceId;
    record.isReprint = request.isReprint;
    record.orderNumber = request.orderNumber;
    record.printStatus = request.printStatus;
    record.printType = request.printType;
    record.printedBy = request.printedBy;
    record.printerName = request.printerName;
    record.printerPurpose = request.printerPurpose;
    record.kotNumber = request.kotNumber;
    record.metadata = request.metadata;
    record.printError = request.printError;
    record.printedByUserId = request.printedByUserId;
    record.serverOrderId = request.serverOrderId;

    const BoxStatus saved = m_database->savePrintRecord(record.toDatabase());
    if (!saved)
        return BoxResult<PrintRecord>::failure(saved);
    qInfo().noquote() << QStringLiteral("PrintTrackingService: Recorded %1 print for order %2 "
                                        "(status: %3, attempt: %4, localId: %5)")
                             .arg(record.printType, record.orderNumber, record.printStatus)
                             .arg(record.printAttemptNumber)
                             .arg(record.localId);
    return record;
}

BoxResult<QList<PrintRecord>> PrintTrackingService::readOrderRecords(const QString& orderNumber)
{
    if (!m_database)
        return BoxResult<QList<PrintRecord>>::failure(QStringLiteral("database not available"));
    const auto maps = m_database->getPrintRecordsByOrder(orderNumber);
    if (!maps)
        return BoxResult<QList<PrintRecord>>::failure(maps.error);
    QList<PrintRecord> records;
    for (const QVariantMap& map : *maps) {
        try {
            records.append(PrintRecord::fromDatabase(map));
        } catch (const PrintRecordFormatError& e) {
            // One damaged record must not hide the rest of the history.
            qWarning().noquote() << "PrintTrackingService: Skipping unreadable print record "
                    + map.value(QStringLiteral("local_id")).toString() + ": "
                    + QString::fromUtf8(e.what());
        }
    }
    return records;
}

BoxResult<int> PrintTrackingService::getReprintCount(
    const QString& orderNumber, const QString& printType)
{
    const auto records = readOrderRecords(orderNumber);
    if (!records)
        return BoxResult<int>::failure(records.error);
    int count = 0;
    for (const PrintRecord& r : *records) {
        if (r.printType == printType && r.isReprint)
            ++count;
    }
    return count;
}

BoxResult<QList<PrintRecord>> PrintTrackingService::getPrintHistory(const QString& orderNumber)
{
    auto records = readOrderRecords(orderNumber);
    if (records) {
        std::stable_sort(records->begin(), records->end(),
            [](const PrintRecord& a, const PrintRecord& b) { return a.printedAt > b.printedAt; });
    }
    return records;
}

QCoro::Task<int> PrintTrackingService::getGlobalPrintCount(QString kotNumber, QString orderNumber)
{
    SyncService* sync = m_syncProvider ? m_syncProvider() : nullptr;
    if (!sync || !sync->getPrintCountFromServer) {
        qInfo().noquote() << (sync
                ? "PrintTrackingService: getPrintCountFromServer callback not set"
                : "PrintTrackingService: SyncService not registered");
        qInfo().noquote() << "PrintTrackingService: Using local print count as fallback";
        co_return -1;
    }
    try {
        const std::optional<QString> kot
            = kotNumber.isNull() ? std::nullopt : std::optional<QString>(kotNumber);
        // A copy: the slot's captures must outlive the wait even if the slot
        // is refilled meanwhile.
        auto count = sync->getPrintCountFromServer;
        co_return co_await count(orderNumber, kot);
    } catch (const std::exception& e) {
        qWarning().noquote() << "PrintTrackingService: ✗ Error getting global count: "
                + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "PrintTrackingService: ✗ Error getting global count: unknown error";
    }
    co_return -1;
}
