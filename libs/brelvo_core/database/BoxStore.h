#pragma once

#include "Box.h"
#include "BoxBackgroundWrite.h"
#include "BoxKey.h"
#include "BoxStatus.h"
#include "BoxTransaction.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The on-disk box store: named boxes of key/value entries, one SQLite file per
// box in one folder (WAL, synchronous=FULL, so a write that returned is on
// disk, unless its box skips the disk wait). A box placed in another box's
// file keeps its entries in a table of that file, so writes to both can be
// one transaction with one disk wait. Every open box mirrors its entries in an ordered in-memory map, so
// reads never touch the disk. Values are kept as CBOR; an encrypted box seals
// each value with AES-256-GCM. An open box holds "<name>.lock" in the folder.
// Everything runs on the GUI thread; all calls are synchronous.

struct BoxConnection;

// One box's share of a write to several boxes of one file.
struct BoxWrite {
    Box* box = nullptr;
    QList<BoxKey> removals;
    QList<std::pair<BoxKey, QVariant>> puts;
};

class BoxStore {
public:
    BoxStore();
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // The process store.
    static BoxStore& instance();

    // Points the store at a folder (created when missing). Boxes open in
    // another folder are closed first.
    BoxStatus setDirectory(const QString& path);
    QString directory() const { return m_dir; }

    // Opens a box (or returns it when already open). Names are lower-case
    // letters, digits and "_". A cipher key, when given, is 32 bytes.
    BoxResult<Box*> openBox(const QString& name, BoxValueType type = BoxValueType::Any,
        const QByteArray& cipherKey = {});
    // The open box of that name, or nullptr. A Box pointer stays valid for
    // the store's life; after closing it reads empty and refuses writes.
    Box* box(const QString& name) const;
    bool isBoxOpen(const QString& name) const { return box(name) != nullptr; }
    QStringList openBoxNames() const;

    void closeBox(const QString& name);
    void closeAll();
    // Closes the box and removes its files.
    BoxStatus deleteBoxFromDisk(const QString& name);
    // Closes the box and renames its files with ".corrupted-<time>" so a new
    // empty box can be made; nothing is deleted. Gives the new database path.
    BoxResult<QString> moveBoxAside(const QString& name);
    bool boxExistsOnDisk(const QString& name) const;

    // Keeps the guest box's entries in the host box's file from the next
    // opening of the guest on; a guest file left from before is moved in
    // (in one transaction) and then removed.
    void placeInFileOf(const QString& guest, const QString& host);
    // The box whose file holds this box's entries (itself unless placed).
    QString fileOwner(const QString& name) const;
    // Writes to several boxes of one file in one transaction: all or none,
    // one disk wait. Fails, writing nothing, when the boxes do not share a file.
    BoxStatus writeTogether(const QList<BoxWrite>& writes);

    // Writes the boxes' puts encoded ahead on the store's writer thread (see
    // BoxBackgroundWrite), after the one before it is settled. Inside a
    // transaction, or when a box or key is refused, nothing goes to the
    // writer: the write is made (or refused) here and is settled already.
    std::shared_ptr<BoxBackgroundWrite> writeInBackground(
        QList<BoxEncodedWrite> writes, BoxDiskWait diskWait = BoxDiskWait::Skipped);
    // Blocks until the writer thread has written the rows it was given; their
    // memory follows from the event loop (tests, benchmarks).
    void waitForBackgroundRows() const;

    // The database file holding the box's entries.
    QString boxFilePath(const QString& name) const;
    // Write transactions committed so far, each one wait for the disk
    // (tests and benchmarks count them).
    quint64 commits() const { return m_commits; }
    QString lockFilePath(const QString& name) const;
    static bool isValidBoxName(const QString& name);

private:
    friend class Box;
    friend class BoxBackgroundWrite;
    friend class BoxTransaction;
    // Settles the background write in flight first, when it goes through
    // that file (any file when none is given): every use of a file does.
    void settleBackground(const BoxConnection* connection = nullptr);
    std::shared_ptr<BoxBackgroundWrite> m_background;
    void failTransaction(const QString& error);
    BoxStatus endTransaction();
    Box* slot(const QString& name);
    QString ownFilePath(const QString& name) const;
    BoxResult<std::shared_ptr<BoxConnection>> connectionFor(const QString& owner);
    BoxStatus moveGuestFileIn(BoxConnection& connection, const QString& guest, const QByteArray& table);
    void closeGuestsOf(const QString& host);
    std::map<QString, std::unique_ptr<Box>> m_boxes;
    std::map<QString, std::weak_ptr<BoxConnection>> m_connections; // by owning box
    QHash<QString, QString> m_hosts; // guest -> host
    quint64 m_commits = 0;
    int m_txnDepth = 0;
    QString m_txnError;
    std::vector<std::shared_ptr<BoxConnection>> m_txnConnections;
    QList<Box*> m_txnBoxes;
    QString m_dir;
};
