#include "RefusedBoxWrites.h"

#include "BoxStore.h"

#include <sqlite3.h>

bool refuseBoxWrites(const BoxStore& store, const QString& box, const QString& key)
{
    const QByteArray path = store.boxFilePath(box).toUtf8();
    const QByteArray table = store.fileOwner(box) == box ? QByteArray("entries")
                                                         : "entries_" + box.toUtf8();
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.constData(), &db) == SQLITE_OK;
    for (const char* event : { "INSERT", "UPDATE", "DELETE" }) {
        const char* row = qstrcmp(event, "DELETE") == 0 ? "OLD" : "NEW";
        char* when = key.isEmpty()
            ? sqlite3_mprintf("")
            : sqlite3_mprintf(" WHEN %s.k = %Q", row, key.toUtf8().constData());
        char* sql = sqlite3_mprintf("CREATE TRIGGER refuse_%s_%s BEFORE %s ON %s%s BEGIN SELECT "
                                    "RAISE(ABORT, 'disk I/O error'); END",
            table.constData(), event, event, table.constData(), when);
        ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_free(sql);
        sqlite3_free(when);
    }
    sqlite3_close(db);
    return ok;
}
