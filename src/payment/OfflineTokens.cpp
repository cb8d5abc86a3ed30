/*
 * Finds or makes the token of a locally saved order and keeps recent tokens in memory. ensure()
 * lets one call per order number do the work through ensureOnce(), which prefers the token stored
 * on the order and otherwise generates and stores one. Both ways end in remember(), which
 * syncFromOrderData() also feeds; tokenFor() reads from there and falls back to the last token.
 */
#include "OfflineTokens.h"

#include "AsyncWait.h"
#include "JsonRead.h"
#include "LocalOrderResponseService.h"
#include "LocalOrderStore.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <exception>

struct OfflineTokens::Assignment {
    std::shared_ptr<asyncwait::OneShot<QString>> result
        = std::make_shared<asyncwait::OneShot<QString>>();
};

OfflineTokens::OfflineTokens(LocalOrderStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

QCoro::Task<QString> OfflineTokens::ensure(QString localOrderNumber)
{
    // A number already in m_running has its assignment under way, so this call waits for that
    // result instead of generating a second token.
    if (const auto running = m_running.value(localOrderNumber)) {
        auto shared = asyncwait::awaitOneShot(running->result);
        QString token = co_await shared;
        co_return token;
    }
    const auto assignment = std::make_shared<Assignment>();
    m_running.insert(localOrderNumber, assignment);
    QPointer<OfflineTokens> self(this);
    auto assigning = ensureOnce(localOrderNumber);
    QString token = co_await std::move(assigning);
    // The object may be gone after the wait, so self is tested before m_running is touched. The
    // local assignment still holds the result, which is set either way to release the waiters.
    if (self && m_running.value(localOrderNumber) == assignment)
        m_running.remove(localOrderNumber);
    assignment->result->set(token);
    co_return token;
}

QCoro::Task<QString> OfflineTokens::ensureOnce(QString localOrderNumber)
{
    if (!m_store || !m_store->available())
        co_return QString();
    try {
        const auto stored = m_store->getTokenNumber(localOrderNumber);
        if (!stored)
            throw std::runtime_error(stored.error.toStdString());
        if (stored->has_value() && !(*stored)->isEmpty()) {
            m_lastGenerated = **stored;
            remember(localOrderNumber, **stored);
            co_return **stored;
        }
        const QVariantMap order { { QStringLiteral("branch_id"), StoreInfoManager::branchId() },
            { QStringLiteral("items"), QVariantList() } };
        const auto response = LocalOrderResponseService::generateOrderResponse(
            localOrderNumber, order, StoreInfoManager::terminalIndex());
        if (!response)
            throw std::runtime_error(response.error.toStdString());
        ++m_generations;
        const QVariant tokenValue = response->value(QStringLiteral("token"));
        const QString token = tokenValue.isNull() ? QString() : tokenValue.toString();
        // The token is remembered only once the store has taken it; a failed save throws and the
        // call answers with an empty text.
        if (!token.isEmpty()) {
            LocalOrderResponseService::flushCounters();
            if (const BoxStatus saved = m_store->saveTokenNumber(localOrderNumber, token); !saved)
                throw std::runtime_error(saved.error.toStdString());
            m_lastGenerated = token;
            remember(localOrderNumber, token);
        }
        co_return token;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Failed to ensure offline token for %1: %2")
                                    .arg(localOrderNumber, QString::fromUtf8(e.what()));
    }
    co_return QString();
}

void OfflineTokens::remember(const QString& orderNumber, const QString& token)
{
    const QString number = orderNumber.trimmed();
    const QString value = token.trimmed();
    if (number.isEmpty() || value.isEmpty())
        return;
    // Removing before appending moves a repeated number to the newest place and keeps it in the
    // list once, so m_order and m_tokens hold the same numbers. With 300 kept, a 301st new number
    // drops the oldest.
    m_order.removeOne(number);
    m_order.append(number);
    m_tokens.insert(number, value);
    while (m_order.size() > MemorySize)
        m_tokens.remove(m_order.takeFirst());
}

void OfflineTokens::forget(const QString& orderNumber)
{
    const QString number = orderNumber.trimmed();
    m_order.removeOne(number);
    m_tokens.remove(number);
}

void OfflineTokens::syncFromOrderData(const QJsonObject& orderData)
{
    // An empty token still replaces the last one, though remember() ignores it.
    m_lastGenerated = JsonRead::text(orderData.value(QStringLiteral("token")));
    remember(JsonRead::text(orderData.value(QStringLiteral("order_serial_no"))), m_lastGenerated);
}

QString OfflineTokens::tokenFor(const QString& orderNumber) const
{
    const QString token = m_tokens.value(orderNumber.trimmed());
    return token.isEmpty() ? m_lastGenerated : token;
}
