#include "BoxStore.h"

#include "Clock.h"
#include "Crypto.h"
#include "VariantRead.h"
#include "WalCheckpointer.h"

#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int kFormatVersion = 1;

// The source of box versions, shared by every box of every store.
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

// Suffixes of the files one box keeps beside its database file.
const QStringList& companionSuffixes()
{
    static const QStringList s { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    return s;
}

bool typeAccepts(BoxValueType type, const QCborValue& v)
{
    switch (type) {
    case BoxValueType::Any:
        return true;
    case BoxValueType::Map:
        return v.isMap();
    case BoxValueType::Integer:
        return v.isInteger();
    case BoxValueType::Text:
        return v.isString();
    }
    return false;
}

QString typeName(BoxValueType type)
{
    switch (type) {
    case BoxValueType::Any:
        return QStringLiteral("any");
    case BoxValueType::Map:
        return QStringLiteral("map");
    case BoxValueType::Integer:
        return QStringLiteral("integer");
    case BoxValueType::Text:
        return QStringLiteral("text");
    }
    return {};
}

} // namespace

// ---- BoxKey ----

BoxKey BoxKey::fromVariant(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return BoxKey(value.toString());
    if (VariantRead::isInteger(value))
        return BoxKey(value.toLongLong());
    if (VariantRead::isReal(value)) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return BoxKey(qint64(d));
    }
    return {};
}

QString BoxKey::toString() const
{
    return isInt() ? QString::number(m_int) : m_text;
}

QVariant BoxKey::toVariant() const
{
    if (isInt())
        return QVariant(m_int);
    if (isText())
        return QVariant(m_text);
    return {};
}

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
        *error = sqliteError(db, "write failed");
        return false;
    }

    bool writePut(const BoxKey& key, const QByteArray& blob, QString* error)
    {
        if (!bindKey(put, key)
            || sqlite3_bind_blob(put, 2, blob.constData(), int(blob.size()), SQLITE_TRANSIENT)
                != SQLITE_OK) {
            *error = sqliteError(db, "bind failed");
            sqlite3_reset(put);
            return false;
        }
        return step(put, error);
    }

    bool writeDelete(const BoxKey& key, QString* error)
    {
        if (!bindKey(del, key)) {
            *error = sqliteError(db, "bind failed");
            sqlite3_reset(del);
            return false;
        }
        return step(del, error);
    }
};

// Reads a box's rows into memory; rows that cannot be read are counted and
// left on disk.
static BoxStatus readEntries(BoxFile* file, const QByteArray& cipherKey, BoxValueType type,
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

// ---- Box ----

BoxResult<QVariant> Box::decodeStored(
    const QByteArray& stored, const QByteArray& cipherKey, BoxValueType type)
{
    QByteArray blob = stored;
    if (!cipherKey.isEmpty()) {
        const auto opened = Crypto::open(cipherKey, blob);
        if (!opened)
            return BoxResult<QVariant>::failure(QStringLiteral("cannot be decrypted"));
        blob = *opened;
    }
    QCborParserError perr;
    const QCborValue cbor = QCborValue::fromCbor(blob, &perr);
    if (perr.error != QCborError::NoError)
        return BoxResult<QVariant>::failure(perr.errorString());
    if (!typeAccepts(type, cbor))
        return BoxResult<QVariant>::failure(QStringLiteral("not a %1 value").arg(typeName(type)));
    return BoxResult<QVariant>(cbor.toVariant());
}

Box::Box(BoxStore* store, const QString& name)
    : m_store(store)
    , m_name(name)
{
}

Box::~Box() = default;

BoxStatus Box::notOpen() const
{
    return BoxStatus::failure(
        QStringLiteral("Box not found. Did you forget to call openBox(\"%1\")?").arg(m_name));
}

QVariant Box::get(const BoxKey& key, const QVariant& defaultValue) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? defaultValue : it->second;
}

QList<BoxKey> Box::keys() const
{
    QList<BoxKey> out;
    out.reserve(qsizetype(m_entries.size()));
    for (const auto& e : m_entries)
        out.append(e.first);
    return out;
}

QVariantList Box::values() const
{
    QVariantList out;
    out.reserve(qsizetype(m_entries.size()));
    for (const auto& e : m_entries)
        out.append(e.second);
    return out;
}

BoxStatus Box::put(const BoxKey& key, const QVariant& value)
{
    return write(false, {}, { { key, value } });
}

BoxStatus Box::putAll(const EntryList& entries)
{
    return write(false, {}, entries);
}

BoxStatus Box::remove(const BoxKey& key)
{
    return write(false, { key }, {});
}

BoxStatus Box::removeAll(const QList<BoxKey>& keys)
{
    return write(false, keys, {});
}

BoxStatus Box::clear()
{
    return write(true, {}, {});
}

BoxStatus Box::replaceAll(const EntryList& entries)
{
    return write(true, {}, entries);
}

BoxStatus Box::update(const QList<BoxKey>& removals, const EntryList& puts)
{
    return write(false, removals, puts);
}

BoxStatus Box::setDiskWaitSkipped(bool skipped)
{
    if (!m_file)
        return notOpen();
    QString error;
    if (!m_file->exec(skipped ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", &error))
        return BoxStatus::failure(QStringLiteral("Box \"%1\": %2").arg(m_name, error));
    // Writes that skip the disk wait are bulk ones: their log goes to the worker.
    if (m_file->connection->checkpointer)
        m_file->connection->checkpointer->setBulk(skipped);
    return BoxStatus::success();
}

void Box::waitForCheckpoint()
{
    if (m_file && m_file->connection->checkpointer)
        m_file->connection->checkpointer->waitIdle();
}

BoxStatus Box::encode(
    const QList<BoxKey>& removals, const EntryList& puts, QList<Encoded>* out) const
{
    out->reserve(puts.size());
    for (const auto& [key, value] : puts) {
        if (!key.isValid())
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\": key must be an integer or a text").arg(m_name));
        if (key.isInt() && key.toInt() < 0)
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\": integer keys must not be negative (%2)")
                    .arg(m_name)
                    .arg(key.toInt()));
        const QCborValue cbor = QCborValue::fromVariant(value);
        if (!typeAccepts(m_type, cbor))
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\" takes %2 values; key %3 was given another type")
                    .arg(m_name, typeName(m_type), key.toString()));
        QByteArray blob = cbor.toCbor();
        if (!m_cipherKey.isEmpty()) {
            blob = Crypto::seal(m_cipherKey, blob);
            if (blob.isEmpty())
                return BoxStatus::failure(
                    QStringLiteral("Box \"%1\": encryption failed").arg(m_name));
        }
        // Memory holds what a later reopening would read back.
        out->append({ key, blob, cbor.toVariant() });
    }
    for (const BoxKey& key : removals) {
        if (!key.isValid())
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\": key must be an integer or a text").arg(m_name));
    }
    return BoxStatus::success();
}

bool Box::writeRows(
    bool clearFirst, const QList<BoxKey>& removals, const QList<Encoded>& encoded, QString* error)
{
    bool good = !clearFirst
        || m_file->exec(QByteArray("DELETE FROM " + m_file->table).constData(), error);
    for (qsizetype i = 0; good && i < removals.size(); ++i)
        good = m_file->writeDelete(removals[i], error);
    for (qsizetype i = 0; good && i < encoded.size(); ++i)
        good = m_file->writePut(encoded[i].key, encoded[i].blob, error);
    return good;
}

void Box::applyToMemory(bool clearFirst, const QList<BoxKey>& removals, QList<Encoded>& encoded)
{
    if (clearFirst)
        m_entries.clear();
    for (const BoxKey& key : removals)
        m_entries.erase(key);
    for (Encoded& e : encoded)
        m_entries.insert_or_assign(std::move(e.key), std::move(e.value));
    m_version = nextVersion();
}

BoxStatus Box::write(bool clearFirst, const QList<BoxKey>& removals, const EntryList& puts)
{
    if (!m_file)
        return notOpen();

    // Encode everything first so a bad value changes nothing.
    QList<Encoded> encoded;
    if (const BoxStatus st = encode(removals, puts, &encoded); !st) {
        if (m_store->m_txnDepth > 0)
            m_store->failTransaction(st.error);
        return st;
    }

    const int statements = (clearFirst ? 1 : 0) + int(removals.size()) + int(encoded.size());
    if (statements == 0)
        return BoxStatus::success();
    QString error;
    if (m_store->m_txnDepth > 0) {
        // Inside an open transaction: its commit makes this durable.
        BoxStore& store = *m_store;
        const bool joined
            = std::any_of(store.m_txnConnections.begin(), store.m_txnConnections.end(),
                [&](const auto& c) { return c.get() == m_file->connection.get(); });
        bool good = joined || m_file->exec("BEGIN IMMEDIATE", &error);
        if (good && !joined)
            store.m_txnConnections.push_back(m_file->connection);
        good = good && writeRows(clearFirst, removals, encoded, &error);
        if (!good) {
            error = QStringLiteral("Box \"%1\": %2").arg(m_name, error);
            store.failTransaction(error);
            return BoxStatus::failure(error);
        }
        applyToMemory(clearFirst, removals, encoded);
        if (!store.m_txnBoxes.contains(this))
            store.m_txnBoxes.append(this);
        return BoxStatus::success();
    }
    const bool batch = statements > 1;
    if (batch && !m_file->exec("BEGIN IMMEDIATE", &error))
        return BoxStatus::failure(QStringLiteral("Box \"%1\": %2").arg(m_name, error));
    bool good = writeRows(clearFirst, removals, encoded, &error);
    if (good && batch)
        good = m_file->exec("COMMIT", &error);
    if (!good) {
        if (batch)
            m_file->exec("ROLLBACK", nullptr);
        return BoxStatus::failure(QStringLiteral("Box \"%1\": %2").arg(m_name, error));
    }
    applyToMemory(clearFirst, removals, encoded);
    ++m_store->m_commits;
    return BoxStatus::success();
}

// ---- BoxStore ----

BoxStore::BoxStore() = default;

BoxStore::~BoxStore()
{
    closeAll();
}

BoxStore& BoxStore::instance()
{
    static BoxStore store;
    return store;
}

bool BoxStore::isValidBoxName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{1,100}$"));
    return re.match(name).hasMatch();
}

BoxStatus BoxStore::setDirectory(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (!QDir().mkpath(clean))
        return BoxStatus::failure(QStringLiteral("Cannot create the box folder %1").arg(clean));
    if (clean != m_dir)
        closeAll();
    m_dir = clean;
    return BoxStatus::success();
}

QString BoxStore::ownFilePath(const QString& name) const
{
    return m_dir + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

QString BoxStore::boxFilePath(const QString& name) const
{
    return ownFilePath(fileOwner(name));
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

BoxStatus BoxStore::writeTogether(const QList<BoxWrite>& writes)
{
    for (const BoxWrite& w : writes) {
        if (!w.box)
            return BoxStatus::failure(QStringLiteral("No box given"));
        if (!w.box->m_file)
            return w.box->notOpen();
        if (w.box->m_file->connection != writes.first().box->m_file->connection)
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\" does not share the file of box \"%2\"")
                    .arg(w.box->name(), writes.first().box->name()));
    }
    BoxTransaction transaction(*this);
    for (const BoxWrite& w : writes) {
        if (const BoxStatus written = w.box->update(w.removals, w.puts); !written)
            return written;
    }
    return transaction.commit();
}

void BoxStore::failTransaction(const QString& error)
{
    if (m_txnError.isEmpty())
        m_txnError = error;
}

BoxStatus BoxStore::endTransaction()
{
    QString error = m_txnError;
    bool good = error.isEmpty();
    for (const auto& connection : m_txnConnections) {
        if (good) {
            good = connection->exec("COMMIT", &error);
            if (good)
                ++m_commits;
        } else {
            connection->exec("ROLLBACK", nullptr);
        }
    }
    if (!good) {
        // Memory went ahead of the disk: read the boxes back.
        for (Box* b : std::as_const(m_txnBoxes)) {
            if (b->m_file)
                readEntries(b->m_file.get(), b->m_cipherKey, b->m_type, b->m_name, b->m_entries,
                    b->m_unreadable);
            b->m_version = nextVersion();
        }
    }
    m_txnConnections.clear();
    m_txnBoxes.clear();
    m_txnError.clear();
    return good ? BoxStatus::success() : BoxStatus::failure(error);
}

// ---- BoxTransaction ----

BoxTransaction::BoxTransaction(BoxStore& store)
    : m_store(store)
{
    ++m_store.m_txnDepth;
}

BoxTransaction::~BoxTransaction()
{
    if (m_open) {
        m_store.failTransaction(QStringLiteral("the transaction was left without a commit"));
        finish();
    }
}

BoxStatus BoxTransaction::commit()
{
    if (!m_open)
        return BoxStatus::failure(QStringLiteral("the transaction has ended"));
    return finish();
}

BoxStatus BoxTransaction::finish()
{
    m_open = false;
    if (--m_store.m_txnDepth > 0) {
        // Nested: the outermost one commits; report what is known so far.
        return m_store.m_txnError.isEmpty() ? BoxStatus::success()
                                            : BoxStatus::failure(m_store.m_txnError);
    }
    return m_store.endTransaction();
}

QString BoxStore::lockFilePath(const QString& name) const
{
    return m_dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

Box* BoxStore::slot(const QString& name)
{
    auto& p = m_boxes[name];
    if (!p)
        p.reset(new Box(this, name));
    return p.get();
}

Box* BoxStore::box(const QString& name) const
{
    const auto it = m_boxes.find(name);
    return it != m_boxes.end() && it->second->isOpen() ? it->second.get() : nullptr;
}

QStringList BoxStore::openBoxNames() const
{
    QStringList out;
    for (const auto& [name, b] : m_boxes) {
        if (b->isOpen())
            out.append(name);
    }
    return out;
}

bool BoxStore::boxExistsOnDisk(const QString& name) const
{
    return !m_dir.isEmpty() && isValidBoxName(name) && QFileInfo::exists(boxFilePath(name));
}

BoxResult<Box*> BoxStore::openBox(
    const QString& name, BoxValueType type, const QByteArray& cipherKey)
{
    using R = BoxResult<Box*>;
    if (!isValidBoxName(name))
        return R::failure(QStringLiteral("Invalid box name \"%1\"").arg(name));
    if (m_dir.isEmpty())
        return R::failure(QStringLiteral("The box store has no folder"));
    if (!cipherKey.isEmpty() && cipherKey.size() != 32)
        return R::failure(
            QStringLiteral("The encryption key must be 32 bytes, not %1").arg(cipherKey.size()));
    if (Box* open = box(name))
        return open;

    const QString owner = fileOwner(name);
    const BoxResult<std::shared_ptr<BoxConnection>> connection = connectionFor(owner);
    if (!connection)
        return R::failure(connection.error);
    auto file = std::make_unique<BoxFile>();
    file->connection = *connection;
    file->db = file->connection->db;
    file->table = owner == name ? QByteArray("entries") : "entries_" + name.toLatin1();
    if (owner != name) {
        if (!file->connection->hasTable(file->table)) {
            if (!sqlite3_get_autocommit(file->db))
                return R::failure(
                    QStringLiteral("Box \"%1\" cannot be made inside a transaction").arg(name));
            if (const BoxStatus moved = moveGuestFileIn(*file->connection, name, file->table);
                !moved)
                return R::failure(moved.error);
        }
        // Its own file is left only by a move cut short after its commit.
        for (const QString& suffix : companionSuffixes())
            QFile::remove(ownFilePath(name) + suffix);
    }

    Box* b = slot(name);
    b->m_entries.clear();
    b->m_unreadable = 0;
    b->m_version = nextVersion();
    if (const BoxStatus read
        = readEntries(file.get(), cipherKey, type, name, b->m_entries, b->m_unreadable);
        !read)
        return R::failure(read.error);

    if (sqlite3_prepare_v2(file->db,
            QByteArray("INSERT OR REPLACE INTO " + file->table + " (k, v) VALUES (?1, ?2)")
                .constData(),
            -1, &file->put, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v2(file->db,
               QByteArray("DELETE FROM " + file->table + " WHERE k = ?1").constData(), -1,
               &file->del, nullptr)
            != SQLITE_OK) {
        b->m_entries.clear();
        return R::failure(sqliteError(file->db, "cannot prepare"));
    }

    QFile lock(lockFilePath(name));
    if (lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        lock.write(QByteArray::number(QCoreApplication::applicationPid()));
        lock.close();
        file->lockPath = lock.fileName();
    }

    b->m_type = type;
    b->m_cipherKey = cipherKey;
    b->m_file = std::move(file);
    return b;
}

void BoxStore::closeBox(const QString& name)
{
    const auto it = m_boxes.find(name);
    if (it == m_boxes.end())
        return;
    Box* b = it->second.get();
    b->m_file.reset();
    b->m_entries.clear();
    b->m_version = nextVersion();
    b->m_cipherKey.clear();
}

void BoxStore::closeAll()
{
    for (const auto& entry : m_boxes)
        closeBox(entry.first);
}

BoxStatus BoxStore::deleteBoxFromDisk(const QString& name)
{
    if (!isValidBoxName(name))
        return BoxStatus::failure(QStringLiteral("Invalid box name \"%1\"").arg(name));
    closeBox(name);
    const QString owner = fileOwner(name);
    if (owner != name) {
        // Only its table goes; the file holds the host's entries.
        for (const QString& suffix : companionSuffixes())
            QFile::remove(ownFilePath(name) + suffix);
        QFile::remove(lockFilePath(name));
        if (m_dir.isEmpty() || !QFileInfo::exists(ownFilePath(owner)))
            return BoxStatus::success();
        const auto connection = connectionFor(owner);
        QString error;
        if (!connection
            || !(*connection)
                    ->exec(
                        QByteArray("DROP TABLE IF EXISTS entries_" + name.toLatin1()).constData(),
                        &error))
            return BoxStatus::failure(connection ? error : connection.error);
        return BoxStatus::success();
    }
    closeGuestsOf(name);
    for (const QString& suffix : companionSuffixes()) {
        const QString path = boxFilePath(name) + suffix;
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return BoxStatus::failure(QStringLiteral("Cannot delete %1").arg(path));
    }
    QFile::remove(lockFilePath(name));
    return BoxStatus::success();
}

BoxResult<QString> BoxStore::moveBoxAside(const QString& name)
{
    using R = BoxResult<QString>;
    if (!isValidBoxName(name))
        return R::failure(QStringLiteral("Invalid box name \"%1\"").arg(name));
    const bool guest = fileOwner(name) != name;
    // A placed box has only the file it kept before, if any, to move aside.
    if (guest && !QFileInfo::exists(ownFilePath(name)))
        return R::failure(QStringLiteral("Box \"%1\" is kept in the file of box \"%2\"")
                              .arg(name, fileOwner(name)));
    closeBox(name);
    if (!guest)
        closeGuestsOf(name);
    const QString file = ownFilePath(name);
    const QString base = file + QStringLiteral(".corrupted-")
        + Clock::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // One name for the database and its WAL, so the moved copy stays whole
    // and an earlier moved copy is never overwritten.
    auto taken = [](const QString& stem) {
        for (const QString& suffix : companionSuffixes()) {
            if (QFileInfo::exists(stem + suffix))
                return true;
        }
        return false;
    };
    QString stem = base;
    for (int n = 2; taken(stem); ++n)
        stem = base + QLatin1Char('-') + QString::number(n);
    QString moved;
    QList<std::pair<QString, QString>> done;
    for (const QString& suffix : companionSuffixes()) {
        const QString from = file + suffix;
        if (!QFileInfo::exists(from))
            continue;
        const QString to = stem + suffix;
        if (!QFile::rename(from, to)) {
            // Put back what was moved: a new database must never meet the
            // old one's WAL.
            for (const auto& [original, aside] : done)
                QFile::rename(aside, original);
            return R::failure(QStringLiteral("Cannot move %1 aside").arg(from));
        }
        done.append({ from, to });
        if (suffix.isEmpty())
            moved = to;
    }
    QFile::remove(lockFilePath(name));
    return moved;
}
