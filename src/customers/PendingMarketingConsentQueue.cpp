/*
 * Keeps consent records in a stored JSON list until the back office has taken or refused them.
 * queue appends a record unless its text is already there; flush sends a snapshot and afterwards
 * merges the unsent records with those queued during the awaits. Records have no id, so their
 * compact JSON text serves as their identity in both.
 */
#include "PendingMarketingConsentQueue.h"

#include "StoredJsonList.h"

#include <QDebug>
#include <QSet>

#include <exception>

namespace {
const QString kConsentQueueTag = QStringLiteral("[PendingMarketingConsentQueue] ");
bool s_consentFlushing = false;
}

PendingMarketingConsentQueue::PendingMarketingConsentQueue(Preferences& store)
    : m_store(store)
{
}

QJsonArray PendingMarketingConsentQueue::_readAll() const
{
    const QJsonArray stored = StoredJsonList::read(m_store, QLatin1String(kStoreKey));
    // A single element that is not an object makes the whole list read as empty, so callers can
    // treat what they get as objects.
    for (const QJsonValue& record : stored)
        if (!record.isObject())
            return {};
    return stored;
}

void PendingMarketingConsentQueue::_writeAll(const QJsonArray& records)
{
    StoredJsonList::write(m_store, QLatin1String(kStoreKey), records);
}

int PendingMarketingConsentQueue::length() const
{
    return int(_readAll().size());
}

void PendingMarketingConsentQueue::queue(const QJsonObject& record)
{
    QJsonArray records = _readAll();
    const QString text = StoredJsonList::compact(record);
    for (const QJsonValue& queued : records)
        if (StoredJsonList::compact(queued.toObject()) == text)
            return;
    records.append(record);
    // With 200 records waiting, the 201st pushes out the first.
    while (records.size() > kLimit)
        records.removeFirst();
    _writeAll(records);
}

QCoro::Task<int> PendingMarketingConsentQueue::flush(Send send)
{
    // Two passes over the same list would send its records twice.
    if (s_consentFlushing)
        co_return 0;
    const StoredJsonList::FlagGuard guard(s_consentFlushing);
    const QJsonArray snapshot = _readAll();
    if (snapshot.isEmpty())
        co_return 0;
    int sent = 0;
    QJsonArray kept;
    QSet<QString> started;
    for (const QJsonValue& value : snapshot) {
        const QJsonObject record = value.toObject();
        started.insert(StoredJsonList::compact(record));
        // Preset so that a send that throws keeps the record.
        ConsentSend outcome = ConsentSend::retry;
        try {
            auto sending = send(record);
            outcome = co_await std::move(sending);
        } catch (const std::exception& e) {
            qWarning().noquote() << kConsentQueueTag + QStringLiteral("send failed: ")
                    + QString::fromUtf8(e.what());
        }
        if (outcome == ConsentSend::done)
            ++sent;
        else if (outcome == ConsentSend::retry)
            kept.append(record);
    }
    // The list is read again because records may have been queued during the awaits; those not in
    // the snapshot go behind the ones kept.
    for (const QJsonValue& value : _readAll())
        if (!started.contains(StoredJsonList::compact(value.toObject())))
            kept.append(value);
    _writeAll(kept);
    co_return sent;
}
