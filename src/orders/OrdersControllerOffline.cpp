// The offline list, the offline search and opening an order with the
// local fall-backs.

#include "OrdersController.h"

#include "AsyncWait.h"
#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "OfflineOrderRowIndex.h"
#include "OfflineOrderRows.h"
#include "OrderFailures.h"
#include "OrderNumbers.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
template <class T> T* registered()
{
    return ServiceRegistry::instance().find<T>();
}

// Both callers pass the query trimmed and in lower case.
bool matchesOrderNumber(const Order& row, const QString& query)
{
    return OrderNumbers::orderNumberMatches(
        query, row.displayOrderNumber, row.localOrderNumber, row.orderSerialNo);
}

// The rows of the stored snapshot, newest first; a row that does not read
// is skipped.
QList<Order> snapshotRows(QString* error)
{
    // Without a database the result is empty and error stays untouched; error is filled only when
    // the stored snapshot fails to read.
    DatabaseService* db = registered<DatabaseService>();
    if (!db)
        return {};
    const BoxResult<QVariantList> stored = db->getCachedOrders();
    if (!stored) {
        *error = stored.error;
        return {};
    }
    QList<QJsonObject> raw;
    for (const QVariant& row : stored.value)
        raw.append(QJsonObject::fromVariantMap(row.toMap()));
    QList<Order> rows = OrdersController::readRows(raw);
    // The times are compared as text, so newest first holds as long as they share one format that
    // runs from year down to second. A row without a time counts as empty text and sinks to the
    // end; rows with equal times keep their stored order.
    std::stable_sort(rows.begin(), rows.end(), [](const Order& a, const Order& b) {
        return a.orderDatetime.value_or(QString()) > b.orderDatetime.value_or(QString());
    });
    return rows;
}

// Walks the snapshot rows and the local rows newest first (the snapshot's
// row first where two times are equal) until visit() says stop.
template <typename Visit>
void mergedNewestFirst(const QList<Order>& snapshot, const std::vector<const OfflineOrderRowIndex::Row*>& local,
    Visit visit)
{
    // Only the two heads are compared, so both lists must already be newest first. Snapshot times
    // 10:00 and 08:00 with local times 10:00 and 09:00 come out as snapshot 10:00, local 10:00,
    // local 09:00, snapshot 08:00.
    auto a = snapshot.begin();
    auto b = local.begin();
    while (a != snapshot.end() || b != local.end()) {
        const bool fromSnapshot = b == local.end()
            || (a != snapshot.end()
                && a->orderDatetime.value_or(QString()) >= (*b)->order.orderDatetime.value_or(QString()));
        bool go = true;
        if (fromSnapshot) {
            // A snapshot row has its filter date worked out here, while a local row brings the one
            // kept in the index.
            go = visit(*a, OfflineOrderRowIndex::filterDateOf(*a));
            ++a;
        } else {
            go = visit((*b)->order, (*b)->filterDate);
            ++b;
        }
        if (!go)
            return;
    }
}
} // namespace

// The returned test holds copies of the filter values, so it keeps judging by the settings of the
// moment it was made, even if the user changes a filter afterwards.
std::function<bool(const Order&, const QDateTime&)> OrdersController::offlineFilter() const
{
    // The range is widened to whole days: from the 3rd at 14:30 to the 5th at 09:00 becomes the
    // 3rd at 00:00:00 to the 5th at 23:59:59.
    const QDateTime from(m_startDate.date(), QTime(0, 0));
    const QDateTime to(m_endDate.date(), QTime(23, 59, 59));
    // If the chosen name yields no code, the optional stays empty and the status is not filtered
    // at all, rather than every row being dropped. The order type below works the same way.
    const std::optional<int> status = m_selectedStatus != QLatin1String("All")
        ? OrderListQuery::statusCode(m_selectedStatus)
        : std::nullopt;
    const std::optional<int> type = m_selectedOrderType != QLatin1String("All")
        ? OrderListQuery::orderTypeCode(m_selectedOrderType)
        : std::nullopt;
    const bool anySource = m_selectedSource == OrderSource::all;
    const int source = OrderSources::info(m_selectedSource).code;
    const QString query = m_searchQuery.trimmed().toLower();
    return [=](const Order& row, const QDateTime& date) {
        // A row without a valid date passes whatever the range is, so it is not hidden for lack of
        // a date.
        if (date.isValid() && (date < from || date > to))
            return false;
        if (status && row.status != *status)
            return false;
        if (type && row.orderType != *type)
            return false;
        if (!anySource && row.source != source)
            return false;
        return query.isEmpty() || matchesOrderNumber(row, query);
    };
}

// For rows already in hand: the same test as the offline list uses, made once and run over the
// whole list, with the order of the rows kept.
QList<Order> OrdersController::applyOfflineFilters(const QList<Order>& rows) const
{
    const auto keep = offlineFilter();
    QList<Order> out;
    for (const Order& row : rows) {
        if (keep(row, OfflineOrderRowIndex::filterDateOf(row)))
            out.append(row);
    }
    return out;
}

// Reads local orders into m_offlineRows, at most budget's worth in one call. False means there is
// more to read and the caller should come again. True means stop, which includes a missing service
// and a failed read, so the caller has to look at error before it uses the rows.
bool OrdersController::advanceLocalRows(int budget, QString* error)
{
    LocalOrderService* local = registered<LocalOrderService>();
    if (!local) {
        // Rows read earlier must not outlive the service they came from.
        m_offlineRows = OfflineOrderRowIndex();
        return true;
    }
    const BoxResult<const Box*> box = local->store().storedBox();
    if (!box) {
        *error = box.error;
        return true;
    }
    return m_offlineRows.warm(**box, budget);
}

// One slice of the background reading. m_reading is cleared first, because startReading() returns
// at once while it is set and the next slice would never be queued. An error ends the slices and
// is dropped here; a waiting readLocalRows() asks again itself and picks it up.
void OrdersController::warmOfflineRows()
{
    m_reading = false;
    QString error;
    if (!advanceLocalRows(kWarmSlice, &error))
        startReading();
}

// Queues the next slice for a later turn of the event loop, so input and painting get their chance
// in between. The flag keeps a single slice queued however many loads ask for one.
void OrdersController::startReading()
{
    if (m_reading)
        return;
    m_reading = true;
    QTimer::singleShot(0, this, &OrdersController::warmOfflineRows);
}

// Brings the local rows up to date for a caller. The first attempt runs straight away, and when it
// is enough the coroutine never suspends. Otherwise the slices are started and this one yields
// until they end, then asks again. A result marked superseded means the controller is gone or the
// caller's load is no longer wanted; the rows must not be used then.
QCoro::Task<OrdersController::LocalRows> OrdersController::readLocalRows(std::function<bool()> wanted)
{
    QPointer<OrdersController> self(this);
    LocalRows read;
    while (!advanceLocalRows(kLoadReads, &read.error)) {
        startReading();
        // Several callers can wait on the same run of slices. self comes first in the condition
        // because the controller may be destroyed during a yield, and m_reading is its member.
        do {
            co_await asyncwait::yieldToEvents(this);
        } while (self && m_reading);
        // The rows are used in a turn of their own, not in the last slice's.
        if (self)
            co_await asyncwait::yieldToEvents(this);
        // wanted() may itself reach into the controller, as the list load's does, so it is called
        // only after self has been tested.
        if (!self || !wanted()) {
            read.superseded = true;
            co_return read;
        }
    }
    co_return read;
}

// Taking the next number marks this as the newest list load, which lets one still waiting notice
// that it was overtaken.
QCoro::Task<> OrdersController::loadOfflineOrders()
{
    co_await showOfflineList(m_listLoads.next());
}

// Returns true when this load settled the screen, be it with rows or with an error, and false when
// it was overtaken or the controller is gone. In the false case the loading flag is left to
// whoever owns the screen now.
QCoro::Task<bool> OrdersController::showOfflineList(quint64 load)
{
    QPointer<OrdersController> self(this);
    setLoading(true, m_isPageLoading);
    setMessages(QString(), m_errorMessage);
    const LocalRows read = co_await readLocalRows([this, load] { return isCurrentLoad(load); });
    if (!self || read.superseded)
        co_return false;

    QString snapshotError;
    const QList<Order> cached = snapshotRows(&snapshotError);
    // A snapshot that fails to read is only logged and the list goes on with the local rows. A
    // failure of the local rows, below, ends the load with a message.
    if (!snapshotError.isEmpty())
        qWarning().noquote() << QStringLiteral("Failed to load cached orders snapshot: ") + snapshotError;
    if (!read.error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("loadOfflineOrders error: ") + read.error;
        setMessages(QStringLiteral("No internet connection.\nFailed to load local orders: ") + read.error,
            read.error);
        setLoading(false, m_isPageLoading);
        co_return true;
    }
    // There is no wait from here to the end, so no slice can change the index while its row
    // pointers are in use.
    const auto& local = m_offlineRows.rows();

    // Snapshot and local rows stay apart: a local order shows until synced.
    // Every row that passes is counted; only the current page is kept.
    const auto keep = offlineFilter();
    // At least 1, since the page count below divides by it.
    const int perPage = std::max(1, m_itemsPerPage);
    QList<Order> page;
    int passed = 0;
    // Walks all rows for one page. With 10 per page, page 3 starts at 20, so the passing rows 20
    // to 29 are kept, while the count runs on to the end for the paging. It can be called twice,
    // hence the clearing.
    const auto pageOf = [&](int number) {
        const int first = (number - 1) * perPage;
        page.clear();
        passed = 0;
        mergedNewestFirst(cached, local, [&](const Order& row, const QDateTime& date) {
            if (!keep(row, date))
                return true;
            if (passed >= first && passed < first + perPage)
                page.append(row);
            ++passed;
            return true;
        });
    };
    pageOf(m_currentPage);
    // Rounds up: 41 rows at 20 per page give (41 + 19) / 20 = 3 pages. No rows give 0, which is
    // raised to 1 so that there is a page to stand on.
    const int lastPage = std::max(1, (passed + perPage - 1) / perPage);
    // Narrower filters can leave the current page past the end. The first walk kept nothing for
    // it, so the rows are walked again for the last page.
    if (m_currentPage > lastPage) {
        setPage(lastPage);
        pageOf(lastPage);
    }
    const qsizetype combined = cached.size() + qsizetype(local.size());
    qInfo().noquote() << QStringLiteral("loadOfflineOrders: %1 cached (last server snapshot) + %2 "
                                        "unsynced pending = %3 total, %4 after filters (%5 total "
                                        "local orders on this device)")
                             .arg(cached.size())
                             .arg(local.size())
                             .arg(combined)
                             .arg(passed)
                             .arg(m_offlineRows.readableCount());
    setPaging(lastPage, passed);
    setRows(std::move(page));
    setOfflineMode(true);
    // Judged before the filters: rows that are merely filtered out do not bring up the message
    // about an empty cache.
    if (combined == 0)
        setMessages(QStringLiteral("No internet connection.\nNo orders found in local cache."),
            QStringLiteral("No cached orders snapshot yet \u2014 this device has never had a "
                           "successful orders-list fetch"));
    setLoading(false, m_isPageLoading);
    co_return true;
}

// Looks through the snapshot and the local rows by order number alone, ignoring the screen's
// filters. No later search supersedes an earlier one, since each returns its rows to its own
// caller.
QCoro::Task<QList<Order>> OrdersController::searchOfflineOrders(QString query)
{
    QPointer<OrdersController> self(this);
    const LocalRows read = co_await readLocalRows([] { return true; });
    if (!self)
        co_return {};
    QString snapshotError;
    const QList<Order> cached = snapshotRows(&snapshotError);
    if (!snapshotError.isEmpty())
        qWarning().noquote()
            << QStringLiteral("searchOfflineOrders: failed to load cached orders snapshot: ") + snapshotError;
    // Stands in for the index when the local read failed, so the snapshot is still searched.
    const std::vector<const OfflineOrderRowIndex::Row*> none;
    if (!read.error.isEmpty())
        qWarning().noquote() << QStringLiteral("searchOfflineOrders: failed to load pending orders: ") + read.error;
    const QString needle = query.trimmed().toLower();
    QList<Order> found;
    mergedNewestFirst(cached, read.error.isEmpty() ? m_offlineRows.rows() : none, [&](const Order& row, const QDateTime&) {
        if (matchesOrderNumber(row, needle))
            found.append(row);
        // Checked after each row, so the walk ends as soon as the limit is reached.
        return found.size() < kSearchLimit;
    });
    co_return found;
}

// Turns a stored local order into details. The callback looks its customer up among the cached
// customers, and gives nothing when there is no database, the read fails or no id matches.
std::optional<OrderDetails> OrdersController::offlineDetails(const OfflineOrder& order) const
{
    return OfflineOrderRows::toOrderDetails(order, [](const QJsonValue& id) -> std::optional<QJsonObject> {
        DatabaseService* db = registered<DatabaseService>();
        if (!db)
            return std::nullopt;
        const BoxResult<QVariantList> customers = db->getCachedCustomers();
        if (!customers) {
            qWarning().noquote()
                << QStringLiteral("Failed to resolve offline customer for order details: ") + customers.error;
            return std::nullopt;
        }
        for (const QVariant& c : customers.value) {
            const QJsonObject customer = QJsonObject::fromVariantMap(c.toMap());
            // JSON values of different kinds are never equal: the number 5 does not match the text
            // "5".
            if (customer.value(QStringLiteral("id")) == id)
                return customer;
        }
        return std::nullopt;
    });
}

// Tries the best source first: the back office, then the local order with the same server id, then
// the cached details, and last the list row itself. The order is taken by value because the list
// may be replaced while the request is awaited.
QCoro::Task<> OrdersController::viewOrderDetails(Order order)
{
    QPointer<OrdersController> self(this);
    const QString unavailable = QStringLiteral("Order details unavailable offline.");
    // Taken before the split below, so opening a local order also makes a pending fetch for
    // another order stale.
    const quint64 load = m_detailsLoads.next();
    setDetailsError(QString());
    setSelectedOrder(std::nullopt);

    // Without a server id there is nothing to ask the back office for; the serial number is the
    // key to the copy on this device.
    if (!order.id) {
        LocalOrderService* local = registered<LocalOrderService>();
        if (!order.orderSerialNo || !local) {
            setDetailsError(unavailable);
            co_return;
        }
        const auto found = local->getOfflineOrder(*order.orderSerialNo);
        if (!found)
            qWarning().noquote() << QStringLiteral("Error building offline order details: ") + found.error;
        std::optional<OrderDetails> details;
        if (found && found.value)
            details = offlineDetails(*found.value);
        if (details)
            setSelectedOrder(std::move(details));
        else
            setDetailsError(unavailable);
        co_return;
    }

    const qint64 id = *order.id;
    setLoading(true, m_isPageLoading);
    auto request = m_api.fetchOrderDetails(id);
    const ApiOutcome<OrderDetailsResponse> answer = co_await std::move(request);
    if (!self || !m_detailsLoads.isCurrent(load))
        co_return;
    if (answer.ok()) {
        setLoadedOrder(answer->data);
        // Rates are asked for only while a delivery order has no shipment yet. The call is not
        // waited for, so the details appear without them.
        if (answer->data && answer->data->orderType == OrderTypeCode::Delivery
            && !answer->data->shiprocket)
            fetchShiprocketRates(id);
        setLoading(false, m_isPageLoading);
        co_return;
    }
    // Only an unreachable back office leads to the local data. Any other failure is shown, since
    // older local details would hide it.
    if (!OrderFailures::isNetwork(answer.message, answer.requestError)) {
        qWarning().noquote() << QStringLiteral("Error fetching order details for order %1: %2")
                                    .arg(id)
                                    .arg(answer.message);
        setDetailsError(QStringLiteral("Failed to load order details: ") + answer.message);
        setLoading(false, m_isPageLoading);
        co_return;
    }
    qWarning().noquote() << QStringLiteral(
        "Live order-details fetch unreachable for order %1, falling back to local data: %2")
                                .arg(id)
                                .arg(answer.message);
    setLoading(false, m_isPageLoading);
    const QString tag = QStringLiteral("[offline-details] order %1: ").arg(id);

    std::optional<OrderDetails> details;
    if (LocalOrderService* local = registered<LocalOrderService>()) {
        const auto found = local->getOfflineOrderByServerId(id);
        // A failed lookup is no more than a miss: details stays empty and the next source gets its
        // turn.
        if (!found)
            qWarning().noquote() << QStringLiteral("Error building offline order details from server id: ")
                    + found.error;
        else if (found.value)
            details = offlineDetails(*found.value);
        qInfo().noquote() << tag + QStringLiteral("local order %1, %2 item(s)")
                                       .arg(found && found.value ? QStringLiteral("found") : QStringLiteral("not found"))
                                       .arg(details ? details->orderItems.size() : 0);
    }
    if (!details) {
        if (DatabaseService* db = registered<DatabaseService>()) {
            const auto cached = db->getCachedOrderDetails(id);
            if (cached && cached.value) {
                QString error;
                // The parser reads the order from under "data", while the cache holds the bare
                // order, so it is wrapped again.
                const QJsonObject wrapped { { QStringLiteral("data"),
                    QJsonObject::fromVariantMap(*cached.value) } };
                if (const auto read = OrderDetailsResponse::fromJson(wrapped, &error))
                    details = read->data;
                else
                    qWarning().noquote()
                        << QStringLiteral("Error parsing cached order details for order %1: %2").arg(id).arg(error);
            }
            qInfo().noquote() << tag + QStringLiteral("cached details %1, %2 item(s)")
                                           .arg(cached && cached.value ? QStringLiteral("found") : QStringLiteral("not found"))
                                           .arg(details ? details->orderItems.size() : 0);
        }
    }
    if (!details) {
        qInfo().noquote() << tag
                + QStringLiteral("falling back to list-summary (no items available offline for this order)");
        details = OfflineOrderRows::rowToOrderDetails(order);
    }
    // The error appears only when not even the list row could be turned into details.
    if (details)
        setSelectedOrder(std::move(details));
    else
        setDetailsError(unavailable);
}
