/*
 * Feeds the dashboard: it holds the chosen date range, loads the sales figures and the
 * delivery-platform summary for it, and switches the store online or offline. A range change
 * stores the range first and then starts both loads, which run side by side and read it. Each load
 * has its own serial number, so only the latest one may publish its answers and clear its loading
 * flag. After an await the coroutines check that the controller still exists before touching a
 * member. The store switch changes at once and goes back if the request fails.
 */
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

#include <exception>

namespace {
// Copies the dashboard's range into the client's own type of the same name; with no range set, the
// client gets a default one.
ApiService::DateRange dashboardCallRange(const std::optional<DateRange>& range)
{
    if (!range)
        return {};
    return { range->start, range->end };
}
} // namespace

// The registry is asked only when no client is passed in. It may have none either, so each user of
// api() tests for null.
DashboardController::DashboardController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api ? api : ServiceRegistry::instance().find<ApiService>())
{
    // Gives the money texts a readable zero to show until the first answers arrive.
    const QString zero = currencySymbol() + QStringLiteral("0.00");
    for (QString* money : { &m_stats.totalSales, &m_stats.totalTax, &m_stats.totalDiscount, &m_stats.totalDeliveryCharge,
             &m_stats.cashTotal, &m_stats.digitalTotal, &m_stats.couponDiscountAmount, &m_stats.pointsEquivalentAmount })
        *money = zero;
    // Built here too, so the card finds its keys before the first load.
    m_aggregatorView = m_aggregators.toView();
}

void DashboardController::onInit()
{
    // Must come before reloadAll, since both loads read m_range as soon as they start.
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
    // This test comes first so that a symbol beginning with one of the signs below is not added
    // twice. After it, "$12.50" with "€" becomes "€12.50", and so does a bare "12.50". Only the
    // sign changes; the amount is not converted.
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

// Within one day the index is the hour, so 9 gives "09:00"; over several days it counts days from
// the start, written day/month, as in "5/3". DashboardCharts tells hours from days by the colon,
// so keep it in the hour form.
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
    // Text that is not a whole decimal number gives 0 instead of an error.
    bool ok = false;
    const qint64 id = EnvironmentConfig::branchId().toLongLong(&ok, 10);
    return ok ? id : 0;
}

// Signals even when the same range is chosen again, unlike the flag setters below.
void DashboardController::setRange(DateRange range)
{
    m_range = std::move(range);
    emit selectedDateRangeChanged();
}

// The returned tasks are dropped: QCoro coroutines start at once and run on without them, so
// neither load waits for the other.
void DashboardController::reloadAll()
{
    fetchDashboardStats();
    fetchAggregatorOrders();
}

void DashboardController::selectDateRange(const QDateTime& start, const QDateTime& end)
{
    // Labels and the range line compare calendar dates, which depend on the time zone, so both
    // ends are brought to local time first.
    setRange(DateRange { start.toLocalTime(), end.toLocalTime() });
    reloadAll();
}

void DashboardController::resetDateRange()
{
    setRange(DateRange::todayRange());
    reloadAll();
}

// Like the three setters after it, signals only on a real change, so callers may set a flag
// without checking it.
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
    // The view is rebuilt before the signal, so whoever reads it in response sees the new data.
    m_aggregatorView = m_aggregators.toView();
    emit aggregatorOrdersChanged();
}

QCoro::Task<> DashboardController::fetchDashboardStats()
{
    QPointer<DashboardController> self(this);
    // If load 7 is waiting when the range changes, load 8 takes over; 7 then finds the numbers
    // differ and leaves without touching the loading flag, which 8 still needs.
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
    // The requests overlap, so awaiting them in turn takes about as long as the slowest, not the
    // sum.
    const ApiResponse enhanced = co_await std::move(enhancedCall);
    const ApiResponse sales = co_await std::move(salesCall);
    const ApiResponse orders = co_await std::move(ordersCall);
    const ApiResponse menu = co_await std::move(menuCall);
    const ApiResponse tax = co_await std::move(taxCall);
    // A later load has started: its answers are the ones to show.
    if (!self || serial != m_statsSerial)
        co_return;
    try {
        readDashboardAnswers(m_stats, { enhanced, sales, orders, menu, tax }, m_range, currencySymbol());
    } catch (const JsonKindError& e) {
        qWarning().noquote() << QStringLiteral("Error fetching dashboard stats: ") + e.text();
    }
    // Sent after a read error too, as m_stats was already handed over to be filled.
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
        // A failed load clears the platforms, so figures from an earlier range do not stay under
        // the new one.
        setAggregators(AggregatorOrdersData::empty());
    } else {
        try {
            readDashboardAnswer(answer, [this](const QJsonObject& d) {
                // Read before the store status is applied: a value of the wrong kind throws here
                // and leaves the online switch as it was.
                AggregatorOrdersData read = AggregatorOrdersData::read(d);
                // A null status leaves the switch alone; otherwise only the exact text "open"
                // means online.
                const QJsonValue status = d.value(QLatin1String("store_status"));
                if (!JsonKinds::isNull(status))
                    setStoreOnline(JsonKinds::textForm(status) == QStringLiteral("open"));
                // Logged before the move below, which gives the summary away.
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
    // Kept across the await, so a failure can restore the opposite value: from online, wanted is
    // false and a failed request sets true again.
    const bool wanted = !m_isStoreOnline;
    setStoreOnline(wanted);
    setToggling(true);
    QString failure;
    try {
        const qint64 branch = storeSwitchBranch();
        ApiService* client = api();
        // Thrown so that a lacking client takes the same way out as other errors: logged, switched
        // back and reported.
        if (!client)
            throw std::runtime_error("no back-office client");
        auto call = client->updateUrbanPiperStoreStatus(branch, wanted);
        const ApiResponse answer = co_await std::move(call);
        if (!self)
            co_return;
        // The server's own message is shown when it sends one; the fixed text stands in for an
        // empty one.
        if (!answer.success)
            failure = answer.message.isEmpty() ? QStringLiteral("Failed to update store status") : answer.message;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Dashboard] Store status update failed: ") + QString::fromUtf8(e.what());
        failure = QStringLiteral("Failed to update store status");
    }
    // Tested again because an exception can also arrive after the wait, when the controller may be
    // gone.
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setStoreOnline(!wanted);
        AppSnackbar::instance().showSolid(
            QStringLiteral("error"), QStringLiteral("Error"), failure, AppSnackbar::displayMs);
    }
    // Cleared last, so a new toggle cannot start before the old state is back.
    setToggling(false);
}
