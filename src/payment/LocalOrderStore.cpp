/*
 * Forwards checkout's order operations to the local order service and answers with a failure, or
 * false, when that service is absent. On top of this it keeps an in-memory index from client order
 * key to local order number, so that finding an order by key need not parse every stored payload.
 * The index is filled on the first save or key lookup, and later saves and payload updates add to
 * it. Entries can go stale, so a lookup reads the order again and compares its key before
 * returning it.
 */
#include "LocalOrderStore.h"
#include "PaymentLog.h"

#include "LocalOrderService.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
using PaymentLog::KeyField;

QString unavailable()
{
    return QStringLiteral("The local order service is not available");
}
}

LocalOrderStore::LocalOrderStore(LocalOrderService* service)
    : m_service(service)
{
}

namespace {
// One save asks the key of the same text several times (its twin check,
// its stamp, the key index): the last text read is kept with its key.
struct LastKeyRead {
    QString text;
    QString key;
};
// Each thread has its own copy, so no lock is needed; all stores on one thread share it.
LastKeyRead& lastKeyRead()
{
    thread_local LastKeyRead last;
    return last;
}
}

QString LocalOrderStore::clientOrderKeyOf(const QString& payloadJson)
{
    LastKeyRead& last = lastKeyRead();
    // Comparing sizes first rejects most other texts cheaply. The full comparison is still needed,
    // as two payloads of equal length can hold different keys.
    if (payloadJson.size() == last.text.size() && payloadJson == last.text)
        return last.key;
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson.toUtf8());
    // Text that is not a JSON object, or whose key is not a string, yields an empty key, which the
    // index ignores.
    last.key = document.object().value(KeyField).toString();
    last.text = payloadJson;
    return last.key;
}

void LocalOrderStore::noteClientOrderKey(const QString& payloadJson, const QString& key)
{
    // The pair is taken on trust: a key that differs from the one in the text would be returned
    // for that text until another one is read.
    lastKeyRead() = { payloadJson, key };
}

QCoro::Task<BoxResult<OfflineOrder>> LocalOrderStore::saveOfflineOrder(QString payloadJson,
    QString orderType, double total, std::optional<QString> discountType,
    std::optional<double> discountValue, LocalOrderService::SaveExtras extras)
{
    if (!m_service)
        co_return BoxResult<OfflineOrder>::failure(unavailable());
    // The result is not checked, because an unreadable index must not stop the order from being
    // saved; m_indexed stays false and the next call tries again.
    indexKeys();
    BoxResult<OfflineOrder> saved = m_service->saveOfflineOrder(
        payloadJson, orderType, total, discountType, discountValue, extras);
    if (saved)
        remember(payloadJson, saved->localOrderNumber);
    co_return saved;
}

BoxResult<std::optional<OfflineOrder>> LocalOrderStore::getOfflineOrder(
    const QString& localOrderNumber)
{
    if (!m_service)
        return BoxResult<std::optional<OfflineOrder>>::failure(unavailable());
    return m_service->getOfflineOrder(localOrderNumber);
}

BoxResult<std::optional<OfflineOrder>> LocalOrderStore::getOfflineOrderByServerId(
    qint64 serverOrderId)
{
    if (!m_service)
        return BoxResult<std::optional<OfflineOrder>>::failure(unavailable());
    return m_service->getOfflineOrderByServerId(serverOrderId);
}

bool LocalOrderStore::indexKeys()
{
    if (m_indexed || !m_service)
        return m_indexed;
    const BoxResult<QList<OfflineOrder>> all = m_service->getAllOfflineOrders();
    if (!all)
        return false;
    // The first order met with a key keeps it. If L1 and L2 both carry key A and L1 is listed
    // first, A leads to L1; remember follows the same rule.
    for (const OfflineOrder& order : *all) {
        const QString key = clientOrderKeyOf(order.orderPayload);
        if (!key.isEmpty() && !m_numberByKey.contains(key))
            m_numberByKey.insert(key, order.localOrderNumber);
    }
    // Set after a full read, so a failed one is not mistaken for an empty store.
    m_indexed = true;
    return true;
}

void LocalOrderStore::remember(const QString& payloadJson, const QString& localOrderNumber)
{
    const QString key = clientOrderKeyOf(payloadJson);
    if (!key.isEmpty() && !m_numberByKey.contains(key))
        m_numberByKey.insert(key, localOrderNumber);
}

BoxResult<std::optional<OfflineOrder>> LocalOrderStore::findByClientOrderKey(const QString& key)
{
    using Result = BoxResult<std::optional<OfflineOrder>>;
    if (!m_service)
        return Result::failure(unavailable());
    if (key.isEmpty())
        return Result(std::nullopt);
    // An unreadable store is reported as a failure, not as "no such order", since a caller could
    // otherwise save the same order twice.
    if (!indexKeys())
        return Result::failure(QStringLiteral("The stored orders could not be read"));
    const auto number = m_numberByKey.constFind(key);
    if (number == m_numberByKey.constEnd())
        return Result(std::nullopt);
    // An entry goes stale when a payload gets another key. If L7 moves from key A to B, remember
    // adds B but leaves A; looking up A then reads L7, finds B and drops the entry. A failed read
    // is returned as it is and the entry kept.
    Result found = m_service->getOfflineOrder(*number);
    // Deleted since (or re-keyed): forget it.
    if (found && (!found->has_value() || clientOrderKeyOf((*found)->orderPayload) != key)) {
        m_numberByKey.remove(key);
        return Result(std::nullopt);
    }
    return found;
}

BoxStatus LocalOrderStore::updateOrderPayload(
    const QString& localOrderNumber, const QString& payload)
{
    if (!m_service)
        return BoxStatus::failure(unavailable());
    const BoxStatus updated = m_service->updateOrderPayload(localOrderNumber, payload);
    // Indexed after the service has accepted the payload, so a rejected update leaves no entry for
    // a key that was not stored.
    if (updated)
        remember(payload, localOrderNumber);
    return updated;
}

BoxResult<std::optional<QString>> LocalOrderStore::getTokenNumber(const QString& localOrderNumber)
{
    if (!m_service)
        return BoxResult<std::optional<QString>>::failure(unavailable());
    return m_service->getTokenNumber(localOrderNumber);
}

BoxStatus LocalOrderStore::saveTokenNumber(const QString& localOrderNumber, const QString& token)
{
    if (!m_service)
        return BoxStatus::failure(unavailable());
    return m_service->saveTokenNumber(localOrderNumber, token);
}

bool LocalOrderStore::hasNeverAttemptedOrders()
{
    if (!m_service)
        return false;
    // A failed read gives false, the same answer as having no such order. The status is checked
    // because a listed order need not be in the Pending state.
    const BoxResult<QList<OfflineOrder>> pending = m_service->getPendingOrders();
    if (!pending)
        return false;
    for (const OfflineOrder& order : *pending) {
        if (order.syncStatus == OfflineOrder::Pending)
            return true;
    }
    return false;
}
