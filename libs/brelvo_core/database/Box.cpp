// A box's reads from memory and its writes through to its table.
#include "Box.h"

#include "BoxFile.h"
#include "BoxStore.h"

#include <algorithm>

using namespace BoxStoreDetail;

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
    m_store->settleBackground(m_file->connection.get());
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
    if (!m_file)
        return;
    m_store->settleBackground(m_file->connection.get());
    if (m_file->connection->checkpointer)
        m_file->connection->checkpointer->waitIdle();
}

void Box::settleBackground()
{
    if (m_file)
        m_store->settleBackground(m_file->connection.get());
}

bool Box::writeRows(bool clearFirst, const QList<BoxKey>& removals,
    const QList<BoxEncodedEntry>& encoded, QString* error)
{
    bool good = !clearFirst
        || m_file->exec(QByteArray("DELETE FROM " + m_file->table).constData(), error);
    for (qsizetype i = 0; good && i < removals.size(); ++i)
        good = m_file->writeDelete(removals[i], error);
    for (qsizetype i = 0; good && i < encoded.size(); ++i)
        good = m_file->writePut(encoded[i].key, encoded[i].blob, error);
    return good;
}

void Box::applyToMemory(
    bool clearFirst, const QList<BoxKey>& removals, QList<BoxEncodedEntry>& encoded)
{
    if (clearFirst)
        m_entries.clear();
    for (const BoxKey& key : removals)
        m_entries.erase(key);
    for (BoxEncodedEntry& e : encoded)
        m_entries.insert_or_assign(std::move(e.key), std::move(e.value));
    m_version = nextVersion();
}

BoxStatus Box::write(bool clearFirst, const QList<BoxKey>& removals, const EntryList& puts)
{
    if (!m_file)
        return notOpen();
    m_store->settleBackground(m_file->connection.get());

    // Encode everything first so a bad value changes nothing.
    QList<BoxEncodedEntry> encoded;
    const BoxStatus encoding = encoder().encode(puts, &encoded);
    return writeEncoded(clearFirst, removals, encoded, encoding);
}

BoxStatus Box::updateEncoded(const QList<BoxKey>& removals, BoxEncodedPuts puts)
{
    if (!m_file)
        return notOpen();
    m_store->settleBackground(m_file->connection.get());
    if (puts.encoder == encoder())
        return writeEncoded(false, removals, puts.entries, BoxStatus::success());
    // Encoded for another opening (another type or key): encoded again.
    EntryList values;
    values.reserve(puts.entries.size());
    for (BoxEncodedEntry& e : puts.entries)
        values.append({ std::move(e.key), std::move(e.value) });
    return write(false, removals, values);
}

BoxStatus Box::writeEncoded(bool clearFirst, const QList<BoxKey>& removals,
    QList<BoxEncodedEntry>& encoded, BoxStatus encoding)
{
    for (qsizetype i = 0; encoding && i < removals.size(); ++i) {
        if (!removals[i].isValid())
            encoding = BoxStatus::failure(
                QStringLiteral("Box \"%1\": key must be an integer or a text").arg(m_name));
    }
    if (!encoding) {
        if (m_store->m_txnDepth > 0)
            m_store->failTransaction(encoding.error);
        return encoding;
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
