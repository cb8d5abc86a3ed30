#pragma once

#include "AggregatorOrdersData.h"
#include "DashboardStats.h"
#include "DateRange.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
struct ApiResponse;

// Everything the dashboard shows for one range (today's at first): the
// figure cards' money and count figures, the sales and order series, and
// the delivery platforms' active orders with the store's open state on
// them. The back office computes every figure; this only fetches, maps the
// answers' keys and puts the configured currency symbol in front of money.
// Scoped to the dashboard route: a screen built while one is registered
// shows that one's figures without a load.
class DashboardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the dashboard route")
    Q_PROPERTY(bool hasDateRange READ hasDateRange NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QDateTime rangeStart READ rangeStart NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QDateTime rangeEnd READ rangeEnd NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(QString rangeLine READ rangeLine NOTIFY selectedDateRangeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString totalSales READ totalSales NOTIFY statsChanged)
    Q_PROPERTY(QString totalTax READ totalTax NOTIFY statsChanged)
    Q_PROPERTY(QString totalDiscount READ totalDiscount NOTIFY statsChanged)
    Q_PROPERTY(QString totalDeliveryCharge READ totalDeliveryCharge NOTIFY statsChanged)
    Q_PROPERTY(int totalOrders READ totalOrders NOTIFY statsChanged)
    Q_PROPERTY(int cancelledOrders READ cancelledOrders NOTIFY statsChanged)
    Q_PROPERTY(int totalMenuItems READ totalMenuItems NOTIFY statsChanged)
    Q_PROPERTY(QString cashTotal READ cashTotal NOTIFY statsChanged)
    Q_PROPERTY(double cashPercentage READ cashPercentage NOTIFY statsChanged)
    Q_PROPERTY(QString cashShare READ cashShare NOTIFY statsChanged)
    Q_PROPERTY(QString digitalTotal READ digitalTotal NOTIFY statsChanged)
    Q_PROPERTY(double digitalPercentage READ digitalPercentage NOTIFY statsChanged)
    Q_PROPERTY(QString digitalShare READ digitalShare NOTIFY statsChanged)
    Q_PROPERTY(int totalCouponsClaimed READ totalCouponsClaimed NOTIFY statsChanged)
    Q_PROPERTY(QString couponDiscountAmount READ couponDiscountAmount NOTIFY statsChanged)
    Q_PROPERTY(int totalPointsRedeemed READ totalPointsRedeemed NOTIFY statsChanged)
    Q_PROPERTY(QString pointsEquivalentAmount READ pointsEquivalentAmount NOTIFY statsChanged)
    Q_PROPERTY(QVariantList taxRows READ taxRows NOTIFY statsChanged)
    Q_PROPERTY(QList<double> salesData READ salesData NOTIFY seriesChanged)
    Q_PROPERTY(QStringList salesLabels READ salesLabels NOTIFY seriesChanged)
    Q_PROPERTY(QList<int> orderData READ orderData NOTIFY seriesChanged)
    Q_PROPERTY(QStringList orderLabels READ orderLabels NOTIFY seriesChanged)
    Q_PROPERTY(QVariantMap aggregatorOrders READ aggregatorView NOTIFY aggregatorOrdersChanged)
    Q_PROPERTY(bool isLoadingAggregators READ isLoadingAggregators NOTIFY isLoadingAggregatorsChanged)
    Q_PROPERTY(bool isStoreOnline READ isStoreOnline NOTIFY isStoreOnlineChanged)
    Q_PROPERTY(bool isTogglingStoreStatus READ isTogglingStoreStatus NOTIFY isTogglingStoreStatusChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)

public:
    // api: the back-office client; unset, the registered one.
    explicit DashboardController(ApiService* api = nullptr, QObject* parent = nullptr);

    // Called by the registry: today's range, then both loads.
    void onInit();

    QCoro::Task<> fetchDashboardStats();
    QCoro::Task<> fetchAggregatorOrders();
    QCoro::Task<> toggleStoreOnline();

    Q_INVOKABLE void refresh() { fetchDashboardStats(); }
    Q_INVOKABLE void toggleStore() { toggleStoreOnline(); }
    // The picker's range as it hands it over; then both loads.
    Q_INVOKABLE void selectDateRange(const QDateTime& start, const QDateTime& end);
    Q_INVOKABLE void resetDateRange();

    // S in front: unchanged when it starts with S, a known leading symbol
    // swapped for S, else S before the whole text.
    static QString ensureCurrencySymbol(const QString& amount, const QString& symbol);
    QString ensureCurrencySymbol(const QString& amount) const;
    // One label per count: hours on a one-day range, else day/month per
    // day from the start.
    static QStringList orderLabelsFor(int count, const DateRange& range);
    // "Data for 5/3/2025" or "Data from 5/3/2025 to 12/3/2025".
    static QString rangeLineFor(const DateRange& range);
    // 40 → "40.0%".
    static QString percentText(double value);
    static QString currencySymbol();

    const std::optional<DateRange>& selectedDateRange() const { return m_range; }
    bool hasDateRange() const { return m_range.has_value(); }
    QDateTime rangeStart() const { return m_range ? m_range->start : QDateTime(); }
    QDateTime rangeEnd() const { return m_range ? m_range->end : QDateTime(); }
    QString rangeLine() const { return m_range ? rangeLineFor(*m_range) : QString(); }
    bool isLoading() const { return m_isLoading; }
    QString totalSales() const { return m_stats.totalSales; }
    QString totalTax() const { return m_stats.totalTax; }
    QString totalDiscount() const { return m_stats.totalDiscount; }
    QString totalDeliveryCharge() const { return m_stats.totalDeliveryCharge; }
    int totalOrders() const { return m_stats.totalOrders; }
    int cancelledOrders() const { return m_stats.cancelledOrders; }
    int totalMenuItems() const { return m_stats.totalMenuItems; }
    QString cashTotal() const { return m_stats.cashTotal; }
    double cashPercentage() const { return m_stats.cashPercentage; }
    QString cashShare() const { return percentText(m_stats.cashPercentage); }
    QString digitalTotal() const { return m_stats.digitalTotal; }
    double digitalPercentage() const { return m_stats.digitalPercentage; }
    QString digitalShare() const { return percentText(m_stats.digitalPercentage); }
    int totalCouponsClaimed() const { return m_stats.totalCouponsClaimed; }
    QString couponDiscountAmount() const { return m_stats.couponDiscountAmount; }
    int totalPointsRedeemed() const { return m_stats.totalPointsRedeemed; }
    QString pointsEquivalentAmount() const { return m_stats.pointsEquivalentAmount; }
    const QList<QJsonObject>& taxBreakdown() const { return m_stats.taxBreakdown; }
    QVariantList taxRows() const { return m_stats.taxRows; }
    QList<double> salesData() const { return m_stats.salesData; }
    QStringList salesLabels() const { return m_stats.salesLabels; }
    QList<int> orderData() const { return m_stats.orderData; }
    QStringList orderLabels() const { return m_stats.orderLabels; }
    const AggregatorOrdersData& aggregatorOrders() const { return m_aggregators; }
    QVariantMap aggregatorView() const { return m_aggregatorView; }
    bool isLoadingAggregators() const { return m_isLoadingAggregators; }
    bool isStoreOnline() const { return m_isStoreOnline; }
    bool isTogglingStoreStatus() const { return m_isTogglingStoreStatus; }

    // The branch the store switch acts on: the store's own when known, else
    // the environment file's BRANCH_ID (0 when it is not a number).
    static qint64 storeSwitchBranch();

signals:
    void selectedDateRangeChanged();
    void isLoadingChanged();
    void statsChanged();
    void seriesChanged();
    void aggregatorOrdersChanged();
    void isLoadingAggregatorsChanged();
    void isStoreOnlineChanged();
    void isTogglingStoreStatusChanged();

private:
    ApiService* api() const;
    void setRange(DateRange range);
    void reloadAll();
    void setAggregators(AggregatorOrdersData data);
    void setLoading(bool loading);
    void setLoadingAggregators(bool loading);
    void setStoreOnline(bool online);
    void setToggling(bool toggling);

    QPointer<ApiService> m_api;
    std::optional<DateRange> m_range;
    // Loads are numbered: only the latest one's answers are taken, and the
    // busy flag stays until it ends.
    quint64 m_statsSerial = 0;
    quint64 m_aggregatorSerial = 0;
    bool m_isLoading = false;
    DashboardStats m_stats;
    AggregatorOrdersData m_aggregators;
    QVariantMap m_aggregatorView;
    bool m_isLoadingAggregators = false;
    bool m_isStoreOnline = true;
    bool m_isTogglingStoreStatus = false;
};
