#pragma once

#include "Product.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

// What the cart asks of the controllers above it. The composition root
// registers an adapter for each in the service registry; the cart looks each
// up on every use and goes on without it when none is registered.

// The offers engine.
class CartOffers {
public:
    virtual ~CartOffers() = default;
    virtual QCoro::Task<> analyzeCart() = 0;
    // Drops the engine's applied offers; it calls back clearOfferDiscounts
    // and clearRewardItems of the cart.
    virtual void clearAllOffers() = 0;
    virtual void setSuppressOfferNotifications(bool suppress) = 0;
};

// The binding of the order being built to a dining table or seat.
class CartTableBinding {
public:
    virtual ~CartTableBinding() = default;
    virtual QString orderId() const = 0; // "0" for a local-only order
    virtual QString orderNumber() const = 0;
    virtual QString orderStatus() const = 0;
    virtual QString floorValue() const = 0;
    virtual int paymentStatus() const = 0;
    bool isDelivered() const
    {
        const QString status = orderStatus().toLower();
        return status == QLatin1String("delivered") || status == QLatin1String("completed");
    }
    virtual QCoro::Task<> updateOrderNumber(QString orderNumber) = 0;
    virtual QCoro::Task<> updateOrderId(QString orderId) = 0;
    virtual QCoro::Task<> resetAll() = 0;
};

// The customers controller.
class CartCustomers {
public:
    virtual ~CartCustomers() = default;
    virtual void resetToWalkingCustomer() = 0;
};

// The barcode scanner's debounce.
class CartBarcode {
public:
    virtual ~CartBarcode() = default;
    virtual void resetDebounce() = 0;
};

// The menu's loaded products; productsChanged when its shown list changes.
class CartMenu : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QHash<QString, Product> allLoadedProductsMap() const = 0;
    virtual qsizetype shownProductCount() const = 0;

signals:
    void productsChanged();
};
