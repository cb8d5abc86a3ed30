/*
 * Uploads locally stored print records one after another and keeps their sync status in step with
 * what happened. A pass first turns records stuck in "syncing" into failed ones, then reads the
 * pending list and sends each record through uploadPrintRecord, which marks it, awaits the server
 * callback and ends it as synced or failed. Overlapping passes coordinate through the stored
 * status and attempt count. freshStartForPrintRecords is the way back for records that have used
 * up their attempts. The service may be destroyed during a wait, so a QPointer is tested before
 * members are used again.
 */
#include "SyncService.h"

#include "AsyncWait.h"
#include "DatabaseService.h"
#include "PrintRecord.h"
#include "StoredTime.h"
#include "SyncConsole.h"
#include "VariantRead.h"

#include <exception>

namespace {

using syncconsole::info;
using syncconsole::warn;

const QString kPrintRecords = QStringLiteral("print_records");

// Left "syncing" by an upload that never finished, as orders are; without
// a limit every "syncing" record counts.
bool isStuck(const QVariantMap& map, std::optional<qint64> limitMs)
{
    // Without a limit the age test is skipped, so even a record attempted a moment ago counts.
    // With one, the stored attempt time is judged against the current clock.
    return map.value(QStringLiteral("sync_status")).toString() == PrintRecord::Syncing
        && (!limitMs
            || StoredTime::isStuckAttempt(map.value(QStringLiteral("last_sync_attempt_at")),
                Clock::instance().now(), *limitMs));
}

// Each id is written on its own, so a failed write is logged and the remaining ids are still
// tried.
void writeEach(DatabaseService* database, const QList<QString>& ids, const QString& state,
    const PrintRecordUpdate& update)
{
    for (const QString& id : ids) {
        if (const BoxStatus st = database->updatePrintRecord(id, state, update); !st)
            warn(QStringLiteral("SyncService: Could not reset print record %1: %2")
                     .arg(id, st.error));
    }
}

PrintRecordUpdate stuckFailure()
{
    // Only the error text is set; the attempt count is left out, unlike in the fresh start, which
    // sets it to 0.
    PrintRecordUpdate failed;
    failed.syncError = QStringLiteral("Reset: stuck in syncing state");
    return failed;
}

} // namespace

// ------------------------------------------------------------------ print records

QCoro::Task<void> SyncService::syncPrintRecords()
{
    if (!connected()) {
        info(QStringLiteral("SyncService: Cannot sync print records - no internet connection"));
        co_return;
    }
    if (!syncPrintRecordToServer) {
        info(QStringLiteral("SyncService: syncPrintRecordToServer callback not set"));
        co_return;
    }
    if (!m_database)
        co_return;
    QPointer<SyncService> self(this);
    // Done before the query below, so that records released from "syncing" already have their new
    // status when the list is read.
    resetStuckPrintRecords(m_timing.stuckSyncingMs);
    const BoxResult<QList<QVariantMap>> pending = m_database->getPendingPrintRecords();
    if (!pending) {
        warn(QStringLiteral("SyncService: Error syncing print records: ") + pending.error);
        co_return;
    }
    if (pending->isEmpty()) {
        info(QStringLiteral("SyncService: No pending print records to sync"));
        co_return;
    }
    for (const QVariantMap& map : *pending) {
        // Only the id is taken from the listed map: the record may have changed while earlier ones
        // were sent, so the upload reads it again.
        co_await uploadPrintRecord(map.value(QStringLiteral("local_id")).toString());
        if (!self)
            co_return;
        // The pause follows every upload call, also for a skipped record and after the last one:
        // five pending records mean five pauses.
        co_await asyncwait::sleepFor(this, m_timing.queueSpacingMs);
        if (!self)
            co_return;
    }
    info(QStringLiteral("SyncService: Print records sync completed"));
}

// The id is taken by value so the coroutine owns it across the wait for the server. A failed
// upload is written to the record instead of thrown, which lets the loop in syncPrintRecords go on
// with the next one.
QCoro::Task<void> SyncService::uploadPrintRecord(QString localId)
{
    if (!syncPrintRecordToServer || !m_database)
        co_return;
    // Read afresh, and mark it "syncing" with no wait in between, so an
    // overlapping pass skips it.
    const BoxResult<Box*> box = m_database->box(kPrintRecords);
    if (!box)
        co_return;
    PrintRecord record;
    try {
        record = PrintRecord::fromDatabase((*box)->get(localId).toMap());
    } catch (const PrintRecordFormatError& e) {
        // An unreadable record is left as it is: no attempt is counted and its status does not
        // change.
        warn(QStringLiteral("SyncService: Skipping unreadable print record %1: %2")
                 .arg(localId, QString::fromUtf8(e.what())));
        co_return;
    }
    if (record.isSyncing() || record.isSynced())
        co_return;
    // This test and the next come before the attempt is counted, so a record turned away here
    // keeps its count and status.
    if (!tenantAllows(QStringLiteral("Print record"), localId,
            record.tenantId ? QString::number(*record.tenantId) : QString()))
        co_return;
    // With a limit of 3, records with 0, 1 or 2 attempts are sent and one with 3 is not, until
    // freshStartForPrintRecords puts its count back to 0.
    if (record.syncAttempts >= m_timing.printRecordLimit) {
        info(QStringLiteral("SyncService: Print record %1 exceeded max retry attempts")
                 .arg(localId));
        co_return;
    }

    QPointer<SyncService> self(this);
    std::exception_ptr error;
    try {
        PrintRecordUpdate marking;
        // Counted before sending, so an attempt cut off halfway uses up one of the allowed tries
        // as well.
        marking.syncAttempts = record.syncAttempts + 1;
        marking.lastSyncAttemptAt = Clock::instance().now();
        if (const BoxStatus st
            = m_database->updatePrintRecord(localId, PrintRecord::Syncing, marking);
            !st)
            throw std::runtime_error(st.error.toStdString());
        // The copy handed to the callback gets the same status, count and time as the stored
        // record.
        record.syncStatus = PrintRecord::Syncing;
        record.syncAttempts = *marking.syncAttempts;
        record.lastSyncAttemptAt = *marking.lastSyncAttemptAt;

        // A local copy keeps the callback alive during the wait even if the service that owns the
        // member is destroyed.
        auto upload = syncPrintRecordToServer;
        const QVariantMap answer = co_await upload(record);
        if (!self)
            co_return;
        PrintRecordUpdate synced;
        synced.serverPrintRecordId
            = VariantRead::looseInteger(answer.value(QStringLiteral("server_print_record_id")));
        synced.syncedAt = Clock::instance().now();
        if (const BoxStatus st
            = m_database->updatePrintRecord(localId, PrintRecord::Synced, synced);
            !st)
            throw std::runtime_error(st.error.toStdString());
    } catch (...) {
        error = std::current_exception();
    }
    // If the service is gone, the record stays "syncing" in the store and a later stuck reset
    // turns it into a failed one.
    if (!self || !error)
        co_return;
    PrintRecordUpdate failed;
    failed.syncError = SyncFailure::of(error).text;
    if (const BoxStatus st = m_database->updatePrintRecord(localId, PrintRecord::Failed, failed);
        !st)
        warn(QStringLiteral("SyncService: Could not record the failure of print record %1: %2")
                 .arg(localId, st.error));
}

void SyncService::resetStuckPrintRecords(std::optional<qint64> limitMs)
{
    const BoxResult<Box*> box = m_database->box(kPrintRecords);
    if (!box) {
        warn(QStringLiteral("SyncService: Error resetting stuck print records: ") + box.error);
        return;
    }
    // The ids are collected first and written after the walk, so the box is not changed while its
    // entries are being read.
    QList<QString> stuck;
    for (const auto& [key, value] : (*box)->entries()) {
        if (isStuck(value.toMap(), limitMs))
            stuck.append(key.toString());
    }
    writeEach(m_database, stuck, PrintRecord::Failed, stuckFailure());
    if (!stuck.isEmpty())
        info(QStringLiteral("SyncService: Reset %1 stuck-syncing print record(s) → failed")
                 .arg(stuck.size()));
}

void SyncService::freshStartForPrintRecords()
{
    const BoxResult<Box*> box = m_database->box(kPrintRecords);
    if (!box) {
        warn(QStringLiteral("SyncService: Error resetting print records: ") + box.error);
        return;
    }
    // With a limit of 3, a stuck record with 1 attempt becomes failed and one with 3 becomes
    // pending with a count of 0. A failed record with 3 is also made pending, while one with 1 is
    // left alone. A "syncing" record that is not yet stuck goes in neither list, as its upload may
    // still be running.
    QList<QString> stuck, exhausted;
    for (const auto& [key, value] : (*box)->entries()) {
        const QVariantMap map = value.toMap();
        const QString status = map.value(QStringLiteral("sync_status")).toString();
        if (status == PrintRecord::Synced)
            continue;
        // A stuck record that had used up its attempts as well starts afresh
        // at once; as merely "failed" it would never be uploaded again.
        const bool usedUp
            = VariantRead::looseInteger(map.value(QStringLiteral("sync_attempts"))).value_or(0)
            >= m_timing.printRecordLimit;
        if (status == PrintRecord::Syncing) {
            if (isStuck(map, m_timing.stuckSyncingMs))
                (usedUp ? exhausted : stuck).append(key.toString());
        } else if (usedUp) {
            exhausted.append(key.toString());
        }
    }
    writeEach(m_database, stuck, PrintRecord::Failed, stuckFailure());
    PrintRecordUpdate fresh;
    fresh.syncAttempts = 0;
    writeEach(m_database, exhausted, PrintRecord::Pending, fresh);
    if (!stuck.isEmpty() || !exhausted.isEmpty())
        info(QStringLiteral(
            "SyncService: Reset %1 stuck and %2 exhausted print record(s) for fresh upload")
                 .arg(stuck.size())
                 .arg(exhausted.size()));
}
