#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The cart's money figures checkout reads at one moment.
struct CartFigures {
    struct ServiceCharge {
        double amount = 0;
        double tax = 0;
        QString label;
    };

    double totalAmount = 0;
    double subtotal = 0;
    double grandTotal = 0;
    double grandTotalWithOffers = 0;
    double collectedTotal = 0; // grandTotalWithOffers by the company rounding
    double totalTax = 0;
    QJsonArray taxBreakdown;
    double totalItemCount = 0;
    double discountAmount = 0;
    QString discountType = QStringLiteral("percentage");
    double discountValue = 0;
    bool isMembershipDiscount = false;
    QString membershipPlanName;
    double loyaltyRedeemPoints = 0;
    QString loyaltyRedeemError;
    double loyaltyDiscountAmount = 0;
    double offerDiscountTotal = 0;
    double deliveryFee = 0;
    QString deliveryClassification = QStringLiteral("normal");
    std::optional<QString> deliverySpeed;
    double packagingCharge = 0;
    std::optional<ServiceCharge> serviceCharge;
    QString orderCookingInstruction;
    qint64 servedByEmployeeId = 0;

    double roundOff() const { return collectedTotal - grandTotalWithOffers; }
};

struct CartItem;

// One cart line as the receipt snapshot reads it.
struct CheckoutCartLine {
    // A cart line with the modifier lines its bill shows.
    static CheckoutCartLine of(const CartItem& item, QJsonArray billModifierLines);


    QString id;
    QString name;
    QJsonObject customizations;
    double quantity = 0;
    double numericPrice = 0;
    double totalPrice = 0;
    bool isOpenItem = false;
    bool isReturn = false;
    bool isWeightedProduct = false;
    double weight = 0;
    QString taxType;
    QJsonObject taxGroup; // empty when the line has none
    std::optional<QString> shortCode;
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<int> kitchenStatus;
    QJsonArray billModifierLines;

    bool isSweetBox() const
    {
        return customizations.value(QStringLiteral("is_sweet_box")).toBool();
    }
};

// What checkout needs of the terminal's one cart. The composition root
// hands the payment controller one over the cart controller.
class CheckoutCart : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isEmpty() const = 0;
    // JSON text of the order payload's item list.
    virtual QByteArray orderPayloadItemsJson(bool includeAllItems) = 0;
    virtual void recalculatePackagingCharge(const QString& serviceKey) = 0;
    virtual CartFigures figures() const = 0;
    virtual QList<CheckoutCartLine> lines() const = 0;
    // Empties the cart and its stored copy; emits cleared().
    virtual void clearCart() = 0;
    // Everything of the order on the cart (lines, discounts, charges,
    // kitchen tracking), then the cart emptied.
    virtual QCoro::Task<void> clearAllData()
    {
        clearCart();
        co_return;
    }
    // The lines of a loaded order as the back office has them: a line not
    // among them is new; the discount or new lines make an update to send.
    virtual bool hasLinesBeyondOriginal() const { return false; }
    // The cart's lines entered among the loaded order's lines (only those
    // not there yet, or every line).
    virtual void enterLinesAsOriginal(bool onlyNew) { Q_UNUSED(onlyNew) }

signals:
    // The cart was emptied, by checkout or by anyone else.
    void cleared();
};
