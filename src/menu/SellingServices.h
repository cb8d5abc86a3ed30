#pragma once

#include "Product.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

// What the selling screen asks of the cart, the order type, the table
// binding, the payment flow, pre-orders, printing, the local stock and the
// customisation dialogs. Filled by the composition root.
class SellingServices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    enum class Payment { Cash, Online, Card, Due };
    enum class KotFire { Fired, NothingNew, Failed };

    struct PreOrderForm {
        QDateTime scheduledAt;
        double advanceAmount = 0;
        int advancePaymentMethod = 0; // 0: none
        QString advanceTransactionNo;
        QString notes;
    };
    struct PreOrderResult {
        bool saved = false; // false: refused or failed, the message says why
        QString message;
        QString localOrderNumber;
        QVariantMap receiptData; // the bill's print map
    };

    // ---- cart
    virtual int cartLineCount() const = 0;
    virtual double cartQuantity(const QString& productId) const = 0;
    virtual void addToCart(const Product& product) = 0;
    virtual void addWithCustomizations(
        const Product& product, const QJsonObject& customizations, const QString& unitPrice)
        = 0;
    // One unit off the last line of the product.
    virtual void removeOne(const QString& productId) = 0;
    // The first line of the product with variations, extras or add-ons:
    // its customisation map and flat price text.
    virtual std::optional<std::pair<QJsonObject, QString>> firstCustomisedLine(
        const QString& productId) const
        = 0;
    virtual QCoro::Task<> clearCart() = 0;
    virtual QCoro::Task<> resetTable() = 0;
    // Brings the cart in line with the table binding.
    virtual QCoro::Task<> syncTable() = 0;
    virtual void setServedBy(int employeeId, const QString& name) = 0;
    virtual double grandTotal() const = 0;
    virtual double subtotal() const = 0;
    virtual double totalTax() const = 0;

    // ---- order type, section, table
    virtual QString orderType() const = 0; // "DELIVERY", "TAKEAWAY", "POS", "DINEIN"
    virtual std::optional<int> sectionId() const = 0;
    virtual QString deliveryAddress() const = 0; // empty: none chosen
    // True when the order may go on (a dine-in order has its table).
    virtual QCoro::Task<bool> ensureTableSelected() = 0;

    // ---- price by choice: the "from" price and whether the choices are missing
    virtual std::optional<double> choiceFromPrice(const Product& product, double base) const = 0;
    virtual bool choiceUnavailable(const Product& product, double base) const = 0;

    // ---- payment
    virtual bool paymentRunning() const = 0;
    // The cart panel shows its Due card (F10).
    virtual bool dueShown() const = 0;
    virtual QCoro::Task<bool> payConfirmedSplitIfAny() = 0;
    virtual QCoro::Task<> pay(Payment payment) = 0;
    // Reports its own failures; the message is for the screen's notice.
    virtual QCoro::Task<std::pair<KotFire, QString>> fireKot() = 0;
    // keepCartOpen: an appointment's order, held unpaid with the cart kept.
    virtual QCoro::Task<> holdOrder(bool keepCartOpen = false) = 0;
    virtual QCoro::Task<bool> quickBill(const Product& product) = 0;

    // ---- pre-orders and their bill
    virtual bool preOrderEnabled() const = 0;
    virtual QJsonObject baseOrderPayload() const = 0;
    virtual QCoro::Task<PreOrderResult> createPreOrder(QJsonObject payload, PreOrderForm form) = 0;
    // Prints the bill alone; the error text on failure, empty when printed.
    virtual QCoro::Task<QString> printBillOnly(QVariantMap receipt) = 0;

    // The card's picture address for a product's thumbnail.
    virtual QString pictureOf(const QString& thumb) const { return thumb; }

    // ---- local stock; none: stock checks off, no store or no record
    virtual std::optional<QVariantMap> stockRecord(qint64 itemId) const = 0;

    // ---- where the screen stands
    virtual bool isTopRoute() const = 0;

    // ---- the dialogs' controllers, owned by the caller
    virtual QObject* customisationSheet(const Product& product) = 0;
    virtual QObject* comboSheet(const Product& product) = 0;
    virtual QObject* productDetails(const Product& product) = 0;
    virtual QObject* sweetBoxComposer() = 0;
    // The weight capture panel of a product sold by weight; null: none on this terminal.
    virtual QObject* weightPanel(const Product& product)
    {
        Q_UNUSED(product)
        return nullptr;
    }
    // The composer editing the cart's sweet-box line of that key; null when
    // there is no such line.
    virtual QObject* sweetBoxEditor(const QString& lineKey) = 0;

signals:
    void cartChanged();
    void stockChanged();
    void orderTypeChanged();
};
