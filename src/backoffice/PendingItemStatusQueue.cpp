#include "PendingItemStatusQueue.h"

#include "ApiService.h"
#include "Preferences.h"
#include "StoredJsonList.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

#include <cmath>

namespace {
bool s_flushing = false;

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return value.toInteger();
}

// At most one entry per item: a later entry wins and keeps its place.
QJsonArray latestPerItem(const QJsonArray& entries)
{
    QSet<QString> seen;
    QJsonArray kept;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString id
            = entries[i].toObject().value(QLatin1String("item_id")).toVariant().toString();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        kept.prepend(entries[i]);
    }
    return kept;
}
}

PendingItemStatusQueue::PendingItemStatusQueue(Preferences& store)
    : m_store(store)
{
}

PendingItemStatusQueue::PendingItemStatusQueue()
    : PendingItemStatusQueue(Preferences::keyValueStore())
{
}

QJsonArray PendingItemStatusQueue::_readAll() const
{
    return StoredJsonList::read(m_store, QLatin1String(kStoreKey));
}

void PendingItemStatusQueue::_writeAll(const QJsonArray& entries)
{
    StoredJsonList::write(m_store, QLatin1String(kStoreKey), entries);
}

void PendingItemStatusQueue::queue(qint64 itemId, int status, const QJsonObject& product)
{
    QJsonArray entries;
    for (const QJsonValue& entry : _readAll())
        if (integerOf(entry.toObject().value(QLatin1String("item_id"))) != itemId)
            entries.append(entry);
    entries.append(QJsonObject { { QStringLiteral("item_id"), itemId },
        { QStringLiteral("status"), status }, { QStringLiteral("product"), product } });
    _writeAll(entries);
}

QCoro::Task<> PendingItemStatusQueue::flush(const ApiService& api)
{
    if (s_flushing)
        co_return;
    const StoredJsonList::FlagGuard guard(s_flushing);
    const QJsonArray snapshot = _readAll();
    if (snapshot.isEmpty())
        co_return;
    QJsonArray kept;
    QSet<QString> sent;
    QPointer<const ApiService> alive(&api);
    for (const QJsonValue& value : snapshot) {
        // A client gone meanwhile: the rest waits for the next flush.
        if (!alive)
            break;
        const QJsonObject entry = value.toObject();
        sent.insert(StoredJsonList::compact(entry));
        const auto itemId = integerOf(entry.value(QLatin1String("item_id")));
        const auto status = integerOf(entry.value(QLatin1String("status")));
        const QJsonValue product = entry.value(QLatin1String("product"));
        bool accepted = false;
        if (itemId && status && product.isObject()) {
            const QJsonObject row = product.toObject();
            accepted = co_await api.updateProductStatus(*itemId, int(*status), row);
        }
        if (!accepted)
            kept.append(value);
    }
    // Changes queued while the entries were being sent stay, after the kept
    // ones; where one replaced a kept entry, the newer wins.
    QJsonArray merged = kept;
    for (const QJsonValue& value : _readAll())
        if (!sent.contains(StoredJsonList::compact(value.toObject())))
            merged.append(value);
    _writeAll(latestPerItem(merged));
}
