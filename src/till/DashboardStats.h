#pragma once

#include "DateRange.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

struct ApiResponse;

// The dashboard's figures as its answers give them. Each reader changes
// what its answer carries (a group that is missing keeps what it showed)
// and throws JsonKindError on a value of the wrong kind.
struct DashboardStats {
    QString totalSales;
    QString totalTax;
    QString totalDiscount;
    QString totalDeliveryCharge;
    int totalOrders = 0;
    int cancelledOrders = 0;
    int totalMenuItems = 0;
    QString cashTotal;
    double cashPercentage = 0;
    QString digitalTotal;
    double digitalPercentage = 0;
    int totalCouponsClaimed = 0;
    QString couponDiscountAmount;
    int totalPointsRedeemed = 0;
    QString pointsEquivalentAmount;
    QList<QJsonObject> taxBreakdown;
    QVariantList taxRows;
    QList<double> salesData;
    QStringList salesLabels;
    QList<int> orderData;
    QStringList orderLabels;

    // Money gets the symbol in front.
    void readEnhancedStats(const QJsonObject& data, const QString& symbol);
    void readSalesSummary(const QJsonObject& data);
    // Hours or days as labels when the answer has no times.
    void readOrderStats(const QJsonObject& data, const std::optional<DateRange>& range);
    void readTotalMenuItems(const QJsonObject& data);
    void readTotalSales(const QJsonObject& data);
};

// The answers of one load of the figures.
struct DashboardAnswers {
    const ApiResponse& enhanced;
    const ApiResponse& sales;
    const ApiResponse& orders;
    const ApiResponse& menu;
    const ApiResponse& tax;
};

// A successful answer's "data" map through the reader; a failed one is
// skipped. Throws JsonKindError on a value of the wrong kind.
void readDashboardAnswer(const ApiResponse& answer, const std::function<void(const QJsonObject&)>& read);
// The successful answers read into stats in turn; what was read before a
// value of the wrong kind (JsonKindError) stays.
void readDashboardAnswers(DashboardStats& stats, const DashboardAnswers& answers,
    const std::optional<DateRange>& range, const QString& symbol);
