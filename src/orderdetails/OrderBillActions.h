#pragma once

#include "MoneyAct.h"
#include "OrderActionPeers.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class OrdersController;
class OrderDetailsPage;

// The order page's "e-Bill" and "Process Refund": one request each to the
// back office, told by notices. The refund asks first; while either runs
// its button rests with its progress, so a second press sends nothing. A
// refund carries one key, kept on disk until the back office said yes or
// no, so its retry after no answer or an unknown one is the same refund.
class OrderBillActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page's route")
    Q_PROPERTY(bool sendingBill READ sendingBill NOTIFY busyChanged)
    Q_PROPERTY(bool refunding READ refunding NOTIFY busyChanged)
    Q_PROPERTY(bool refundConfirmOpen READ refundConfirmOpen NOTIFY refundConfirmChanged)
public:
    OrderBillActions(OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers,
        QObject* parent = nullptr);

    // Follows the page's header buttons.
    void attach(OrderDetailsPage* page);

    bool sendingBill() const { return m_sendingBill; }
    bool refunding() const { return m_refunding; }
    bool refundConfirmOpen() const { return m_confirmOpen; }

    Q_INVOKABLE void sendEBill();
    Q_INVOKABLE void askRefund();
    // "Yes, Refund" (true), "No" or any other close (false).
    Q_INVOKABLE void answerRefund(bool yes);

    QCoro::Task<> eBill();
    QCoro::Task<> processRefund(qint64 orderId);

signals:
    void busyChanged();
    void refundConfirmChanged();

private:
    QPointer<OrdersController> m_orders;
    std::shared_ptr<const OrderActionPeers> m_peers;
    bool m_sendingBill = false;
    bool m_refunding = false;
    bool m_confirmOpen = false;
    std::optional<qint64> m_refundOrderId;
};
