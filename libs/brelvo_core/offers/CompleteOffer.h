#pragma once

#include "OfferItem.h"
#include "OfferKinds.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The whole of a stored offer as the offline offer engine reads it from the
// offer's complete JSON.
struct CompleteOffer {
    QString id;
    QString name;
    OfferType type = OfferType::percentage;
    std::optional<QString> couponCode;
    bool autoApply = false;
    bool stackable = false;
    bool applyToAllItems = false;
    std::optional<double> discountAmount;
    std::optional<double> discountPercentage;
    std::optional<double> maxDiscountAmount; // cap of percentage discounts
    std::optional<double> minimumOrderAmount;
    std::optional<double> maximumDiscountAmount;
    std::optional<QStringList> validDays;
    std::optional<QString> validTimeStart;
    std::optional<QString> validTimeEnd;
    CustomerType customerType = CustomerType::all;
    std::optional<qint64> minCustomerOrders;
    std::optional<QList<OfferItem>> offerItems;
    std::optional<QJsonObject> typeDetails;
    // Kept so an offer the back office withdrew or that ran out is not
    // applied offline from an older download.
    std::optional<QString> status;
    std::optional<QString> publishStatus;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    QJsonObject complete; // the map as read

    // Nothing, with the reason in error, when a value cannot be read.
    static std::optional<CompleteOffer> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const { return complete; }

    bool hasCouponCode() const { return couponCode && !couponCode->isEmpty(); }
    QList<OfferItem> purchaseItems() const;
    QList<OfferItem> rewardItems() const;

    // No days, or the English weekday name or number ("1" Monday ... "0"
    // Sunday) of t's service day among them, in any letter case.
    bool isValidForDay(const QDateTime& t) const;
    // t's date, or the day before in the hours after midnight of a daily
    // window that runs over midnight: a Thursday 22:00-02:00 offer still
    // holds at 01:30 on Friday.
    QDate serviceDay(const QDateTime& t) const;
    // Within the daily window, both ends included, to the minute; a start
    // after the end runs over midnight. Valid without both ends; never with
    // an end that is no time of day.
    bool isValidForTime(const QDateTime& t) const;
    // Active, published, and within its start and end dates when given.
    bool isCurrent(const QDateTime& t) const;
};
