#include "PendingAddressQueue.h"

#include "ApiService.h"
#include "Clock.h"
#include "JsonKinds.h"
#include "Preferences.h"
#include "StoredJsonList.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

namespace {
const QString kAddressQueueTag = QStringLiteral("[PendingAddressQueue] ");
bool s_addressFlushing = false;

std::optional<qint64> idOf(const QJsonObject& entry, const char* key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    if (!JsonKinds::isInteger(value))
        return std::nullopt;
    return value.toInteger();
}

QJsonObject entryFor(qint64 tempId, qint64 customerId, const CreateAddressRequest& address)
{
    return { { QStringLiteral("temp_id"), tempId }, { QStringLiteral("customer_id"), customerId },
        { QStringLiteral("request"), address.toJson() } };
}

std::optional<CreateAddressRequest> requestOf(const QJsonObject& entry, QString* error)
{
    const QJsonValue request = entry.value(QLatin1String("request"));
    if (!request.isObject()) {
        *error = QStringLiteral("the entry has no address");
        return std::nullopt;
    }
    return CreateAddressRequest::fromJson(request.toObject(), error);
}
}

PendingAddressQueue::PendingAddressQueue(Preferences& store)
    : m_store(store)
{
}

PendingAddressQueue::PendingAddressQueue()
    : PendingAddressQueue(Preferences::keyValueStore())
{
}

QJsonArray PendingAddressQueue::_readAll() const
{
    return StoredJsonList::read(m_store, QLatin1String(kStoreKey));
}

void PendingAddressQueue::_writeAll(const QJsonArray& entries)
{
    StoredJsonList::write(m_store, QLatin1String(kStoreKey), entries);
}

qint64 PendingAddressQueue::queue(qint64 customerId, const CreateAddressRequest& address)
{
    const qint64 tempId = -Clock::instance().epochMs();
    QJsonArray entries = _readAll();
    entries.append(entryFor(tempId, customerId, address));
    _writeAll(entries);
    return tempId;
}

void PendingAddressQueue::replace(
    qint64 tempId, qint64 customerId, const CreateAddressRequest& address)
{
    QJsonArray entries = _readAll();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (idOf(entries[i].toObject(), "temp_id") == tempId) {
            entries[i] = entryFor(tempId, customerId, address);
            _writeAll(entries);
            return;
        }
}

QList<CustomerAddress> PendingAddressQueue::pendingFor(qint64 customerId) const
{
    QList<CustomerAddress> found;
    for (const QJsonValue& value : _readAll()) {
        const QJsonObject entry = value.toObject();
        const std::optional<qint64> tempId = idOf(entry, "temp_id");
        QString error;
        const std::optional<CreateAddressRequest> request = requestOf(entry, &error);
        if (idOf(entry, "customer_id") != customerId || !tempId || !request)
            continue;
        CustomerAddress address;
        address.id = *tempId;
        address.customerId = customerId;
        address.label = request->label;
        address.address = request->address;
        address.details = request->details;
        found.prepend(address);
    }
    return found;
}

QCoro::Task<QMap<qint64, qint64>> PendingAddressQueue::flush(const ApiService& api)
{
    QMap<qint64, qint64> created;
    if (s_addressFlushing)
        co_return created;
    const StoredJsonList::FlagGuard guard(s_addressFlushing);
    const QJsonArray snapshot = _readAll();
    if (snapshot.isEmpty())
        co_return created;
    // Entries are removed afterwards by their exact text, so one replaced
    // while it was being sent stays for the next flush.
    QSet<QString> sent;
    QPointer<const ApiService> alive(&api);
    for (const QJsonValue& value : snapshot) {
        // A client gone meanwhile: the rest waits for the next flush.
        if (!alive)
            break;
        const QJsonObject entry = value.toObject();
        const std::optional<qint64> tempId = idOf(entry, "temp_id");
        const std::optional<qint64> customerId = idOf(entry, "customer_id");
        QString error;
        const std::optional<CreateAddressRequest> request = requestOf(entry, &error);
        if (!tempId || !customerId || !request) {
            qWarning().noquote() << kAddressQueueTag + QStringLiteral("kept an unreadable entry: ") + error;
            continue;
        }
        auto sending = api.createCustomerAddress(*customerId, *request);
        const ApiResponse response = co_await std::move(sending);
        if (!response.success) {
            qWarning().noquote() << kAddressQueueTag
                    + QStringLiteral("address %1 kept: ").arg(*tempId) + response.message;
            continue;
        }
        sent.insert(StoredJsonList::compact(entry));
        const QJsonObject address = response.data.value_or(QJsonValue()).toObject();
        created.insert(*tempId, address.value(QLatin1String("id")).toInteger());
    }
    if (sent.isEmpty())
        co_return created;
    QJsonArray kept;
    for (const QJsonValue& value : _readAll())
        if (!sent.contains(StoredJsonList::compact(value.toObject())))
            kept.append(value);
    _writeAll(kept);
    co_return created;
}
