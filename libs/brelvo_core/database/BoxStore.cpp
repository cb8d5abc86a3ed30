/*
 * Keeps the boxes of one folder by name, each read whole into memory from an SQLite table. A
 * folder must be set before openBox(), which finds the file holding the box, takes its connection,
 * reads the rows, prepares the write statements and only then attaches the BoxFile that makes the
 * box count as open. Closing drops that file and the entries but keeps the Box object, which a
 * later opening fills again. Both settle a pending background write first, as its rows go through
 * the files of open boxes.
 */
#include "BoxStore.h"

#include "BoxFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace BoxStoreDetail;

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

// The folder is made before anything is closed, so a failure leaves the open boxes and the old
// folder as they were. Setting the same folder again closes nothing.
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

QString BoxStore::lockFilePath(const QString& name) const
{
    return m_dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

// Makes the Box on first use, still closed; box() hides it until it has a file.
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
    // A box already open is returned as it stands, with the type and key of its first opening.
    if (Box* open = box(name))
        return open;
    settleBackground();

    const QString owner = fileOwner(name);
    const BoxResult<std::shared_ptr<BoxConnection>> connection = connectionFor(owner);
    if (!connection)
        return R::failure(connection.error);
    auto file = std::make_unique<BoxFile>();
    file->connection = *connection;
    file->db = file->connection->db;
    // A box in its own file uses the table "entries"; a box "notes" placed in another's file uses
    // "entries_notes".
    file->table = owner == name ? QByteArray("entries") : "entries_" + name.toLatin1();
    if (owner != name) {
        if (!file->connection->hasTable(file->table)) {
            // Autocommit is off while a transaction is open on this connection.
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
    // The entries were just cleared, so the version changes even if the opening fails further on.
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
        // The rows were already read, but without a file the box stays closed and must read as
        // empty. A statement already prepared is finalized by the BoxFile's destructor.
        b->m_entries.clear();
        return R::failure(sqliteError(file->db, "cannot prepare"));
    }

    QFile lock(lockFilePath(name));
    if (lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        lock.write(QByteArray::number(QCoreApplication::applicationPid()));
        lock.close();
        // Set only once the lock file was written, so the BoxFile removes just a lock it made;
        // failing to write one does not stop the opening.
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
    // This must precede the reset below: the writer thread uses the box's file and statements
    // until its rows are written.
    settleBackground();
    Box* b = it->second.get();
    b->m_file.reset();
    b->m_entries.clear();
    b->m_version = nextVersion();
    b->m_cipherKey.clear();
}

void BoxStore::closeAll()
{
    // closeBox() leaves the map's elements in place, so the iteration stays valid.
    for (const auto& entry : m_boxes)
        closeBox(entry.first);
}
