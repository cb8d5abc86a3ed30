#include "DashboardController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "DateRangePickerModel.h"
#include "EnvironmentConfig.h"
#include "JsonKinds.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace {
const QString kDashboardNoMoney = QStringLiteral("$0.00");

ApiService::DateRange dashboardCallRange(const std::optional<DateRange>& range)
{
    if (!range)
        return {};
    return { range->start, range->end };
}

// A successful answer's "data" map through the reader; a failed one is
// skipped. Throws JsonKindError on a value of the wrong kind.
template <class Fn> void readDashboardAnswer(const ApiResponse& answer, Fn&& read)
{
    if (!answer.success)
        return;
    const JsonKinds::DecimalScope decimals(answer.body.value_or(QByteArray()));
    const QJsonValue data = answer.data.value_or(QJsonValue(QJsonValue::Undefined));
    if (!data.isObject())
        JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
    JsonKinds::nested(QStringLiteral("data"), [&] { read(data.toObject()); });
}

QStringList dashboardTexts(const QJsonObject& o, const QString& key)
{
    QStringList out;
    const QJsonArray list = JsonKinds::list(o, key).value_or(QJsonArray());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isString())
            JsonKinds::fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("text"), list[i]);
        out << list[i].toString();
    }
    return out;
}

QList<int> dashboardCounts(const QJsonObject& o, const QString& key)
{
    QList<int> out;
    const QJsonArray list = JsonKinds::list(o, key).value_or(QJsonArray());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!JsonKinds::isInteger(list[i]) || JsonKinds::writtenAsDecimal(at))
            JsonKinds::fail(at, QStringLiteral("an integer"), list[i]);
        out << int(list[i].toInteger());
    }
    return out;
}

bool dashboardHas(const QJsonObject& o, const char* key)
{
    return !JsonKinds::isNull(o.value(QLatin1String(key)));
}

// One line of the tax breakdown card, read leniently: the back office's
// own texts, the rate as it was written (5 and 5.0 differ).
QVariantMap dashboardTaxRow(const QJsonObject& tax)
{
    const auto textOr = [&tax](const char* key, const QString& fallback) {
        return JsonKinds::textForm(tax, QLatin1String(key)).value_or(fallback);
    };
    return { { QStringLiteral("name"), textOr("tax_name", QString()) },
        { QStringLiteral("group"), textOr("tax_group_name", QString()) },
        { QStringLiteral("badge"), textOr("tax_rate", QStringLiteral("0")) + textOr("tax_type_symbol", QStringLiteral("%")) },
        { QStringLiteral("amount"), textOr("tax_amount_formatted", kDashboardNoMoney) } };
}
} // namespace

DashboardController::DashboardController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api ? api : ServiceRegistry::instance().find<ApiService>())
{
    const QString zero = currencySymbol() + QStringLiteral("0.00");
    for (QString* money : { &m_totalSales, &m_totalTax, &m_totalDiscount, &m_totalDeliveryCharge,
             &m_cashTotal, &m_digitalTotal, &m_couponDiscountAmount, &m_pointsEquivalentAmount })
        *money = zero;
    m_aggregatorView = m_aggregators.toView();
}

void DashboardController::onInit()
{
    setRange(DateRange::todayRange());
    reloadAll();
}

ApiService* DashboardController::api() const
{
    return m_api;
}

QString DashboardController::currencySymbol()
{
    return AppConfig::currencySymbol();
}

QString DashboardController::ensureCurrencySymbol(const QString& amount, const QString& symbol)
{
    if (amount.startsWith(symbol))
        return amount;
    for (const QString& known : { QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("£"), QStringLiteral("¥"),
             QStringLiteral("₹"), QStringLiteral("₽"), QStringLiteral("₩"), QStringLiteral("₿") }) {
        if (amount.startsWith(known))
            return symbol + amount.mid(known.size());
    }
    return symbol + amount;
}

QString DashboardController::ensureCurrencySymbol(const QString& amount) const
{
    return ensureCurrencySymbol(amount, currencySymbol());
}

QStringList DashboardController::orderLabelsFor(int count, const DateRange& range)
{
    QStringList labels;
    const bool oneDay = range.start.date() == range.end.date();
    for (int i = 0; i < count; ++i) {
        if (oneDay) {
            labels << QStringLiteral("%1:00").arg(i, 2, 10, QLatin1Char('0'));
        } else {
            const QDate day = range.start.addMSecs(qint64(i) * 24 * 3600 * 1000).date();
            labels << QStringLiteral("%1/%2").arg(day.day()).arg(day.month());
        }
    }
    return labels;
}

QString DashboardController::rangeLineFor(const DateRange& range)
{
    if (range.start.date() == range.end.date())
        return QStringLiteral("Data for ") + DateRangePickerModel::dateText(range.start);
    return QStringLiteral("Data from ") + DateRangePickerModel::dateText(range.start) + QStringLiteral(" to ")
        + DateRangePickerModel::dateText(range.end);
}

QString DashboardController::percentText(double value)
{
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

qint64 DashboardController::storeSwitchBranch()
{
    // The branch the card shows: the store's own; BRANCH_ID only when the
    // store has none.
    if (const int own = StoreInfoManager::branchId(); own > 0)
        return own;
    bool ok = false;
    const qint64 id = EnvironmentConfig::branchId().toLongLong(&ok, 10);
    return ok ? id : 0;
}

void DashboardController::setRange(DateRange range)
{
    m_range = std::move(range);
    emit selectedDateRangeChanged();
}

void DashboardController::reloadAll()
{
    fetchDashboardStats();
    fetchAggregatorOrders();
}

void DashboardController::selectDateRange(const QDateTime& start, const QDateTime& end)
{
    setRange(DateRange { start.toLocalTime(), end.toLocalTime() });
    reloadAll();
}

void DashboardController::resetDateRange()
{
    setRange(DateRange::todayRange());
    reloadAll();
}

void DashboardController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void DashboardController::setLoadingAggregators(bool loading)
{
    if (m_isLoadingAggregators == loading)
        return;
    m_isLoadingAggregators = loading;
    emit isLoadingAggregatorsChanged();
}

void DashboardController::setStoreOnline(bool online)
{
    if (m_isStoreOnline == online)
        return;
    m_isStoreOnline = online;
    emit isStoreOnlineChanged();
}

void DashboardController::setToggling(bool toggling)
{
    if (m_isTogglingStoreStatus == toggling)
        return;
    m_isTogglingStoreStatus = toggling;
    emit isTogglingStoreStatusChanged();
}

void DashboardController::setAggregators(AggregatorOrdersData data)
{
    m_aggregators = std::move(data);
    m_aggregatorView = m_aggregators.toView();
    emit aggregatorOrdersChanged();
}

void DashboardController::readEnhancedStats(const QJsonObject& d)
{
    using JsonKinds::integer;
    const auto money = [this](const QJsonObject& o, const char* key) {
        return ensureCurrencySymbol(JsonKinds::text(o, QLatin1String(key), kDashboardNoMoney));
    };
    m_totalSales = money(d, "total_sales");
    m_totalTax = money(d, "total_tax");
    m_totalDiscount = money(d, "total_discount");
    m_totalDeliveryCharge = money(d, "total_delivery_charge");
    m_totalOrders = int(integer(d, QStringLiteral("total_orders")).value_or(0));
    m_cancelledOrders = int(integer(d, QStringLiteral("total_cancelled_orders")).value_or(0));
    m_totalMenuItems = int(integer(d, QStringLiteral("total_menu_items")).value_or(0));
    // A group that is missing keeps what it showed.
    if (const auto p = JsonKinds::object(d, QStringLiteral("payment_stats"))) {
        JsonKinds::nested(QStringLiteral("payment_stats"), [&] {
            m_cashTotal = money(*p, "cash_total");
            m_digitalTotal = money(*p, "digital_total");
            m_cashPercentage = JsonKinds::number(*p, QStringLiteral("cash_percentage"));
            m_digitalPercentage = JsonKinds::number(*p, QStringLiteral("digital_percentage"));
        });
    }
    if (const auto c = JsonKinds::object(d, QStringLiteral("coupon_stats"))) {
        JsonKinds::nested(QStringLiteral("coupon_stats"), [&] {
            m_totalCouponsClaimed = int(integer(*c, QStringLiteral("total_coupons_claimed")).value_or(0));
            m_couponDiscountAmount = money(*c, "total_discount_amount");
        });
    }
    if (const auto l = JsonKinds::object(d, QStringLiteral("loyalty_stats"))) {
        JsonKinds::nested(QStringLiteral("loyalty_stats"), [&] {
            m_totalPointsRedeemed = int(integer(*l, QStringLiteral("total_points_redeemed")).value_or(0));
            m_pointsEquivalentAmount = money(*l, "points_equivalent_amount");
        });
    }
}

void DashboardController::readSalesSummary(const QJsonObject& d)
{
    const QJsonValue perDay = d.value(QLatin1String("per_day_sales"));
    if (!perDay.isArray())
        JsonKinds::fail(QStringLiteral("per_day_sales"), QStringLiteral("a list"), perDay);
    QList<double> sales;
    const QJsonArray list = perDay.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isDouble())
            JsonKinds::fail(QStringLiteral("per_day_sales[%1]").arg(i), QStringLiteral("a number"), list[i]);
        sales << list[i].toDouble();
    }
    m_salesData = sales;
    m_salesLabels = dashboardTexts(d, QStringLiteral("labels"));
}

void DashboardController::readOrderStats(const QJsonObject& d)
{
    qInfo().noquote() << QStringLiteral("[Dashboard] Order Stats Response: ")
            + QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact));
    if (dashboardHas(d, "total_orders")) {
        m_orderData = dashboardCounts(d, QStringLiteral("total_orders"));
    } else if (dashboardHas(d, "orders")) {
        m_orderData = dashboardCounts(d, QStringLiteral("orders"));
    } else {
        m_orderData.clear();
        qInfo().noquote() << QStringLiteral("[Dashboard] No order data found in response");
    }
    const QStringList times = dashboardTexts(d, QStringLiteral("times"));
    if (!times.isEmpty())
        m_orderLabels = times;
    else if (m_range)
        m_orderLabels = orderLabelsFor(int(m_orderData.size()), *m_range);
}

void DashboardController::readTotalMenuItems(const QJsonObject& d)
{
    m_totalMenuItems = int(JsonKinds::integer(d, QStringLiteral("total_menu_items")).value_or(0));
    qInfo().noquote() << QStringLiteral("Total Menu Items: %1").arg(m_totalMenuItems);
}

void DashboardController::readTotalSales(const QJsonObject& d)
{
    const QJsonValue breakdown = d.value(QLatin1String("tax_breakdown"));
    if (!breakdown.isArray()) {
        m_taxBreakdown.clear();
        m_taxRows.clear();
        return;
    }
    const QList<QJsonObject> taxes = JsonKinds::objects(d, QStringLiteral("tax_breakdown"));
    QVariantList rows;
    for (qsizetype i = 0; i < taxes.size(); ++i)
        rows << JsonKinds::nested(
            QStringLiteral("tax_breakdown[%1]").arg(i), [&] { return dashboardTaxRow(taxes[i]); });
    m_taxBreakdown = taxes;
    m_taxRows = rows;
    qInfo().noquote() << QStringLiteral("Tax Breakdown Loaded: %1 components").arg(taxes.size());
}

QCoro::Task<> DashboardController::fetchDashboardStats()
{
    QPointer<DashboardController> self(this);
    const quint64 serial = ++m_statsSerial;
    setLoading(true);
    ApiService* client = api();
    if (!client) {
        setLoading(false);
        co_return;
    }
    const ApiService::DateRange range = dashboardCallRange(m_range);
    // All five on the wire before any answer is awaited.
    auto enhancedCall = client->fetchEnhancedStats(range);
    auto salesCall = client->fetchSalesSummary(range);
    auto ordersCall = client->fetchOrderStats(range);
    auto menuCall = client->fetchTotalMenuItems(range);
    auto taxCall = client->fetchTotalSales(range);
    const ApiResponse enhanced = co_await std::move(enhancedCall);
    const ApiResponse sales = co_await std::move(salesCall);
    const ApiResponse orders = co_await std::move(ordersCall);
    const ApiResponse menu = co_await std::move(menuCall);
    const ApiResponse tax = co_await std::move(taxCall);
    // A later load has started: its answers are the ones to show.
    if (!self || serial != m_statsSerial)
        co_return;
    try {
        readDashboardAnswer(enhanced, [this](const QJsonObject& d) { readEnhancedStats(d); });
        readDashboardAnswer(sales, [this](const QJsonObject& d) { readSalesSummary(d); });
        readDashboardAnswer(orders, [this](const QJsonObject& d) { readOrderStats(d); });
        readDashboardAnswer(menu, [this](const QJsonObject& d) { readTotalMenuItems(d); });
        readDashboardAnswer(tax, [this](const QJsonObject& d) { readTotalSales(d); });
    } catch (const JsonKindError& e) {
        qWarning().noquote() << QStringLiteral("Error fetching dashboard stats: ") + e.text();
    }
    emit statsChanged();
    emit seriesChanged();
    setLoading(false);
}

QCoro::Task<> DashboardController::fetchAggregatorOrders()
{
    QPointer<DashboardController> self(this);
    const quint64 serial = ++m_aggregatorSerial;
    setLoadingAggregators(true);
    ApiService* client = api();
    if (!client) {
        setLoadingAggregators(false);
        co_return;
    }
    auto call = client->fetchActiveAggregatorOrders(dashboardCallRange(m_range));
    const ApiResponse answer = co_await std::move(call);
    if (!self || serial != m_aggregatorSerial)
        co_return;
    if (!answer.success) {
        qWarning().noquote() << QStringLiteral("Fetch Aggregator Orders Failed: ") + answer.message;
        setAggregators(AggregatorOrdersData::empty());
    } else {
        try {
            readDashboardAnswer(answer, [this](const QJsonObject& d) {
                AggregatorOrdersData read = AggregatorOrdersData::read(d);
                const QJsonValue status = d.value(QLatin1String("store_status"));
                if (!JsonKinds::isNull(status))
                    setStoreOnline(JsonKinds::textForm(status) == QStringLiteral("open"));
                qInfo().noquote() << QStringLiteral("Aggregator Orders Loaded: %1 orders").arg(read.totalActiveOrders);
                setAggregators(std::move(read));
            });
        } catch (const JsonKindError& e) {
            qWarning().noquote() << QStringLiteral("Error fetching aggregator orders: ") + e.text();
            setAggregators(AggregatorOrdersData::empty());
        }
    }
    setLoadingAggregators(false);
}

QCoro::Task<> DashboardController::toggleStoreOnline()
{
    // One update at a time.
    if (m_isTogglingStoreStatus)
        co_return;
    QPointer<DashboardController> self(this);
    const bool wanted = !m_isStoreOnline;
    setStoreOnline(wanted);
    setToggling(true);
    QString failure;
    try {
        const qint64 branch = storeSwitchBranch();
        ApiService* client = api();
        if (!client)
            throw std::runtime_error("no back-office client");
        auto call = client->updateUrbanPiperStoreStatus(branch, wanted);
        const ApiResponse answer = co_await std::move(call);
        if (!self)
            co_return;
        if (!answer.success)
            failure = answer.message.isEmpty() ? QStringLiteral("Failed to update store status") : answer.message;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Dashboard] Store status update failed: ") + QString::fromUtf8(e.what());
        failure = QStringLiteral("Failed to update store status");
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setStoreOnline(!wanted);
        AppSnackbar::instance().showSolid(
            QStringLiteral("error"), QStringLiteral("Error"), failure, AppSnackbar::displayMs);
    }
    setToggling(false);
}
