#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <concepts>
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

// Outcome of a store operation; failures carry the store's error text.
struct BoxStatus {
    QString error;

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static BoxStatus success() { return {}; }
    static BoxStatus failure(const QString& message)
    {
        return { message.isEmpty() ? QStringLiteral("error") : message };
    }
};

// A value or the error that prevented it.
template <typename T> struct BoxResult {
    T value {};
    QString error;

    BoxResult() = default;
    BoxResult(T v)
        : value(std::move(v))
    {
    }
    static BoxResult failure(const QString& message)
    {
        BoxResult r;
        r.error = message.isEmpty() ? QStringLiteral("error") : message;
        return r;
    }
    static BoxResult failure(const BoxStatus& status) { return failure(status.error); }

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    BoxStatus status() const { return { error }; }
    const T& operator*() const& { return value; }
    T& operator*() & { return value; }
    // By value on a temporary, so `for (x : *db.getSomething())` is safe.
    T operator*() && { return std::move(value); }
    const T* operator->() const { return &value; }
    T* operator->() { return &value; }
};

// A box key: a non-negative integer or a text. Integer keys order before text
// keys; integers numerically, texts by UTF-16 code units.
class BoxKey {
public:
    BoxKey() = default; // invalid
    template <std::integral T>
    BoxKey(T value)
        : m_kind(Kind::Integer)
        , m_int(qint64(value))
    {
    }
    BoxKey(const QString& text)
        : m_kind(Kind::Text)
        , m_text(text)
    {
    }
    BoxKey(const char* text)
        : m_kind(Kind::Text)
        , m_text(QString::fromUtf8(text))
    {
    }
    BoxKey(QLatin1StringView text)
        : m_kind(Kind::Text)
        , m_text(text)
    {
    }

    // Integers (and whole doubles) give integer keys, strings text keys;
    // anything else gives an invalid key.
    static BoxKey fromVariant(const QVariant& value);

    bool isValid() const { return m_kind != Kind::Invalid; }
    bool isInt() const { return m_kind == Kind::Integer; }
    bool isText() const { return m_kind == Kind::Text; }
    qint64 toInt() const { return m_int; }
    const QString& text() const { return m_text; }
    // Decimal text of an integer key, or the text key itself.
    QString toString() const;
    QVariant toVariant() const;

    friend bool operator==(const BoxKey& a, const BoxKey& b)
    {
        return a.m_kind == b.m_kind && a.m_int == b.m_int && a.m_text == b.m_text;
    }
    friend bool operator<(const BoxKey& a, const BoxKey& b)
    {
        if (a.m_kind != b.m_kind)
            return a.m_kind < b.m_kind;
        return a.isInt() ? a.m_int < b.m_int : a.m_text < b.m_text;
    }

private:
    enum class Kind { Invalid, Integer, Text };
    Kind m_kind = Kind::Invalid;
    qint64 m_int = 0;
    QString m_text;
};

// What values a box takes.
enum class BoxValueType { Any, Map, Integer, Text };

class BoxStore;
struct BoxFile;
struct BoxConnection;
class Box;

// One box's share of a write to several boxes of one file.
struct BoxWrite {
    Box* box = nullptr;
    QList<BoxKey> removals;
    QList<std::pair<BoxKey, QVariant>> puts;
};

class Box {
public:
    using Entries = std::map<BoxKey, QVariant>;
    using EntryList = QList<std::pair<BoxKey, QVariant>>;

    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const { return m_name; }
    BoxValueType valueType() const { return m_type; }
    bool isEncrypted() const { return !m_cipherKey.isEmpty(); }
    bool isOpen() const { return m_file != nullptr; }

    // Reads (from memory). A closed box reads as empty.
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const BoxKey& key) const { return m_entries.count(key) > 0; }
    QVariant get(const BoxKey& key, const QVariant& defaultValue = {}) const;
    QList<BoxKey> keys() const;
    QVariantList values() const;
    // Ordered view of the entries; valid until the next write or close.
    const Entries& entries() const { return m_entries; }
    // Entries the last opening could not read (skipped, left on disk).
    int unreadableOnOpen() const { return m_unreadable; }
    // Changes whenever the entries do (a write, a reopening); no two boxes
    // or states share a value, so a reader can tell its copy is current.
    quint64 version() const { return m_version; }
    // One stored value as an opening reads it back: opened with the cipher
    // key when given, decoded from CBOR and checked against the box's type;
    // the reason it cannot be read otherwise.
    static BoxResult<QVariant> decodeStored(
        const QByteArray& stored, const QByteArray& cipherKey, BoxValueType type);

    // Writes: durable on disk when they return ok; memory changes only then.
    BoxStatus put(const BoxKey& key, const QVariant& value);
    BoxStatus putAll(const EntryList& entries);
    BoxStatus remove(const BoxKey& key);
    BoxStatus removeAll(const QList<BoxKey>& keys);
    BoxStatus clear();
    // Empties the box and writes the entries, in one transaction.
    BoxStatus replaceAll(const EntryList& entries);
    // Removes the keys, then writes the entries, in one transaction.
    BoxStatus update(const QList<BoxKey>& removals, const EntryList& puts);
    // For a box that copies another source: while on, a write returns once
    // its transaction is in the box's log, without waiting for the disk; a
    // power cut may lose the latest such writes, never part of one. They
    // reach the disk with the next synced write or checkpoint.
    BoxStatus setDiskWaitSkipped(bool skipped);
    // Waits until the log copied into the database file on the checkpoint
    // thread has caught up with this box's writes so far.
    void waitForCheckpoint();

private:
    friend class BoxStore;
    struct Encoded {
        BoxKey key;
        QByteArray blob;
        QVariant value;
    };
    Box(BoxStore* store, const QString& name);
    BoxStatus notOpen() const;
    BoxStatus write(bool clearFirst, const QList<BoxKey>& removals, const EntryList& puts);
    // The three steps of a write: values checked and encoded, rows written
    // inside the caller's transaction, memory changed after the commit.
    BoxStatus encode(const QList<BoxKey>& removals, const EntryList& puts, QList<Encoded>* out) const;
    bool writeRows(bool clearFirst, const QList<BoxKey>& removals, const QList<Encoded>& encoded,
        QString* error);
    void applyToMemory(bool clearFirst, const QList<BoxKey>& removals, QList<Encoded>& encoded);

    BoxStore* m_store;
    QString m_name;
    BoxValueType m_type = BoxValueType::Any;
    QByteArray m_cipherKey;
    std::unique_ptr<BoxFile> m_file;
    Entries m_entries;
    int m_unreadable = 0;
    quint64 m_version = 0;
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

    // The database file holding the box's entries.
    QString boxFilePath(const QString& name) const;
    // Write transactions committed so far, each one wait for the disk
    // (tests and benchmarks count them).
    quint64 commits() const { return m_commits; }
    QString lockFilePath(const QString& name) const;
    static bool isValidBoxName(const QString& name);

private:
    friend class Box;
    friend class BoxTransaction;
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

// Writes made while one is open are shown in memory at once and reach the
// disk together when it commits: one transaction, one disk wait, per file
// written. A failed write, or a transaction left uncommitted, undoes them
// all (the boxes are read back from disk). One opened inside another joins
// it. Never hold one open across a wait: nothing written is durable until
// the commit.
class BoxTransaction {
public:
    explicit BoxTransaction(BoxStore& store);
    ~BoxTransaction();
    BoxTransaction(const BoxTransaction&) = delete;
    BoxTransaction& operator=(const BoxTransaction&) = delete;

    BoxStatus commit();

private:
    BoxStatus finish();
    BoxStore& m_store;
    bool m_open = true;
};
