// Placing boxes in other boxes' files: the one connection per file, and
// a placed box's old file moved in.
#include "BoxStore.h"

#include "BoxFile.h"

#include <QFile>
#include <QFileInfo>

using namespace BoxStoreDetail;

namespace {
constexpr int kFormatVersion = 1;
}

void BoxStore::placeInFileOf(const QString& guest, const QString& host)
{
    if (guest != host && isValidBoxName(guest) && isValidBoxName(host))
        m_hosts.insert(guest, host);
}

QString BoxStore::fileOwner(const QString& name) const
{
    return m_hosts.value(name, name);
}

void BoxStore::closeGuestsOf(const QString& host)
{
    for (auto it = m_hosts.cbegin(); it != m_hosts.cend(); ++it) {
        if (it.value() == host)
            closeBox(it.key());
    }
}

BoxResult<std::shared_ptr<BoxConnection>> BoxStore::connectionFor(const QString& owner)
{
    using R = BoxResult<std::shared_ptr<BoxConnection>>;
    if (const auto it = m_connections.find(owner); it != m_connections.end()) {
        if (auto open = it->second.lock())
            return open;
    }
    auto connection = std::make_shared<BoxConnection>();
    const QByteArray path = QFile::encodeName(ownFilePath(owner));
    if (sqlite3_open_v2(path.constData(), &connection->db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return R::failure(sqliteError(connection->db, "cannot open"));
    sqlite3_extended_result_codes(connection->db, 1);
    sqlite3_busy_timeout(connection->db, 2000);

    QString error;
    if (!connection->exec("PRAGMA journal_mode=WAL", &error)
        || !connection->exec("PRAGMA synchronous=FULL", &error))
        return R::failure(error);

    int version = 0;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(connection->db, "PRAGMA user_version", -1, &st, nullptr)
            != SQLITE_OK)
            return R::failure(sqliteError(connection->db, "cannot read the format"));
        if (sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    if (version > kFormatVersion)
        return R::failure(
            QStringLiteral("box file format %1 is newer than this program's").arg(version));
    // The key column has no declared type, so 5 and "5" stay distinct keys.
    if (!connection->exec("CREATE TABLE IF NOT EXISTS entries (k PRIMARY KEY NOT NULL, v BLOB NOT "
                          "NULL) WITHOUT ROWID",
            &error)
        || (version < kFormatVersion && !connection->exec("PRAGMA user_version=1", &error)))
        return R::failure(error);
    connection->checkpointer = std::make_unique<WalCheckpointer>(connection->db, path);
    m_connections[owner] = connection;
    // The boxes placed here get their tables now, before any transaction of
    // the file can be open; one whose old file cannot be read yet fails its
    // own opening later.
    for (auto it = m_hosts.cbegin(); it != m_hosts.cend(); ++it) {
        const QByteArray table = "entries_" + it.key().toLatin1();
        if (it.value() == owner && !connection->hasTable(table))
            moveGuestFileIn(*connection, it.key(), table);
    }
    return connection;
}

BoxStatus BoxStore::moveGuestFileIn(
    BoxConnection& connection, const QString& guest, const QByteArray& table)
{
    const QString legacy = ownFilePath(guest);
    QList<std::pair<QByteArray, QByteArray>> rows; // key as SQL text or integer, value
    QList<bool> intKeys;
    if (QFileInfo::exists(legacy)) {
        sqlite3* old = nullptr;
        const QByteArray path = QFile::encodeName(legacy);
        if (sqlite3_open_v2(path.constData(), &old, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const QString why = sqliteError(old, "cannot open the box's own file");
            sqlite3_close_v2(old);
            return BoxStatus::failure(why);
        }
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(old, "SELECT k, v FROM entries", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const bool isInt = sqlite3_column_type(st, 0) == SQLITE_INTEGER;
                const QByteArray key = isInt
                    ? QByteArray::number(sqlite3_column_int64(st, 0))
                    : QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        sqlite3_column_bytes(st, 0));
                rows.append({ key,
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                        sqlite3_column_bytes(st, 1)) });
                intKeys.append(isInt);
            }
        }
        // An unreadable old file fails the opening, so it is moved aside.
        const QString why
            = rc == SQLITE_DONE ? QString() : sqliteError(old, "cannot read the box's own file");
        sqlite3_finalize(st);
        sqlite3_close_v2(old);
        if (!why.isEmpty())
            return BoxStatus::failure(why);
    }

    // The table and the moved entries appear in one commit: a table present
    // means the move is done.
    QString error;
    if (!connection.exec("BEGIN IMMEDIATE", &error))
        return BoxStatus::failure(error);
    bool good = connection.exec(QByteArray("CREATE TABLE " + table
                                    + " (k PRIMARY KEY NOT NULL, v BLOB NOT NULL) WITHOUT ROWID")
                                    .constData(),
        &error);
    sqlite3_stmt* insert = nullptr;
    if (good && !rows.isEmpty()) {
        good = sqlite3_prepare_v2(connection.db,
                   QByteArray("INSERT OR REPLACE INTO " + table + " (k, v) VALUES (?1, ?2)")
                       .constData(),
                   -1, &insert, nullptr)
            == SQLITE_OK;
        for (qsizetype i = 0; good && i < rows.size(); ++i) {
            if (intKeys[i])
                sqlite3_bind_int64(insert, 1, rows[i].first.toLongLong());
            else
                sqlite3_bind_text(insert, 1, rows[i].first.constData(), int(rows[i].first.size()),
                    SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, rows[i].second.constData(), int(rows[i].second.size()),
                SQLITE_TRANSIENT);
            good = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        if (!good)
            error = sqliteError(connection.db, "cannot move the entries in");
        sqlite3_finalize(insert);
    }
    if (good)
        good = connection.exec("COMMIT", &error);
    if (!good) {
        connection.exec("ROLLBACK", nullptr);
        return BoxStatus::failure(error);
    }
    return BoxStatus::success();
}
