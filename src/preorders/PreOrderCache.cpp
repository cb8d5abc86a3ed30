/*
 * Keeps pre-orders in two places: the full document of each order in the database and a short
 * entry per order in one JSON list in the key-value store. cacheOrders writes the documents first,
 * then rebuilds, prunes and writes the list; updateFields changes both copies of a single order.
 * The list is read, altered and written back whole. Without a database the documents are skipped,
 * but cacheOrders still keeps the list.
 */
#include "PreOrderCache.h"

#include "DatabaseService.h"
#include "Preferences.h"
#include "PreOrderRows.h"
#include "StoredJsonList.h"

#include <QHash>

#include <stdexcept>

namespace {
const QString kCachedAt = QStringLiteral("cached_at");
const QString kScheduledAt = QStringLiteral("scheduled_at");
const QString kIdKey = QStringLiteral("id");

// A date-time text; invalid for anything else.
QDateTime cacheTimeOf(const QJsonValue& value)
{
    if (!value.isString())
        return {};
    QString text = value.toString().trimmed();
    // A blank between date and time, at position 10 after "yyyy-MM-dd", is turned into the "T" of
    // the ISO form before parsing.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

[[noreturn]] void throwStoreError(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}
} // namespace

PreOrderCache::PreOrderCache(DatabaseService* database, Preferences& store)
    : m_database(database)
    , m_index(store)
{
}

PreOrderCache::PreOrderCache(DatabaseService* database)
    : PreOrderCache(database, Preferences::keyValueStore())
{
}

QJsonArray PreOrderCache::readIndex() const
{
    return StoredJsonList::read(m_index, QLatin1String(kIndexKey));
}

void PreOrderCache::writeIndex(const QJsonArray& entries)
{
    StoredJsonList::write(m_index, QLatin1String(kIndexKey), entries);
}

QJsonArray PreOrderCache::prune(const QJsonArray& entries, const QDateTime& now)
{
    // The limit is 2592000 seconds (30 days) before now, and an entry exactly on it is dropped.
    // Future times stay. The cached time is used only if the scheduled one is absent or null; a
    // scheduled value that cannot be read keeps the entry.
    const QDateTime oldest = now.addSecs(-kKeepSeconds);
    QJsonArray kept;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue scheduled = entry.value(kScheduledAt);
        const QDateTime time = cacheTimeOf(
            scheduled.isUndefined() || scheduled.isNull() ? entry.value(kCachedAt) : scheduled);
        if (!time.isValid() || time > oldest)
            kept.append(value);
    }
    return kept;
}

QJsonObject PreOrderCache::indexEntry(const QJsonObject& order, const QDateTime& now)
{
    QJsonObject entry { { kIdKey, order.value(kIdKey) } };
    for (const char* key : { "order_serial_no", "scheduled_at", "status", "payment_status", "updated_at" }) {
        const QJsonValue value = order.value(QLatin1String(key));
        // Missing fields are stored as null, so each entry has the same keys; a null
        // "scheduled_at" makes prune use "cached_at".
        entry.insert(QLatin1String(key), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    }
    // The text carries no zone offset, and cacheTimeOf reads such a text as local time.
    entry.insert(kCachedAt, now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    return entry;
}

std::optional<QJsonObject> PreOrderCache::document(qint64 orderId) const
{
    if (!m_database)
        return std::nullopt;
    const auto stored = m_database->getCachedOrderDetails(orderId);
    // A failed read throws, while an order that is simply not stored gives nothing.
    if (!stored)
        throwStoreError(stored.error);
    if (!stored.value)
        return std::nullopt;
    return QJsonObject::fromVariantMap(*stored.value);
}

// Needs a database: cacheOrders tests for one first, and updateFields has already returned when
// document() found none.
void PreOrderCache::store(qint64 orderId, const QJsonObject& document)
{
    const BoxStatus saved = m_database->saveCachedOrderDetails(orderId, document.toVariantMap());
    if (!saved)
        throwStoreError(saved.error);
}

void PreOrderCache::cacheOrders(const QList<QJsonObject>& orders, const QDateTime& now)
{
    if (m_database) {
        for (const QJsonObject& order : orders) {
            if (const auto id = PreOrderRows::integerId(order.value(kIdKey)))
                store(*id, order);
        }
    }
    // Each listed order's entry replaces its older ones and goes last; an
    // order listed twice keeps its last copy.
    QHash<qint64, qsizetype> lastListed;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        // A later insert overwrites the earlier position. For ids 7, 9, 7 the map holds 7 at 2 and
        // 9 at 1, so the index gets 9 and then 7.
        if (const auto id = PreOrderRows::integerId(orders[i].value(kIdKey)))
            lastListed.insert(*id, i);
    }
    QJsonArray index;
    for (const QJsonValue& entry : readIndex()) {
        const auto id = PreOrderRows::integerId(entry.toObject().value(kIdKey));
        // Old entries without an integer id cannot be matched to a listed order and are carried
        // over.
        if (!id || !lastListed.contains(*id))
            index.append(entry);
    }
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const auto id = PreOrderRows::integerId(orders[i].value(kIdKey));
        if (id && lastListed.value(*id) == i)
            index.append(indexEntry(orders[i], now));
    }
    // Pruning comes last and covers the new entries too: an order scheduled over 30 days ago has
    // its document stored but gets no index entry.
    writeIndex(prune(index, now));
}

std::optional<QJsonObject> PreOrderCache::updateFields(qint64 orderId, const QJsonObject& fields)
{
    std::optional<QJsonObject> merged = document(orderId);
    if (!merged)
        return std::nullopt;
    // Top-level fields are replaced or added; a nested object is replaced whole, not merged.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        merged->insert(it.key(), it.value());
    store(orderId, *merged);
    QJsonArray index = readIndex();
    for (qsizetype i = 0; i < index.size(); ++i) {
        QJsonObject entry = index[i].toObject();
        // An entry without an integer id compares as different and is passed over.
        if (PreOrderRows::integerId(entry.value(kIdKey)) != orderId)
            continue;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            entry.insert(it.key(), it.value());
        // toObject() gave a copy, so the changed entry has to be put back. Its "cached_at" stays
        // unless the fields contain one.
        index[i] = entry;
        break;
    }
    writeIndex(index);
    return merged;
}
