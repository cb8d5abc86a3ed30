#pragma once

#include "OrderStates.h"
#include "Product.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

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
    // How many offers the last analysis applied and left available.
    virtual int appliedOfferCount() const { return 0; }
    virtual int availableOfferCount() const { return 0; }
    // The shipping data of a cart analysis for a delivery, when serviceable
    // and priced; none otherwise.
    virtual QCoro::Task<std::optional<QJsonObject>> fetchDeliveryFeeQuote(int addressId,
        std::optional<QString> speed, int orderTypeCode, std::optional<int> packagingWeightGrams)
    {
        Q_UNUSED(addressId)
        Q_UNUSED(speed)
        Q_UNUSED(orderTypeCode)
        Q_UNUSED(packagingWeightGrams)
        co_return std::nullopt;
    }
};

// The named values of a binding update; one left out keeps its field, an
// empty text clears it. ordertype also selects that order type's service.
struct TableInfoUpdate {
    std::optional<QString> tableValue;
    std::optional<QString> floorValue;
    std::optional<QString> tableNumber;
    std::optional<QString> floorName;
    std::optional<QString> isOccupied;
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    std::optional<int> paymentStatus;
    std::optional<QString> orderStatus;
    std::optional<int> statusCode;
    std::optional<int> ordertype;
    bool silentUpdate = false; // not stored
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
    virtual int statusCode() const { return 0; }
    virtual QString tableValue() const { return {}; } // the table's name or the seat's text
    virtual QString tableNumber() const { return {}; } // the table's id
    virtual QString floorName() const { return {}; }
    virtual QString isOccupied() const { return {}; }
    virtual QString seatScreen() const { return {}; }
    virtual QString seatLabel() const { return {}; }
    bool hasSeat() const { return !seatLabel().isEmpty(); }
    bool isPaid() const { return paymentStatus() == PaymentStatus::Paid; }
    bool isDelivered() const
    {
        const QString status = orderStatus().toLower();
        return status == QLatin1String("delivered") || status == QLatin1String("completed");
    }
    virtual QCoro::Task<> updateOrderNumber(QString orderNumber) = 0;
    virtual QCoro::Task<> updateOrderId(QString orderId) = 0;
    virtual QCoro::Task<> resetAll() = 0;
    virtual QCoro::Task<> updateTableInfo(TableInfoUpdate update)
    {
        Q_UNUSED(update)
        co_return;
    }
};

// Where the order-type selection sends the cashier.
class CartNavigator {
public:
    virtual ~CartNavigator() = default;
    virtual void openRoute(const QString& route) = 0;
    // Opens the seat picker; true when a seat was chosen.
    virtual QCoro::Task<bool> showSeatPicker() = 0;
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

// The menu's loaded products; productsChanged when they change (a page loaded,
// the menu reloaded).
class CartMenu : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QHash<QString, Product> allLoadedProductsMap() const = 0;
    virtual qsizetype shownProductCount() const = 0;
    // Filters the shown products again (the order type changed).
    virtual void filterProductsByCategory() { }

signals:
    void productsChanged();
};
