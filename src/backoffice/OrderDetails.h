#pragma once

#include "OrderDetailsRecords.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One complete order as the back office describes it. Money values under
// "_currency_price" and "_formatted" keys are texts formatted by the back
// office and shown as they are. Built by `read`/`fromJson` from the order's
// JSON object, or field by field by the orders list.
struct OrderDetails {
    std::optional<qint64> id;
    std::optional<QString> orderSerialNo;
    std::optional<QString> localOrderNumber;
    std::optional<QString> displayOrderNumber;
    std::optional<QString> token;
    std::optional<QString> collectionCode;
    std::optional<QString> brandName; // trimmed; nothing when blank
    std::optional<QString> subtotalCurrencyPrice;
    std::optional<QString> discountCurrencyPrice;
    std::optional<QString> deliveryChargeCurrencyPrice;
    std::optional<QString> packagingChargeCurrencyPrice;
    double serviceChargeAmount = 0;
    double serviceChargeTax = 0;
    std::optional<QString> serviceChargeLabel;
    bool serviceChargeWaived = false;
    std::optional<QString> totalCurrencyPrice;
    double roundOff = 0;
    std::optional<QString> roundOffCurrencyPrice;
    std::optional<QString> roundedTotalCurrencyPrice;
    std::optional<QString> totalTaxCurrencyPrice;
    std::optional<QString> taxGroupName;
    std::optional<qint64> orderType;
    std::optional<QString> orderDatetime;
    std::optional<QString> orderDate;
    std::optional<QString> orderTime;
    std::optional<QString> deliveryTime;
    std::optional<qint64> paymentMethod;
    std::optional<qint64> paymentStatus;
    std::optional<QString> discountType;
    std::optional<double> discountValue;
    std::optional<QString> membershipPlanName;
    std::optional<qint64> status;
    std::optional<QString> statusName;
    std::optional<orderdetails::User> user;
    std::optional<orderdetails::User> creator;
    std::optional<QJsonObject> device;
    QJsonValue orderAddress; // as sent; null when absent
    std::optional<orderdetails::Branch> branch;
    std::optional<orderdetails::OrderTransaction> transaction;
    QList<orderdetails::OrderItem> orderItems;
    std::optional<QString> tableName;
    std::optional<qint64> posPaymentMethod;
    std::optional<QString> orderTypeText;
    std::optional<QString> customerNote;
    std::optional<QString> cookingInstruction;
    std::optional<QString> internalNotes;
    std::optional<qint64> servedByEmployeeId;
    std::optional<QString> servedByEmployeeName;
    std::optional<QString> sourceText;
    std::optional<QString> aggregatorName;
    std::optional<orderdetails::OfferSummary> offerSummary;
    std::optional<orderdetails::LoyaltyInfo> loyalty;
    std::optional<QString> couponCode;
    QList<orderdetails::AppliedOffer> appliedOffers;
    QList<orderdetails::OfferBreakdown> offerBreakdown;
    QList<orderdetails::FreeItem> freeItems;
    std::optional<QList<orderdetails::OrderTaxBreakdown>> taxBreakdown; // null when none sent
    std::optional<qint64> pax;
    std::optional<QString> businessDate;
    std::optional<QString> cancellationReason; // "cancellation_reason", else "reason"
    std::optional<orderdetails::RiderInfo> riderInfo;
    QList<QJsonObject> aggregatorCharges;
    std::optional<QJsonObject> aggregatorExtras;
    std::optional<bool> isPreOrder;
    std::optional<QString> scheduledAt;
    std::optional<double> advanceAmount;
    std::optional<double> balanceDue;
    std::optional<QString> advanceAmountFormatted;
    std::optional<QString> balanceDueFormatted;
    std::optional<QString> preorderNotes;
    QList<QJsonObject> paymentTransactions;
    QList<QJsonObject> paymentLines;
    std::optional<QString> courierName;
    std::optional<QString> trackingNumber;
    std::optional<QString> dispatchedAt;
    std::optional<QJsonObject> shiprocket;

    // Throws JsonKindError on a value of the wrong kind; nothing is repaired.
    static OrderDetails read(const QJsonObject& json);
    static std::optional<OrderDetails> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// An answer whose "data" is one order (or null).
struct OrderDetailsResponse {
    std::optional<OrderDetails> data;

    static OrderDetailsResponse read(const QJsonObject& answer);
    static std::optional<OrderDetailsResponse> fromJson(
        const QJsonObject& answer, QString* error = nullptr);
};
