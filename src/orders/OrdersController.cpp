/*
 * Loads pages of orders and single orders through ApiService coroutines and announces each state
 * change with Qt signals. Paging and filter actions change the stored state first and then call
 * fetchOrdersFromAPI(), which builds the request from that state and hands over to loadPage(). A
 * good listing sets paging and rows, is saved as a snapshot and starts a background prefetch of
 * details; network and session failures turn to the offline list. Code that goes on after a wait
 * first checks a QPointer to the controller, and the list and details loads also check a serial,
 * so a late answer cannot overwrite a newer one.
 */
#include "OrdersController.h"

#include "AppConfig.h"
#include "AsyncWait.h"
#include "Clock.h"
#include "DatabaseService.h"
#include "JsonKinds.h"
#include "NetworkCheckMixin.h"
#include "OrderFailures.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
// The result can be null, so callers test it, and they look it up again instead of keeping it
// across a wait.
DatabaseService* database()
{
    return ServiceRegistry::instance().find<DatabaseService>();
}
} // namespace

OrdersController::OrdersController(QObject* parent)
    : QObject(parent)
{
    onInit();
    startReading();
}

void OrdersController::onInit()
{
    const auto [start, end] = OrderListQuery::defaultRange(Clock::instance().now());
    m_startDate = start;
    m_endDate = end;
    emit filtersChanged();
}

QStringList OrdersController::statusOptions() const
{
    return { QStringLiteral("All"), QStringLiteral("Accept"), QStringLiteral("Pending"),
        QStringLiteral("Processing"), QStringLiteral("Delivered"), QStringLiteral("Cancel") };
}

// Runs over the whole list each time QML reads allOrders or filteredOrders, turning every row into
// JSON and then into a map.
QVariantList OrdersController::rowList(const QList<Order>& rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const Order& row : rows)
        out.append(row.toJson().toVariantMap());
    return out;
}

QVariantList OrdersController::selectedOrderIdList() const
{
    // Sorts a copy, because m_selectedOrderIds itself must keep the order of ticking: ticks on 9
    // and then 3 are listed here as 3, 9.
    QList<qint64> ids(m_selectedOrderIds.begin(), m_selectedOrderIds.end());
    std::sort(ids.begin(), ids.end());
    QVariantList out;
    for (qint64 id : ids)
        out.append(id);
    return out;
}

// Also serves as the identity of a load: fetchOrdersFromAPI() compares this text with
// m_fetchingUrl, so a filter left out here would not replace a running load.
QString OrdersController::constructApiUrl() const
{
    OrderListQuery::Filters f;
    f.page = m_currentPage;
    f.perPage = m_itemsPerPage;
    f.startDate = m_startDate;
    f.endDate = m_endDate;
    f.source = m_selectedSource;
    f.status = m_selectedStatus;
    f.orderType = m_selectedOrderType;
    f.searchQuery = m_searchQuery;
    return OrderListQuery::path(f);
}

// ------------------------------------------------------------ state setters

void OrdersController::setRows(QList<Order> rows)
{
    m_allOrders = std::move(rows);
    applyClientSideFilters();
}

// Drops no row: the filtered list is a plain copy, since the filters already went out with the
// request.
void OrdersController::applyClientSideFilters()
{
    m_filteredOrders = m_allOrders;
    emit rowsChanged();
    // Whether the whole page is ticked depends on the rows as well as on the ticked ids, so new
    // rows must announce this too.
    emit selectionChanged();
}

// Both flags share one signal. A caller that owns only one of them passes the other's present
// value back, as fetchOrderDetails() does with m_isPageLoading.
void OrdersController::setLoading(bool full, bool page)
{
    if (m_isLoading == full && m_isPageLoading == page)
        return;
    m_isLoading = full;
    m_isPageLoading = page;
    emit loadingChanged();
}

void OrdersController::setMessages(const QString& list, const QString& error)
{
    if (m_listMessage == list && m_errorMessage == error)
        return;
    m_listMessage = list;
    m_errorMessage = error;
    emit messagesChanged();
}

void OrdersController::setOfflineMode(bool on)
{
    if (m_isOfflineMode == on)
        return;
    m_isOfflineMode = on;
    emit messagesChanged();
}

void OrdersController::setSelectedOrder(std::optional<OrderDetails> order)
{
    m_selectedOrder = std::move(order);
    emit selectedOrderChanged();
}

void OrdersController::markSelectedRefunded(qint64 orderId)
{
    if (!m_selectedOrder || m_selectedOrder->id != orderId)
        return;
    OrderDetails refunded = *m_selectedOrder;
    refunded.paymentStatus = int(PaymentStatus::Refunded);
    // Goes through setSelectedOrder() and not setLoadedOrder(), so the tracking events of the
    // shown order are kept.
    setSelectedOrder(std::move(refunded));
}

void OrdersController::setLoadedOrder(std::optional<OrderDetails> order)
{
    setSelectedOrder(std::move(order));
    if (!m_activities.isEmpty()) {
        m_activities.clear();
        emit courierChanged();
    }
}

void OrdersController::setDetailsError(const QString& error)
{
    if (m_detailsError == error)
        return;
    m_detailsError = error;
    emit selectedOrderChanged();
}

void OrdersController::setPage(int page)
{
    if (m_currentPage == page)
        return;
    m_currentPage = page;
    emit pagingChanged();
}

void OrdersController::setPaging(int lastPage, int total)
{
    m_lastPage = lastPage;
    m_totalOrders = total;
    emit pagingChanged();
}

// Only stores the choice; nothing is loaded until applyFilters() or another fetch runs.
void OrdersController::setSelectedStatus(const QString& status)
{
    if (m_selectedStatus == status)
        return;
    m_selectedStatus = status;
    emit filtersChanged();
}

void OrdersController::setSelectedOrderType(const QString& type)
{
    if (m_selectedOrderType == type)
        return;
    m_selectedOrderType = type;
    emit filtersChanged();
}

void OrdersController::setSearchQuery(const QString& query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    emit filtersChanged();
}

// ------------------------------------------------------------ list loading

QCoro::Task<> OrdersController::fetchOrders()
{
    setPage(1);
    co_await fetchOrdersFromAPI();
}

QCoro::Task<> OrdersController::refreshOrders()
{
    setPage(1);
    // If this same list is already loading, the fetch below is dropped and the running load
    // refills the emptied list.
    setRows({});
    co_await fetchOrdersFromAPI();
}

void OrdersController::changeSource(int source)
{
    m_selectedSource = OrderSource(source);
    emit filtersChanged();
    setPage(1);
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, so this method returns at the first real wait.
    fetchOrdersFromAPI();
}

void OrdersController::applyFilters()
{
    emptySelection();
    setPage(1);
    // A filter change loads even while another load runs; the newer wins.
    m_isFetching = false;
    fetchOrdersFromAPI();
}

void OrdersController::updateDateRange(const QDateTime& start, const QDateTime& end)
{
    m_startDate = start;
    m_endDate = end;
    emit filtersChanged();
    refreshOrders();
}

void OrdersController::resetDateRangeToNow()
{
    onInit();
}

void OrdersController::resetFilters()
{
    emptySelection();
    m_selectedSource = OrderSource::pos;
    m_selectedStatus = QStringLiteral("All");
    m_selectedOrderType = QStringLiteral("All");
    m_searchQuery.clear();
    setPage(1);
    // Has to come before the fetch, because the request is built from the dates set here.
    onInit(); // also tells the filters changed
    fetchOrdersFromAPI();
}

QCoro::Task<> OrdersController::fetchOrdersFromAPI(bool showLoading)
{
    // The same list asked again while it loads is dropped; another page or
    // filter takes the running load's place (its answer is dropped), so the
    // rows shown are always those of the page and filters shown.
    if (m_isFetching && constructApiUrl() == m_fetchingUrl)
        co_return;
    co_await loadPage(showLoading);
}

// Only JsonKindError is caught, so one bad row costs that row and not the page. A raw row is added
// to readable after it has parsed, which keeps both lists the same length and in the same order.
QList<Order> OrdersController::readRows(const QList<QJsonObject>& rows, QList<QJsonObject>* readable)
{
    QList<Order> out;
    out.reserve(rows.size());
    for (const QJsonObject& raw : rows) {
        try {
            out.append(Order::fromJson(raw));
            if (readable)
                readable->append(raw);
        } catch (const JsonKindError& e) {
            qWarning().noquote() << QStringLiteral("Skipping unreadable order row (id %1): %2")
                                        .arg(JsonKinds::textForm(raw.value(QStringLiteral("id")))
                                                 .value_or(QStringLiteral("none")),
                                            e.text());
        }
    }
    return out;
}

QCoro::Task<> OrdersController::loadPage(bool showLoading)
{
    QPointer<OrdersController> self(this);
    // Taking a new serial makes each earlier list load stale, so its isCurrentLoad() test fails
    // when its answer arrives.
    const quint64 load = m_listLoads.next();
    m_isFetching = true;
    // Skips the request only when the list is already in offline mode. Otherwise the request is
    // tried even without a network, and its failure leads to the offline list further down.
    if (m_isOfflineMode && !NetworkCheckMixin::isOnline()) {
        // A later load takes this one's place while the local rows are read.
        m_isFetching = false;
        co_await showOfflineList(load);
        co_return;
    }
    setLoading(showLoading, !showLoading);
    setMessages(QString(), m_errorMessage);
    setOfflineMode(false);

    m_fetchingUrl = constructApiUrl();
    auto request = m_api.fetchOrderListing(m_fetchingUrl);
    const ApiOutcome<OrderListResponse> answer = co_await std::move(request);
    // The controller may have been destroyed during the wait, so this test must come before any
    // member is used, including the serial check below.
    if (!self)
        co_return;
    // An older load finishing late leaves the newer one's list alone.
    if (!isCurrentLoad(load))
        co_return;
    if (answer.ok()) {
        setPaging(int(answer->meta.lastPage), int(answer->meta.total));
        QList<QJsonObject> readable;
        QList<Order> rows = readRows(answer->rows, &readable);
        // Copied and not moved, because the prefetch below still needs the rows.
        setRows(rows);
        // A page with no readable row leaves the earlier snapshot in place.
        if (!readable.isEmpty())
            saveSnapshot(readable);
        // Not awaited, so the loading flags are cleared without waiting for the details.
        prefetchOrderDetailsInBackground(rows);
    } else {
        const OrderFailures::Kind kind = handleListFailure(answer);
        // For the other kinds only the messages change; the rows and paging of the last load stay
        // as they were.
        if (kind == OrderFailures::Kind::Network || kind == OrderFailures::Kind::Session) {
            // Cleared before the wait, so that asking for the same list again meanwhile starts a
            // new load instead of being dropped as a repeat.
            m_isFetching = false;
            const bool landed = co_await showOfflineList(load);
            // When a later load has taken over, the flags and messages belong to it, so this one
            // leaves without touching them.
            if (!self || !landed)
                co_return;
            if (kind == OrderFailures::Kind::Session)
                setMessages(QStringLiteral("Your session has expired. Showing locally pending orders "
                                           "\u2014 please log out and log back in to see full order "
                                           "history."),
                    m_errorMessage);
        }
    }
    setLoading(false, false);
    m_isFetching = false;
}

// The error text always gets the raw failure message, while the list message is set only for
// Forbidden and Other. Network and Session get none here, as loadPage() answers them with the
// offline list.
OrderFailures::Kind OrdersController::handleListFailure(const ApiOutcome<OrderListResponse>& failure)
{
    qWarning().noquote() << QStringLiteral("Error fetching orders: ") + failure.message;
    setMessages(m_listMessage, failure.message);
    const OrderFailures::Kind kind = OrderFailures::classify(failure);
    if (kind == OrderFailures::Kind::Forbidden)
        setMessages(QStringLiteral("HTTP 403: You don't have permission to view orders."),
            m_errorMessage);
    else if (kind == OrderFailures::Kind::Other)
        setMessages(QStringLiteral("Failed to load orders: ") + failure.message, m_errorMessage);
    return kind;
}

void OrdersController::saveSnapshot(const QList<QJsonObject>& rows)
{
    DatabaseService* db = database();
    if (!db)
        return;
    QVariantList maps;
    maps.reserve(rows.size());
    for (const QJsonObject& row : rows)
        maps.append(row.toVariantMap());
    // Written after the list is shown.
    QTimer::singleShot(0, db, [guard = QPointer<DatabaseService>(db), maps] {
        if (!guard)
            return;
        if (const BoxStatus saved = guard->saveCachedOrders(maps); !saved)
            qWarning().noquote() << QStringLiteral("Failed to cache orders list: ") + saved.error;
    });
}

// Takes the rows by value: the coroutine outlives the call that started it, and a reference would
// dangle after the first wait. Requests go out one at a time with a pause after each, failed or
// not, so 30 uncached orders take at least 30 x 150 ms = 4.5 s.
QCoro::Task<> OrdersController::prefetchOrderDetailsInBackground(QList<Order> rows)
{
    QPointer<OrdersController> self(this);
    if (!database())
        co_return;
    QList<qint64> ids;
    for (const Order& row : rows) {
        if (row.id && ids.size() < kPrefetchLimit)
            ids.append(*row.id);
    }
    int fetched = 0;
    for (qint64 id : ids) {
        DatabaseService* db = database();
        // Tested on every round, since the controller or the database may have gone during the
        // pause before it.
        if (!self || !db)
            co_return;
        // Orders already stored are skipped without a request or a pause; a failed read counts as
        // not stored.
        const auto cached = db->getCachedOrderDetails(id);
        if (cached && cached.value)
            continue;
        auto request = m_api.fetchOrderDetails(id);
        const auto answer = co_await std::move(request);
        if (!self)
            co_return;
        if (answer.ok())
            ++fetched;
        co_await asyncwait::sleepFor(this, kPrefetchGapMs);
    }
    if (self && fetched > 0)
        qInfo().noquote() << QStringLiteral("[offline-details] prefetched %1 order detail(s) for offline use")
                                 .arg(fetched);
}

// ------------------------------------------------------------------ paging

void OrdersController::emptySelection()
{
    if (m_selectedOrderIds.isEmpty())
        return;
    m_selectedOrderIds.clear();
    emit selectionChanged();
}

QCoro::Task<> OrdersController::nextPage()
{
    if (!canGoNextPage())
        co_return;
    emptySelection();
    setPage(m_currentPage + 1);
    // Passing false raises only the page loading flag, not the full one. The page must be set
    // before this call, as the request is built from it.
    co_await fetchOrdersFromAPI(false);
}

QCoro::Task<> OrdersController::previousPage()
{
    if (!canGoPreviousPage())
        co_return;
    emptySelection();
    setPage(m_currentPage - 1);
    co_await fetchOrdersFromAPI(false);
}

QCoro::Task<> OrdersController::goToPage(int page)
{
    // With 3 pages and page 2 shown, asking for 0, 2 or 4 does nothing and keeps the ticks.
    if (page <= 0 || page > m_lastPage || page == m_currentPage)
        co_return;
    emptySelection();
    setPage(page);
    co_await fetchOrdersFromAPI(false);
}

QCoro::Task<> OrdersController::goToFirstPage()
{
    if (m_currentPage == 1)
        co_return;
    emptySelection();
    setPage(1);
    co_await fetchOrdersFromAPI(false);
}

QCoro::Task<> OrdersController::goToLastPage()
{
    if (m_currentPage == m_lastPage)
        co_return;
    emptySelection();
    setPage(m_lastPage);
    co_await fetchOrdersFromAPI(false);
}

void OrdersController::changeItemsPerPage(int count)
{
    emptySelection();
    m_itemsPerPage = count;
    // Set directly and not through setPage(), which stays silent when page 1 is already shown; the
    // page size shares this signal and must be announced anyway.
    m_currentPage = 1;
    emit pagingChanged();
    fetchOrdersFromAPI();
}

QList<int> OrdersController::getVisiblePageNumbers() const
{
    QList<int> pages;
    // Apart from listing short ranges whole, this keeps the clamps below valid: std::clamp needs
    // its lower bound not above its upper one, and m_lastPage - 4 falls below 1 for fewer than 5
    // pages.
    if (m_lastPage <= 5) {
        for (int p = 1; p <= m_lastPage; ++p)
            pages << p;
        return pages;
    }
    // Centres a window of five pages on the current one and shifts it at the ends. With 10 pages,
    // page 5 gives 3 to 7, page 1 gives 1 to 5, and page 9 gives 6 to 10, as the start is held at
    // 10 - 4.
    int start = std::clamp(m_currentPage - 2, 1, m_lastPage - 4);
    const int end = std::clamp(start + 4, 5, m_lastPage);
    start = std::clamp(end - 4, 1, m_lastPage);
    for (int p = start; p <= end; ++p)
        pages << p;
    return pages;
}

int OrdersController::getStartIndex() const
{
    // Counted from 1 across all pages: page 3 at 25 a page starts at 51, and with 60 orders
    // getEndIndex() gives 60, not 75. An empty list gives 0 for both.
    return m_filteredOrders.isEmpty() ? 0 : (m_currentPage - 1) * m_itemsPerPage + 1;
}

int OrdersController::getEndIndex() const
{
    return m_filteredOrders.isEmpty() ? 0 : std::min(m_totalOrders, m_currentPage * m_itemsPerPage);
}

// --------------------------------------------------------------- selection

void OrdersController::toggleOrderSelection(qint64 id)
{
    // removeOne() returns false when the id was not ticked, so one call both tests and unticks.
    // Ids therefore stay unique, and a new tick goes to the end.
    if (!m_selectedOrderIds.removeOne(id))
        m_selectedOrderIds.append(id);
    emit selectionChanged();
}

bool OrdersController::isAllCurrentPageSelected() const
{
    // std::all_of is true for an empty range, so an empty page needs its own answer. A row without
    // an id counts as not ticked.
    if (m_filteredOrders.isEmpty())
        return false;
    return std::all_of(m_filteredOrders.begin(), m_filteredOrders.end(),
        [this](const Order& row) { return row.id && m_selectedOrderIds.contains(*row.id); });
}

void OrdersController::selectAllCurrentPage()
{
    // Decided once before the loop, because each change to the ticks could alter the answer
    // halfway through.
    const bool all = isAllCurrentPageSelected();
    for (const Order& row : m_filteredOrders) {
        if (!row.id)
            continue;
        if (all)
            m_selectedOrderIds.removeOne(*row.id);
        else if (!m_selectedOrderIds.contains(*row.id))
            m_selectedOrderIds.append(*row.id);
    }
    emit selectionChanged();
}

void OrdersController::clearSelection()
{
    m_selectedOrderIds.clear();
    emit selectionChanged();
}

// ---------------------------------------------------------- the order page

QCoro::Task<> OrdersController::fetchOrderDetails(qint64 orderId)
{
    QPointer<OrdersController> self(this);
    const quint64 load = m_detailsLoads.next();
    setLoading(true, m_isPageLoading);
    setDetailsError(QString());
    auto request = m_api.fetchOrderDetails(orderId);
    const ApiOutcome<OrderDetailsResponse> answer = co_await std::move(request);
    // An overtaken load also leaves the busy flag alone, since the newer load or
    // clearSelectedOrder() now decides on it.
    if (!self || !m_detailsLoads.isCurrent(load))
        co_return;
    if (answer.ok()) {
        // A good answer without an order empties the shown order; a failed request keeps it and
        // sets only the error text.
        setLoadedOrder(answer->data);
        // Rates are asked for only while a delivery order has no shipment yet. The call is not
        // awaited, so the page stops showing as busy before the rates arrive.
        if (AppConfig::deliveryMode() == QLatin1String("shiprocket") && answer->data
            && answer->data->orderType == OrderTypeCode::Delivery && !answer->data->shiprocket)
            fetchShiprocketRates(orderId);
    } else {
        setDetailsError(QStringLiteral("Failed to load order details: ") + answer.message);
    }
    setLoading(false, m_isPageLoading);
}

void OrdersController::clearSelectedOrder()
{
    // A details answer still out is for a page that is gone: it will be
    // dropped, so its busy flag goes now (unless a list load holds it).
    m_detailsLoads.invalidate();
    if (m_isLoading && !m_isFetching)
        setLoading(false, m_isPageLoading);
    setSelectedOrder(std::nullopt);
}

