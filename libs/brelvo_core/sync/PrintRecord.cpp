#include "PrintRecord.h"

#include "DatabaseService.h"
#include "StoredTime.h"
#include "VariantRead.h"

#include <QJsonDocument>

namespace {

const QString kId = QStringLiteral("id");
const QString kLocalId = QStringLiteral("local_id");
const QString kOrderNumber = QStringLiteral("order_number");
const QString kServerOrderId = QStringLiteral("server_order_id");
const QString kPrintType = QStringLiteral("print_type");
const QString kKotNumber = QStringLiteral("kot_number");
const QString kPrintedAt = QStringLiteral("printed_at");
const QString kPrintedBy = QStringLiteral("printed_by");
const QString kPrintedByUserId = QStringLiteral("printed_by_user_id");
const QString kPrinterName = QStringLiteral("printer_name");
const QString kPrinterPurpose = QStringLiteral("printer_purpose");
const QString kIsReprint = QStringLiteral("is_reprint");
const QString kAttempt = QStringLiteral("print_attempt_number");
const QString kPrintStatus = QStringLiteral("print_status");
const QString kPrintError = QStringLiteral("print_error");
const QString kDeviceId = QStringLiteral("device_id");
const QString kBranchId = QStringLiteral("branch_id");
const QString kSyncStatus = QStringLiteral("sync_status");
const QString kSyncAttempts = QStringLiteral("sync_attempts");
const QString kLastSyncAttemptAt = QStringLiteral("last_sync_attempt_at");
const QString kSyncError = QStringLiteral("sync_error");
const QString kServerPrintRecordId = QStringLiteral("server_print_record_id");
const QString kSyncedAt = QStringLiteral("synced_at");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kMetadata = QStringLiteral("metadata");

[[noreturn]] void fail(const QString& what)
{
    throw PrintRecordFormatError(("print record: " + what).toStdString());
}

// Numbers arrive as integers, doubles or (from older writers) text.
std::optional<qint64> optInt(const QVariantMap& map, const QString& key)
{
    return VariantRead::looseInteger(map.value(key));
}

std::optional<QString> optText(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (!VariantRead::present(v))
        return std::nullopt;
    return v.toString();
}

QString requiredText(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (!VariantRead::present(v) || v.typeId() != QMetaType::QString)
        fail("\"" + key + "\" missing or not text");
    return v.toString();
}

QDateTime readTime(const QVariant& v, const QString& key)
{
    const QDateTime t = StoredTime::parse(v);
    if (!t.isValid())
        fail("\"" + key + "\" is not an ISO-8601 time");
    return t;
}

QDateTime requiredTime(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (!VariantRead::present(v))
        fail("\"" + key + "\" missing");
    return readTime(v, key);
}

QDateTime optTime(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return !VariantRead::present(v) ? QDateTime() : readTime(v, key);
}

QVariant orNull(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant orNull(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant timeOrNull(const QDateTime& t)
{
    return t.isValid() ? QVariant(DatabaseService::isoLocal(t)) : QVariant();
}

QJsonValue jsonOrNull(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<qint64>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

QVariantMap PrintRecord::toDatabase() const
{
    QVariantMap m;
    if (id)
        m.insert(kId, *id);
    m.insert(kLocalId, localId);
    m.insert(kOrderNumber, orderNumber);
    m.insert(kServerOrderId, orNull(serverOrderId));
    m.insert(kPrintType, printType);
    m.insert(kKotNumber, orNull(kotNumber));
    m.insert(kPrintedAt, DatabaseService::isoLocal(printedAt));
    m.insert(kPrintedBy, orNull(printedBy));
    m.insert(kPrintedByUserId, orNull(printedByUserId));
    m.insert(kPrinterName, orNull(printerName));
    m.insert(kPrinterPurpose, orNull(printerPurpose));
    m.insert(kIsReprint, isReprint ? 1 : 0);
    m.insert(kAttempt, printAttemptNumber);
    m.insert(kPrintStatus, printStatus);
    m.insert(kPrintError, orNull(printError));
    m.insert(kDeviceId, deviceId);
    m.insert(kBranchId, branchId);
    m.insert(kSyncStatus, syncStatus);
    m.insert(kSyncAttempts, syncAttempts);
    m.insert(kLastSyncAttemptAt, timeOrNull(lastSyncAttemptAt));
    m.insert(kSyncError, orNull(syncError));
    m.insert(kServerPrintRecordId, orNull(serverPrintRecordId));
    m.insert(kSyncedAt, timeOrNull(syncedAt));
    m.insert(kCreatedAt, DatabaseService::isoLocal(createdAt));
    m.insert(kMetadata,
        metadata ? QVariant(QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(*metadata)).toJson(QJsonDocument::Compact)))
                 : QVariant());
    if (tenantId)
        m.insert(DatabaseService::kTenantField, *tenantId);
    return m;
}

PrintRecord PrintRecord::fromDatabase(const QVariantMap& map)
{
    PrintRecord r;
    r.id = optInt(map, kId);
    r.localId = map.value(kLocalId).toString();
    r.orderNumber = requiredText(map, kOrderNumber);
    r.serverOrderId = optInt(map, kServerOrderId);
    r.printType = requiredText(map, kPrintType);
    r.kotNumber = optText(map, kKotNumber);
    r.printedAt = requiredTime(map, kPrintedAt);
    r.printedBy = optText(map, kPrintedBy);
    r.printedByUserId = optInt(map, kPrintedByUserId);
    r.printerName = optText(map, kPrinterName);
    r.printerPurpose = optText(map, kPrinterPurpose);
    r.isReprint = optInt(map, kIsReprint).value_or(0) == 1;
    r.printAttemptNumber = int(optInt(map, kAttempt).value_or(1));
    r.printStatus = requiredText(map, kPrintStatus);
    r.printError = optText(map, kPrintError);
    r.deviceId = requiredText(map, kDeviceId);
    const auto branch = optInt(map, kBranchId);
    if (!branch)
        fail("\"branch_id\" missing or not a number");
    r.branchId = *branch;
    r.syncStatus = optText(map, kSyncStatus).value_or(Pending);
    r.syncAttempts = int(optInt(map, kSyncAttempts).value_or(0));
    r.lastSyncAttemptAt = optTime(map, kLastSyncAttemptAt);
    r.syncError = optText(map, kSyncError);
    r.serverPrintRecordId = optInt(map, kServerPrintRecordId);
    r.syncedAt = optTime(map, kSyncedAt);
    r.createdAt = requiredTime(map, kCreatedAt);

    const QVariant meta = map.value(kMetadata);
    if (meta.typeId() == QMetaType::QVariantMap) {
        r.metadata = meta.toMap();
    } else if (meta.typeId() == QMetaType::QString && !meta.toString().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(meta.toString().toUtf8());
        if (doc.isObject())
            r.metadata = doc.object().toVariantMap();
    }
    r.tenantId = optInt(map, DatabaseService::kTenantField);
    return r;
}

const QStringList& PrintRecord::serverKeys()
{
    static const QStringList keys { kLocalId, QStringLiteral("order_serial_no"), kServerOrderId,
        kPrintType, kKotNumber, kPrintedAt, kPrintedBy, kPrintedByUserId, kPrinterName,
        kPrinterPurpose, kIsReprint, kAttempt, kPrintStatus, kPrintError, kDeviceId, kBranchId,
        kMetadata };
    return keys;
}

QList<QPair<QString, QJsonValue>> PrintRecord::toJsonEntries() const
{
    return {
        { kLocalId, localId },
        { QStringLiteral("order_serial_no"), orderNumber },
        { kServerOrderId, jsonOrNull(serverOrderId) },
        { kPrintType, printType },
        { kKotNumber, jsonOrNull(kotNumber) },
        { kPrintedAt, DatabaseService::isoLocal(printedAt) },
        { kPrintedBy, jsonOrNull(printedBy) },
        { kPrintedByUserId, jsonOrNull(printedByUserId) },
        { kPrinterName, jsonOrNull(printerName) },
        { kPrinterPurpose, jsonOrNull(printerPurpose) },
        { kIsReprint, isReprint },
        { kAttempt, printAttemptNumber },
        { kPrintStatus, printStatus },
        { kPrintError, jsonOrNull(printError) },
        { kDeviceId, deviceId },
        { kBranchId, branchId },
        { kMetadata,
            metadata ? QJsonValue(QJsonObject::fromVariantMap(*metadata))
                     : QJsonValue(QJsonValue::Null) },
    };
}

QJsonObject PrintRecord::toJson() const
{
    QJsonObject o;
    for (const auto& [key, value] : toJsonEntries())
        o.insert(key, value);
    return o;
}
