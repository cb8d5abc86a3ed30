#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The records inside an OrderDetails. Each is read from one object of the
// back office's order answer with `read` (throws JsonKindError on a value of
// the wrong kind) or `fromJson` (nothing, with the error text). Other models
// have records of the same names with other fields, hence the namespace.
namespace orderdetails {

#define BRELVO_ORDER_RECORD(R)                                                                     \
    static R read(const QJsonObject& json);                                                        \
    static std::optional<R> fromJson(const QJsonObject& json, QString* error = nullptr);

struct ItemVariation {
    std::optional<qint64> itemId;
    std::optional<QString> variationName;
    std::optional<QString> name;
    BRELVO_ORDER_RECORD(ItemVariation)
};

// An extra of a line, or (isSweetBoxMeta) the composition of the assorted
// sweet box sold on it.
struct ItemExtra {
    std::optional<qint64> itemId;
    std::optional<QString> name;
    std::optional<QString> price;
    std::optional<QString> addonItemName;
    std::optional<QJsonArray> variationNames;
    bool isSweetBoxMeta = false;
    std::optional<QString> sweetBoxName;
    std::optional<QJsonArray> sweetBoxItems;
    std::optional<double> sweetBoxPackagingCost;
    std::optional<QString> sweetBoxPricingMode;
    BRELVO_ORDER_RECORD(ItemExtra)
};

// A tax line of one order line.
struct OrderItemTax {
    QString taxName;
    QJsonValue taxRate; // a number or a text, as sent
    std::optional<qint64> taxType;
    QJsonValue taxAmount;
    std::optional<QString> taxAmountFormatted;
    std::optional<QString> formattedRate;
    QString displayRate() const;
    BRELVO_ORDER_RECORD(OrderItemTax)
};

// A tax line of the whole order.
struct OrderTaxBreakdown {
    QString taxName;
    QJsonValue taxRate;
    std::optional<qint64> taxType;
    QJsonValue taxAmount;
    std::optional<QString> taxAmountFormatted;
    QString displayRate() const;
    BRELVO_ORDER_RECORD(OrderTaxBreakdown)
};

// "5", "2.5" or "12.05", with "%" for tax types 10 and 1; empty for no rate.
QString rateText(const QJsonValue& rate, std::optional<qint64> taxType);

struct OrderItem {
    std::optional<qint64> id;
    std::optional<qint64> itemId;
    std::optional<QString> itemName;
    std::optional<QString> shortCode;
    std::optional<QString> itemImage;
    std::optional<double> quantity; // weighed items sell fractions
    std::optional<QString> price;
    QList<ItemVariation> itemVariations;
    QList<ItemExtra> itemExtras;
    std::optional<double> totalConvertPrice;
    std::optional<QString> totalCurrencyPrice;
    std::optional<QString> instruction;
    std::optional<QString> weightInfo;
    std::optional<QString> taxType;
    std::optional<QString> taxRate;
    std::optional<QString> taxName;
    std::optional<QString> taxCurrencyAmount;
    std::optional<QString> totalWithoutTaxCurrencyPrice;
    std::optional<QString> taxPricingType;
    std::optional<bool> isInclusiveTax;
    std::optional<QList<OrderItemTax>> taxBreakdown; // null when the answer has none
    std::optional<qint64> kitchenStatus;
    std::optional<QString> kotNo;
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<qint64> servedByEmployeeId;
    std::optional<QString> servedByEmployeeName;
    std::optional<bool> isFreeItem;
    std::optional<qint64> offerId;
    std::optional<QString> offerDiscountAmount;
    bool isComp = false;
    std::optional<QString> compReason;
    bool isOpenItem = false;
    int spiceLevel = 0;
    QJsonArray comboGroups;
    QJsonArray comboComponents;
    BRELVO_ORDER_RECORD(OrderItem)
};

struct AppliedOffer {
    std::optional<qint64> offerId;
    std::optional<QString> offerName; // "offer_name", else "name"
    std::optional<QString> offerDescription;
    std::optional<QString> offerType;
    std::optional<QString> discountType;
    QJsonValue discountValue;
    std::optional<double> discountAmount;
    std::optional<QString> discountAmountFormatted;
    std::optional<qint64> stackingOrder;
    std::optional<qint64> priority;
    QJsonValue freeItems;
    QJsonValue appliedItems;
    QJsonValue offerDetails;
    static std::optional<double> _parseDouble(const QJsonValue& value);
    BRELVO_ORDER_RECORD(AppliedOffer)
};

struct OfferSummary {
    std::optional<bool> hasOffers;
    std::optional<double> totalOfferDiscount;
    std::optional<QString> totalOfferDiscountFormatted;
    std::optional<qint64> offersCount;
    std::optional<QString> originalTotal;
    std::optional<QString> originalTotalFormatted;
    std::optional<QString> finalTotal;
    std::optional<QString> finalTotalFormatted;
    std::optional<double> savingsAmount;
    std::optional<QString> savingsAmountFormatted;
    std::optional<qint64> percentageSaved;
    static std::optional<qint64> _parseInt(const QJsonValue& value);
    BRELVO_ORDER_RECORD(OfferSummary)
};

struct OfferBreakdown {
    std::optional<QString> offerName;
    std::optional<QString> discountAmountFormatted;
    std::optional<qint64> freeItemsCount;
    BRELVO_ORDER_RECORD(OfferBreakdown)
};

struct FreeItem {
    std::optional<qint64> itemId;
    std::optional<QString> itemName;
    std::optional<double> quantity;
    BRELVO_ORDER_RECORD(FreeItem)
};

struct LoyaltyInfo {
    std::optional<double> pointsEarned;
    std::optional<double> pointsUsed;
    std::optional<double> loyaltyDiscount;
    std::optional<QString> loyaltyDiscountFormatted;
    BRELVO_ORDER_RECORD(LoyaltyInfo)
};

struct RiderStatusUpdate {
    QString status;
    std::optional<QString> timestamp;
    QString displayLabel() const;
    BRELVO_ORDER_RECORD(RiderStatusUpdate)
};

struct RiderInfo {
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> altPhone;
    std::optional<QString> currentStatus;
    QList<RiderStatusUpdate> statusUpdates;
    QString displayStatus() const;
    BRELVO_ORDER_RECORD(RiderInfo)
};

struct OrderTransaction {
    std::optional<qint64> id;
    std::optional<QString> transactionNo;
    std::optional<QString> amount;
    std::optional<QString> paymentMethod;
    std::optional<QString> type;
    std::optional<QString> date;
    BRELVO_ORDER_RECORD(OrderTransaction)
};

struct Restaurant {
    std::optional<qint64> id;
    std::optional<QString> name;
    BRELVO_ORDER_RECORD(Restaurant)
};

struct Branch {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<Restaurant> restaurant;
    BRELVO_ORDER_RECORD(Branch)
};

// The customer or the creator of an order.
struct User {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> companyName;
    BRELVO_ORDER_RECORD(User)
};

// The page block "meta" of the orders-list answer.
struct Meta {
    qint64 currentPage = 1;
    qint64 lastPage = 1;
    qint64 total = 0;
    BRELVO_ORDER_RECORD(Meta)
};

#undef BRELVO_ORDER_RECORD

// The label of a rider status ("out-for-delivery" -> "Out for Delivery"),
// matched without regard to case; nothing when the table has none.
std::optional<QString> riderStatusLabel(const QString& status);

} // namespace orderdetails
