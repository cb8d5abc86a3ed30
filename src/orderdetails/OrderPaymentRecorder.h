#pragma once

#include "OrderActionPeers.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class OrdersController;

// The one step every payment of the order page ends in: the payment update
// to the back office, kept in the local queue when the terminal is offline,
// and for a paid dine-in order its close and a reload of the tables.
class OrderPaymentRecorder {
public:
    OrderPaymentRecorder(OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers);

    // {"success", "message"} and "data" when the back office took it, or
    // MoneyAct::kQueued when it waits in the local queue; never fails for a
    // refused or failed update. waiting: the act already waits there (it is
    // then never queued twice). An act taken online leaves no queued copy.
    // Safe to outlive the recorder.
    QCoro::Task<QVariantMap> record(QString amountText, qint64 orderId, QString method, QString transactionNo,
        QJsonArray payments = {}, bool waiting = false);

private:
    static bool queue(const OrderActionPeers& peers, const QString& amountText, qint64 orderId, const QString& method, const QString& transactionNo,
        const QJsonArray& payments);

    QPointer<OrdersController> m_orders;
    std::shared_ptr<const OrderActionPeers> m_peers;
};
