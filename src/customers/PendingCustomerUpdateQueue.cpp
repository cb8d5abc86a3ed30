/*
 * Keeps customer edits in one stored JSON list and sends them to the back office later. queue
 * folds a new edit into the waiting entry of the same customer; flush sends a snapshot of the
 * list, then reads the list again and writes back what must stay. Because edits can be queued
 * while a send is awaited, flush tells old entries from new ones by their compact JSON text.
 */
#include "PendingCustomerUpdateQueue.h"

#include "ApiService.h"
#include "JsonKinds.h"
#include "Preferences.h"
#include "StoredJsonList.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

#include <exception>
#include <optional>

namespace {
const QString kCustomerUpdateQueueTag = QStringLiteral("[PendingCustomerUpdateQueue] ");
// Shared by all instances, as the stored list is; a second pass over that list would send its
// entries twice.
bool s_customerUpdatesFlushing = false;

std::optional<qint64> customerUpdateIdOf(const QJsonObject& entry)
{
    const QJsonValue id = entry.value(QLatin1String("user_id"));
    if (!JsonKinds::isInteger(id))
        return std::nullopt;
    return id.toInteger();
}
}

PendingCustomerUpdateQueue::PendingCustomerUpdateQueue(Preferences& store)
    : m_store(store)
{
}

PendingCustomerUpdateQueue::PendingCustomerUpdateQueue()
    : PendingCustomerUpdateQueue(Preferences::keyValueStore())
{
}

QJsonArray PendingCustomerUpdateQueue::_readAll() const
{
    return StoredJsonList::read(m_store, QLatin1String(kStoreKey));
}

void PendingCustomerUpdateQueue::_writeAll(const QJsonArray& entries)
{
    StoredJsonList::write(m_store, QLatin1String(kStoreKey), entries);
}

void PendingCustomerUpdateQueue::queue(qint64 userId, const QVariantMap& data)
{
    // A second offline edit must not lose the first one's fields.
    QJsonObject merged;
    QJsonArray entries;
    for (const QJsonValue& value : _readAll()) {
        const QJsonObject entry = value.toObject();
        // An entry without a whole-number id gives nullopt, which equals no userId, so it is
        // carried over untouched.
        if (customerUpdateIdOf(entry) == userId) {
            const QJsonObject earlier = entry.value(QLatin1String("data")).toObject();
            for (auto it = earlier.begin(); it != earlier.end(); ++it)
                merged.insert(it.key(), it.value());
        } else {
            entries.append(value);
        }
    }
    const QJsonObject later = QJsonObject::fromVariantMap(data);
    // Inserted after the earlier fields, so the new values win: a queued name A and phone 1 with a
    // later phone 2 becomes name A and phone 2.
    for (auto it = later.begin(); it != later.end(); ++it)
        merged.insert(it.key(), it.value());
    entries.append(QJsonObject { { QStringLiteral("user_id"), userId }, { QStringLiteral("data"), merged } });
    _writeAll(entries);
}

QCoro::Task<> PendingCustomerUpdateQueue::flush(const ApiService& api)
{
    if (s_customerUpdatesFlushing)
        co_return;
    // A local of the coroutine, so it spans the awaits below until the pass ends.
    const StoredJsonList::FlagGuard guard(s_customerUpdatesFlushing);
    const QJsonArray snapshot = _readAll();
    if (snapshot.isEmpty())
        co_return;
    QSet<QString> sent;
    QSet<QString> started;
    QPointer<const ApiService> alive(&api);
    for (const QJsonValue& value : snapshot) {
        const QJsonObject entry = value.toObject();
        // Noted before the checks, so that an entry skipped as unreadable is not mistaken for a
        // newly queued one when the list is read again.
        started.insert(StoredJsonList::compact(entry));
        const std::optional<qint64> id = customerUpdateIdOf(entry);
        const QJsonValue data = entry.value(QLatin1String("data"));
        if (!id || !data.isObject()) {
            qWarning().noquote() << kCustomerUpdateQueueTag + QStringLiteral("kept an unreadable entry");
            continue;
        }
        // The client may have been destroyed during the previous await, so it is checked before
        // each send.
        if (!alive)
            break;
        // Stays false on a refusal and on an exception alike, so both leave the entry waiting.
        bool accepted = false;
        try {
            auto sending = api.updateCustomer(*id, data.toObject().toVariantMap());
            const ApiResponse response = co_await std::move(sending);
            accepted = response.success;
            if (!accepted)
                qWarning().noquote() << kCustomerUpdateQueueTag
                        + QStringLiteral("customer %1 kept: ").arg(*id) + response.message;
        } catch (const std::exception& e) {
            qWarning().noquote() << kCustomerUpdateQueueTag + QString::fromUtf8(e.what());
        }
        if (accepted)
            sent.insert(StoredJsonList::compact(entry));
    }
    // Edits queued meanwhile come last; one that merged into a waiting entry
    // already holds that entry's fields and replaces it.
    QJsonArray added;
    QSet<qint64> addedIds;
    // No await stands between this read and the final write, so an edit cannot be queued in
    // between and then overwritten.
    for (const QJsonValue& value : _readAll()) {
        if (started.contains(StoredJsonList::compact(value.toObject())))
            continue;
        added.append(value);
        if (const auto id = customerUpdateIdOf(value.toObject()))
            addedIds.insert(*id);
    }
    QJsonArray kept;
    for (const QJsonValue& value : snapshot) {
        const QJsonObject entry = value.toObject();
        const auto id = customerUpdateIdOf(entry);
        // Say customer 5 waits with a name, and a phone is queued during the send. The merged
        // entry has a new text and lands in added, so the old one goes here even if its send
        // failed.
        if (!sent.contains(StoredJsonList::compact(entry)) && !(id && addedIds.contains(*id)))
            kept.append(value);
    }
    for (const QJsonValue& value : added)
        kept.append(value);
    _writeAll(kept);
}
