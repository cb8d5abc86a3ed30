#pragma once

#include "OrderRowRecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One row of an order listing as the back office sends it (orders list,
// customer history, pre-orders, delivery cards), or built from a local
// order. Plain value; reading is the only behaviour.
struct Order {
    std::optional<qint64> id;
    std::optional<QString> orderSerialNo;
    std::optional<QString> localOrderNumber;
    std::optional<QString> displayOrderNumber;
    std::optional<QString> collectionCode;
    std::optional<QString> brandName; // trimmed; nothing when blank
    std::optional<orderlist::Branch> branch;
    std::optional<qint64> orderItems;
    std::optional<QString> totalCurrencyPrice;
    double roundOff = 0;
    std::optional<QString> roundedTotalCurrencyPrice;
    std::optional<QString> totalTaxCurrencyPrice;
    std::optional<double> totalAmountPrice;
    std::optional<QString> discountCurrencyPrice;
    std::optional<QString> deliveryChargeCurrencyPrice;
    std::optional<qint64> paymentMethod;
    std::optional<qint64> paymentStatus;
    std::optional<qint64> preparationTime;
    std::optional<qint64> orderType;
    std::optional<QString> orderDatetime;
    std::optional<QString> businessDate;
    std::optional<QString> orderDateRaw;
    std::optional<qint64> status;
    std::optional<qint64> isAdvanceOrder;
    std::optional<QString> statusName;
    std::optional<orderlist::Customer> customer;
    std::optional<orderlist::DiningTable> diningTable;
    std::optional<QString> seatDisplay; // "seat_screen" · "seat_label"
    std::optional<orderlist::OrderTransaction> transaction;
    std::optional<QString> orderTypeText;
    std::optional<QString> customerNote;
    std::optional<qint64> source;
    std::optional<QString> sourceText;
    std::optional<orderlist::OfferSummary> offerSummary;
    std::optional<qint64> offerId;
    std::optional<QString> couponCode;
    std::optional<QString> offerDiscountAmount;
    std::optional<QString> offerDiscountType;
    QList<orderlist::OfferBreakdown> offerBreakdown;
    QList<orderlist::FreeItem> freeItems;
    std::optional<QString> scheduledAt;
    std::optional<double> advanceAmount;
    std::optional<double> balanceDue;
    std::optional<QString> preorderConfirmedAt;
    std::optional<QString> courierName;
    std::optional<QString> trackingNumber;
    std::optional<QString> trackingUrl;
    std::optional<QString> dispatchedAt;
    std::optional<QString> updatedAt;
    std::optional<QString> deliveryClassification;
    std::optional<QString> shiprocketStatus;
    std::optional<QString> shiprocketAwbCode;
    std::optional<QString> courierStatus;
    std::optional<QString> courierCarrier;
    std::optional<double> courierFee;
    std::optional<QString> courierTrackingUrl;
    std::optional<QString> courierDriverName;
    std::optional<QString> courierDriverPhone;
    bool isMarketplaceOrder = false;
    std::optional<orderlist::DeliverySummary> delivery;
    bool hasDeliverySummary = false; // "delivery" present, even as null
    std::optional<orderlist::DeliveryAddressSummary> deliveryAddress;

    // The rounded total when a round-off above 0.001 was applied and the
    // back office sent one; the plain total otherwise.
    std::optional<QString> displayTotalCurrencyPrice() const;

    // Throws JsonKindError on a value of the wrong kind under a text, object
    // or list key; every other irregularity gives an empty field.
    static Order fromJson(const QJsonObject& row);
    // The row under the keys it was read from; empty fields are left out.
    QJsonObject toJson() const;
};
