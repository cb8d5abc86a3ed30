// A box's file: the shared helpers and the reading of a box's rows.
#include "BoxFile.h"

#include <QDebug>

#include <atomic>

namespace BoxStoreDetail {

quint64 nextVersion()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}

QString sqliteError(sqlite3* db, const char* what)
{
    return QStringLiteral("%1: %2").arg(
        QLatin1String(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
}

const QStringList& companionSuffixes()
{
    static const QStringList s { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    return s;
}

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
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        BoxKey key;
        if (sqlite3_column_type(st, 0) == SQLITE_INTEGER)
            key = BoxKey(sqlite3_column_int64(st, 0));
        else if (sqlite3_column_type(st, 0) == SQLITE_TEXT)
            key = BoxKey(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                    sqlite3_column_bytes(st, 0)));
        QByteArray blob(
            static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
        QString why;
        if (!key.isValid()) {
            why = QStringLiteral("bad key");
        } else {
            BoxResult<QVariant> value = Box::decodeStored(blob, cipherKey, type);
            if (value)
                entries.insert_or_assign(key, std::move(*value));
            else
                why = value.error;
        }
        if (!why.isEmpty()) {
            // Left on disk: a later write under the key replaces it.
            ++unreadable;
            qWarning().noquote() << QStringLiteral(
                "BoxStore: Skipped unreadable entry %1 of box \"%2\" (%3)")
                                        .arg(key.toString(), name, why);
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        entries.clear();
        return BoxStatus::failure(sqliteError(file->db, "cannot read"));
    }
    return BoxStatus::success();
}

} // namespace BoxStoreDetail
