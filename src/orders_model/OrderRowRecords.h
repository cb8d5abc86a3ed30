/*
 * Declares plain value records for the nested objects of a listing row, each with a static reader
 * from a JSON object and a writer back to one. Optional fields keep a value that is not set apart
 * from an empty text or a zero. The records share no state; the one nesting is Branch, which holds
 * its Restaurant by value, so a copied record stands on its own.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The records inside an order listing row. They are the listing's own, apart
// from the full order's namesakes.
namespace orderlist {

// The parts are independent: one may be unset while the others are set, so test each before
// joining them.
struct DeliveryAddressSummary {
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> postCode;
    static DeliveryAddressSummary fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

// The delivery or courier state shown on a row.
struct DeliverySummary {
    // Provider, status, label and tone are plain texts, so here an empty text is the only sign of
    // a missing value; the fields from courier on can be unset.
    QString provider;
    QString status;
    QString label; // "label", else "status"
    // A default-built record already reads "active", so a test for an empty tone does not find one
    // that was never set.
    QString tone = QStringLiteral("active");
    std::optional<QString> courier;
    std::optional<double> fee;
    std::optional<QString> reference;
    std::optional<QString> trackingUrl;
    std::optional<QString> driverName;
    std::optional<QString> driverPhone;
    static DeliverySummary fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

// The discount and the savings are numbers, but the totals before and after the offers are texts
// and need converting before any arithmetic.
struct OfferSummary {
    // Three states: testing the optional itself only tells whether the flag is set, not whether it
    // is true.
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
    static OfferSummary fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

// The discount of a step is text here, while OfferSummary holds its total discount as a number.
struct OfferBreakdown {
    std::optional<qint64> step;
    std::optional<qint64> offerId;
    std::optional<QString> offerName;
    std::optional<QString> discountAmount;
    std::optional<QString> discountAmountFormatted;
    std::optional<qint64> freeItemsCount;
    static OfferBreakdown fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

struct FreeItem {
    std::optional<qint64> itemId;
    std::optional<QString> itemName;
    std::optional<qint64> quantity;
    std::optional<QString> price;
    static FreeItem fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

// Amount and payment method stay texts here, unlike the row's own codes.
struct OrderTransaction {
    std::optional<qint64> id;
    std::optional<qint64> orderId;
    std::optional<QString> orderSerialNo;
    std::optional<QString> transactionNo;
    std::optional<QString> amount;
    std::optional<QString> paymentMethod;
    std::optional<QString> type;
    std::optional<QString> sign;
    std::optional<QString> date;
    static OrderTransaction fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

struct DiningTable {
    std::optional<qint64> id;
    std::optional<QString> name;
    static DiningTable fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

struct Customer {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> email;
    static Customer fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

// Must stay declared above Branch, whose std::optional member needs the complete type.
struct Restaurant {
    std::optional<qint64> id;
    std::optional<QString> name;
    static Restaurant fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

struct Branch {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> zipCode;
    std::optional<QString> address;
    // An object, or the first of a non-empty list.
    std::optional<Restaurant> restaurant;
    static Branch fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
};

} // namespace orderlist
