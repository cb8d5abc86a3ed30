#pragma once

// Shared by the box store's source files only; not part of the public API.

#include "Box.h"
#include "BoxKey.h"
#include "BoxStatus.h"
#include "WalCheckpointer.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <memory>

namespace BoxStoreDetail {

// The source of box versions, shared by every box of every store.
quint64 nextVersion();

QString sqliteError(sqlite3* db, const char* what);

// Suffixes of the files one box keeps beside its database file.
const QStringList& companionSuffixes();

} // namespace BoxStoreDetail

// ---- one database file, shared by the boxes placed in it ----

struct BoxConnection {
    sqlite3* db = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer;

    ~BoxConnection()
    {
        checkpointer.reset();
        if (db)
            sqlite3_close_v2(db);
    }

    bool exec(const char* sql, QString* error)
    {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
            return true;
        if (error)
            *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
        sqlite3_free(msg);
        return false;
    }

    bool hasTable(const QByteArray& table)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                -1, &st, nullptr)
            != SQLITE_OK)
            return false;
        sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }
};

// ---- one box's table ----

struct BoxFile {
    std::shared_ptr<BoxConnection> connection;
    sqlite3* db = nullptr;
    QByteArray table;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    QString lockPath;

    ~BoxFile()
    {
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        if (!lockPath.isEmpty())
            QFile::remove(lockPath);
    }

    bool exec(const char* sql, QString* error) { return connection->exec(sql, error); }

    static bool bindKey(sqlite3_stmt* st, const BoxKey& key)
    {
        if (key.isInt())
            return sqlite3_bind_int64(st, 1, key.toInt()) == SQLITE_OK;
        const QByteArray utf8 = key.text().toUtf8();
        return sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }

    bool step(sqlite3_stmt* st, QString* error)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc == SQLITE_DONE)
            return true;
        *error = BoxStoreDetail::sqliteError(db, "write failed");
        return false;
    }

    bool writePut(const BoxKey& key, const QByteArray& blob, QString* error)
    {
        if (!bindKey(put, key)
            || sqlite3_bind_blob(put, 2, blob.constData(), int(blob.size()), SQLITE_TRANSIENT)
                != SQLITE_OK) {
            *error = BoxStoreDetail::sqliteError(db, "bind failed");
            sqlite3_reset(put);
            return false;
        }
        return step(put, error);
    }

    bool writeDelete(const BoxKey& key, QString* error)
    {
        if (!bindKey(del, key)) {
            *error = BoxStoreDetail::sqliteError(db, "bind failed");
            sqlite3_reset(del);
            return false;
        }
        return step(del, error);
    }
};

namespace BoxStoreDetail {

// Reads a box's rows into memory; rows that cannot be read are counted and
// left on disk.
BoxStatus readEntries(BoxFile* file, const QByteArray& cipherKey, BoxValueType type,
    const QString& name, Box::Entries& entries, int& unreadable);

} // namespace BoxStoreDetail
