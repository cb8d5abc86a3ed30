// A box's file: the shared helpers and the reading of a box's rows.
#include "BoxFile.h"

#include "Slices.h"

#include <QDebug>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <vector>

namespace BoxStoreDetail {

// The counter starts at 0 and is raised before it is returned, so the first version is 1, never
// the 0 a new Box starts with. Being atomic, it gives two threads different numbers.
quint64 nextVersion()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}

// SQLite keeps only the latest error of a connection, so call this before anything else runs on
// it. A null db stands for a connection that could not even be allocated.
QString sqliteError(sqlite3* db, const char* what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

// The empty first suffix is the database file itself, so appending each one to its path covers the
// file, its log and its shared memory index.
const QStringList& companionSuffixes()
{
    static const QStringList s { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    return s;
}

namespace {
// Rows a box has before its decoding is shared with the pool's threads: a
// catalogue of thousands is decoded side by side at start-up, a small box
// on this thread alone.
constexpr qsizetype kRowsDecodedTogether = 2048;

struct ReadRow {
    BoxKey key;
    QByteArray blob;
    BoxResult<QVariant> value;
};

// Each row is touched by one range only, so the ranges need no lock between them. A row with an
// invalid key keeps an empty value, and readEntries() reports it.
void decodeRows(std::vector<ReadRow>& rows, const QByteArray& cipherKey, BoxValueType type)
{
    const auto decodeRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype at = from; at < to; ++at) {
            ReadRow& row = rows[size_t(at)];
            if (row.key.isValid())
                row.value = Box::decodeStored(row.blob, cipherKey, type);
            row.blob = QByteArray(); // freed by the thread that decoded it
        }
    };
    const qsizetype count = qsizetype(rows.size());
    if (count < kRowsDecodedTogether) {
        decodeRange(0, count);
        return;
    }
    QThreadPool& pool = *QThreadPool::globalInstance();
    const qsizetype parts = std::min<qsizetype>(pool.maxThreadCount() + 1, 8);
    // The slice size is rounded up so no rows are left over: 5001 rows in 8 parts give slices of
    // 626, the last one 619.
    Slices::run(pool, count, (count + parts - 1) / parts, decodeRange, [] { });
}
} // namespace

// Rows are first copied out of SQLite on the calling thread, then decoded, then inserted. As
// nothing is inserted before the last step succeeded, a failure leaves the entries empty.
BoxStatus readEntries(BoxFile* file, const QByteArray& cipherKey, BoxValueType type,
    const QString& name, Box::Entries& entries, int& unreadable)
{
    entries.clear();
    unreadable = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            file->db, QByteArray("SELECT k, v FROM " + file->table).constData(), -1, &st, nullptr)
        != SQLITE_OK)
        return BoxStatus::failure(sqliteError(file->db, "cannot read"));
    std::vector<ReadRow> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        BoxKey key;
        if (sqlite3_column_type(st, 0) == SQLITE_INTEGER)
            key = BoxKey(sqlite3_column_int64(st, 0));
        else if (sqlite3_column_type(st, 0) == SQLITE_TEXT)
            key = BoxKey(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                    sqlite3_column_bytes(st, 0)));
        // The bytes are copied because SQLite's column pointers are valid only until the next
        // step. A key that is neither integer nor text stays invalid here.
        rows.push_back({ std::move(key),
            QByteArray(
                static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1)),
            {} });
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return BoxStatus::failure(sqliteError(file->db, "cannot read"));
    decodeRows(rows, cipherKey, type);
    for (ReadRow& row : rows) {
        const QString why = !row.key.isValid() ? QStringLiteral("bad key") : row.value.error;
        if (why.isEmpty()) {
            entries.insert_or_assign(row.key, std::move(row.value.value));
            continue;
        }
        // Left on disk: a later write under the key replaces it.
        ++unreadable;
        qWarning().noquote() << QStringLiteral(
            "BoxStore: Skipped unreadable entry %1 of box \"%2\" (%3)")
                                    .arg(row.key.toString(), name, why);
    }
    return BoxStatus::success();
}

} // namespace BoxStoreDetail
