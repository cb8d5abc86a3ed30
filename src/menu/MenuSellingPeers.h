#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

// What the category panel and the order search ask of the cart, the
// order-type controller, the orders list and the payment flow. Filled by the
// composition root; without one the panel shows no order action and the
// order search opens nothing.
class MenuSellingPeers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Cart.
    virtual int cartLineCount() const = 0;
    virtual QString cartError() const = 0;
    // Replaces the cart's lines with the order's; failures land in
    // cartError() and leave the earlier lines in place.
    virtual QCoro::Task<> fetchOrderDetails(QString orderId) = 0;
    // Notifies the cart's listeners and records the order as the one loaded.
    virtual void markOrderLoaded(const QString& orderId) = 0;

    // Order type ("DELIVERY", "TAKEAWAY", "POS", "DINEIN").
    virtual QString selectedService() const = 0;
    // Selects without loading the table's order.
    virtual void selectService(const QString& service) = 0;

    // Orders.
    // Up to 8 orders held on the terminal matching the query, newest first.
    virtual QCoro::Task<QList<QJsonObject>> searchOfflineOrders(QString query) = 0;
    // Opens "/order-details" and loads the order's details there.
    virtual void viewOrderDetails(const QJsonObject& order) = 0;
    // The display form of an order number ("POS-…" shortened).
    virtual QString displayOrderNumber(const QString& number) const { return number; }

    // Hold: the table check, then the pay-later of the payment flow.
    virtual QCoro::Task<> holdOrder() = 0;

signals:
    // The cart's lines or the order type changed.
    void changed();
};
