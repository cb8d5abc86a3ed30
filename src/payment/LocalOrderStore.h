#pragma once

#include "BoxStore.h"
#include "OfflineOrder.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "LocalOrderService.h"

// Checkout's view of the local order store: the order operations of the
// local order service, a save that is awaited (so a slow store can be
// bounded) and a lookup by the order's idempotency key.
class LocalOrderStore {
public:
    explicit LocalOrderStore(LocalOrderService* service);
    virtual ~LocalOrderStore() = default;

    bool available() const { return m_service; }

    // The extras (stamp, token) are written in the order's own transaction.
    virtual QCoro::Task<BoxResult<OfflineOrder>> saveOfflineOrder(QString payloadJson,
        QString orderType, double total, std::optional<QString> discountType,
        std::optional<double> discountValue, LocalOrderService::SaveExtras extras = {});
    BoxResult<std::optional<OfflineOrder>> getOfflineOrder(const QString& localOrderNumber);
    BoxResult<std::optional<OfflineOrder>> getOfflineOrderByServerId(qint64 serverOrderId);
    // The stored order whose payload carries this "client_order_key".
    BoxResult<std::optional<OfflineOrder>> findByClientOrderKey(const QString& key);
    virtual BoxStatus updateOrderPayload(const QString& localOrderNumber, const QString& payload);
    BoxResult<std::optional<QString>> getTokenNumber(const QString& localOrderNumber);
    BoxStatus saveTokenNumber(const QString& localOrderNumber, const QString& token);
    // Some stored order is still "pending" (never attempted since its save).
    bool hasNeverAttemptedOrders();

    // The "client_order_key" of a payload text; empty when it has none.
    static QString clientOrderKeyOf(const QString& payloadJson);
    // The key of a text as its writer knows it: asking the key of that text
    // next does not read it again.
    static void noteClientOrderKey(const QString& payloadJson, const QString& key);

private:
    // key -> local order number, read from the store once and kept up to
    // date by this store's own saves and payload updates.
    bool indexKeys();
    void remember(const QString& payloadJson, const QString& localOrderNumber);

    QPointer<LocalOrderService> m_service;
    QHash<QString, QString> m_numberByKey;
    bool m_indexed = false;
};
