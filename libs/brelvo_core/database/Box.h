#pragma once

#include "BoxKey.h"
#include "BoxStatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>

// What values a box takes.
enum class BoxValueType { Any, Map, Integer, Text };

class BoxStore;
struct BoxFile;

// One value checked and encoded for a box: the bytes stored, and the value
// memory keeps (what a later reopening would read back).
struct BoxEncodedEntry {
    BoxKey key;
    QByteArray blob;
    QVariant value;
};

// How an open box checks and encodes its values. A copy encodes on any
// thread, so the encoding of a large write can leave the box's thread.
class BoxEncoder {
public:
    BoxStatus encode(
        const QList<std::pair<BoxKey, QVariant>>& puts, QList<BoxEncodedEntry>* out) const;
    friend bool operator==(const BoxEncoder&, const BoxEncoder&) = default;

private:
    friend class Box;
    QString m_name;
    BoxValueType m_type = BoxValueType::Any;
    QByteArray m_cipherKey;
};

// Puts encoded ahead by a box's encoder, for that box's updateEncoded().
struct BoxEncodedPuts {
    BoxEncoder encoder;
    QList<BoxEncodedEntry> entries;
};

// One open box: its entries in memory, written through to its table.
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
    // The encoder of the box as it is open now.
    BoxEncoder encoder() const;
    // update() with puts encoded ahead (on another thread); puts encoded for
    // another opening of the box are encoded again first.
    BoxStatus updateEncoded(const QList<BoxKey>& removals, BoxEncodedPuts puts);
    // For a box that copies another source: while on, a write returns once
    // its transaction is in the box's log, without waiting for the disk; a
    // power cut may lose the latest such writes, never part of one. They
    // reach the disk with the next synced write or checkpoint.
    BoxStatus setDiskWaitSkipped(bool skipped);
    // Waits until the log copied into the database file on the checkpoint
    // thread has caught up with this box's writes so far.
    void waitForCheckpoint();
    // Settles a write in flight on the store's writer thread through this
    // box's file, so a read that a write of it will follow sees that write.
    void settleBackground();

private:
    friend class BoxStore;
    friend class BoxBackgroundWrite;
    Box(BoxStore* store, const QString& name);
    BoxStatus notOpen() const;
    BoxStatus write(bool clearFirst, const QList<BoxKey>& removals, const EntryList& puts);
    // The three steps of a write: values checked and encoded (encoding tells
    // how that went), rows written inside the caller's transaction, memory
    // changed after the commit.
    BoxStatus writeEncoded(bool clearFirst, const QList<BoxKey>& removals,
        QList<BoxEncodedEntry>& encoded, BoxStatus encoding);
    bool writeRows(bool clearFirst, const QList<BoxKey>& removals,
        const QList<BoxEncodedEntry>& encoded, QString* error);
    void applyToMemory(
        bool clearFirst, const QList<BoxKey>& removals, QList<BoxEncodedEntry>& encoded);

    BoxStore* m_store;
    QString m_name;
    BoxValueType m_type = BoxValueType::Any;
    QByteArray m_cipherKey;
    std::unique_ptr<BoxFile> m_file;
    Entries m_entries;
    int m_unreadable = 0;
    quint64 m_version = 0;
};
