#include "DatabaseService.h"
#include "DatabaseServicePrivate.h"

#include <algorithm>

using namespace DatabaseDetail;

// ----------------------------------------------------------- print records

BoxStatus DatabaseService::savePrintRecord(const QVariantMap& storedRecord)
{
    const BoxResult<Box*> b = box(kPrintRecords);
    if (!b)
        return b.status();
    const QString localId = storedRecord.value(QStringLiteral("local_id")).toString();
    if (localId.isEmpty())
        return BoxStatus::failure(QStringLiteral("A print record needs a \"local_id\""));
    QVariantMap stored = storedRecord;
    if (!stored.contains(kTenantField))
        stored.insert(kTenantField, currentTenantId());
    return (*b)->put(localId, stored);
}

BoxStatus DatabaseService::updatePrintRecord(
    const QString& localId, const QString& status, const PrintRecordUpdate& update)
{
    const BoxResult<Box*> b = box(kPrintRecords);
    if (!b)
        return b.status();
    auto map = asMap((*b)->get(localId));
    if (!map)
        return BoxStatus::success();
    map->insert(QStringLiteral("sync_status"), status);
    if (update.syncAttempts)
        map->insert(QStringLiteral("sync_attempts"), *update.syncAttempts);
    if (update.lastSyncAttemptAt)
        map->insert(QStringLiteral("last_sync_attempt_at"), isoLocal(*update.lastSyncAttemptAt));
    if (update.syncError)
        map->insert(QStringLiteral("sync_error"), *update.syncError);
    if (update.serverPrintRecordId)
        map->insert(QStringLiteral("server_print_record_id"), *update.serverPrintRecordId);
    if (update.syncedAt)
        map->insert(QStringLiteral("synced_at"), isoLocal(*update.syncedAt));
    return (*b)->put(localId, *map);
}

BoxResult<QList<QVariantMap>> DatabaseService::readPrintRecords(
    const std::function<bool(const QVariantMap&)>& keep)
{
    const BoxResult<Box*> b = box(kPrintRecords);
    if (!b)
        return BoxResult<QList<QVariantMap>>::failure(b.error);
    QList<QVariantMap> out;
    for (const auto& [key, value] : (*b)->entries()) {
        const auto map = asMap(value);
        if (!map) {
            skipped(kPrintRecords, key, QStringLiteral("not a map"));
            continue;
        }
        if (keep(*map))
            out.append(*map);
    }
    return out;
}

BoxResult<QList<QVariantMap>> DatabaseService::getPendingPrintRecords()
{
    auto r = readPrintRecords([](const QVariantMap& m) {
        const QString s = m.value(QStringLiteral("sync_status")).toString();
        return s == QLatin1String("pending") || s == QLatin1String("failed");
    });
    std::stable_sort(r->begin(), r->end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("created_at")).toString()
            < b.value(QStringLiteral("created_at")).toString();
    });
    return r;
}

BoxResult<QList<QVariantMap>> DatabaseService::getPrintRecordsByOrder(const QString& orderNumber)
{
    auto r = readPrintRecords([&orderNumber](const QVariantMap& m) {
        return m.value(QStringLiteral("order_number")).toString() == orderNumber;
    });
    std::stable_sort(r->begin(), r->end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("printed_at")).toString()
            > b.value(QStringLiteral("printed_at")).toString();
    });
    return r;
}
