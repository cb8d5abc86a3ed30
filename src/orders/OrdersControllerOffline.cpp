// The offline list, the offline search and opening an order with the
// local fall-backs.

#include "OrdersController.h"

#include "DatabaseService.h"
#include "LocalOrderService.h"
#include "OfflineOrderRows.h"
#include "OrderFailures.h"
#include "OrderNumbers.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {
template <class T> T* registered()
{
    return ServiceRegistry::instance().find<T>();
}

bool matchesOrderNumber(const Order& row, const QString& query)
{
    return OrderNumbers::orderNumberMatches(
        query, row.displayOrderNumber, row.localOrderNumber, row.orderSerialNo);
}

// A date or date-time text as a local time; invalid when it does not read.
QDateTime parsedDate(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QString t = text->trimmed();
    const QDate date = QDate::fromString(t, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    QDateTime time = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime() : QDateTime();
}

void sortNewestFirst(QList<Order>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Order& a, const Order& b) {
        return a.orderDatetime.value_or(QString()) > b.orderDatetime.value_or(QString());
    });
}

// The rows of the stored snapshot; a row that does not read is skipped.
QList<Order> snapshotRows(QString* error)
{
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
    return OrdersController::readRows(raw);
}

// The rows of the local orders the back office does not have yet, not
// pre-orders; nothing when the store cannot be read.
std::optional<QList<Order>> unsyncedRows(int* allCount, QString* error)
{
    LocalOrderService* local = registered<LocalOrderService>();
    if (!local)
        return QList<Order>();
    const BoxResult<QList<OfflineOrder>> all = local->getAllOfflineOrders();
    if (!all) {
        *error = all.error;
        return std::nullopt;
    }
    if (allCount)
        *allCount = int(all.value.size());
    QList<Order> rows;
    for (const OfflineOrder& order : all.value) {
        if (std::optional<Order> row = OfflineOrderRows::unsyncedRow(order))
            rows.append(std::move(*row));
    }
    return rows;
}
} // namespace

QList<Order> OrdersController::applyOfflineFilters(const QList<Order>& rows) const
{
    const QDateTime from(m_startDate.date(), QTime(0, 0));
    const QDateTime to(m_endDate.date(), QTime(23, 59, 59));
    const std::optional<int> status = m_selectedStatus != QLatin1String("All")
        ? OrderListQuery::statusCode(m_selectedStatus)
        : std::nullopt;
    const std::optional<int> type = m_selectedOrderType != QLatin1String("All")
        ? OrderListQuery::orderTypeCode(m_selectedOrderType)
        : std::nullopt;
    const int source = OrderSources::info(m_selectedSource).code;
    const QString query = m_searchQuery.trimmed().toLower();
    QList<Order> out;
    for (const Order& row : rows) {
        QDateTime date = parsedDate(row.businessDate);
        if (!date.isValid())
            date = parsedDate(row.orderDateRaw);
        if (date.isValid() && (date < from || date > to))
            continue;
        if (status && row.status != *status)
            continue;
        if (type && row.orderType != *type)
            continue;
        if (m_selectedSource != OrderSource::all && row.source != source)
            continue;
        if (!query.isEmpty() && !matchesOrderNumber(row, query))
            continue;
        out.append(row);
    }
    return out;
}

void OrdersController::loadOfflineOrders()
{
    setLoading(true, m_isPageLoading);
    setMessages(QString(), m_errorMessage);

    QString snapshotError;
    const QList<Order> cached = snapshotRows(&snapshotError);
    if (!snapshotError.isEmpty())
        qWarning().noquote() << QStringLiteral("Failed to load cached orders snapshot: ") + snapshotError;

    int localTotal = 0;
    QString localError;
    const std::optional<QList<Order>> local = unsyncedRows(&localTotal, &localError);
    if (!local) {
        qWarning().noquote() << QStringLiteral("loadOfflineOrders error: ") + localError;
        setMessages(QStringLiteral("No internet connection.\nFailed to load local orders: ") + localError,
            localError);
        setLoading(false, m_isPageLoading);
        return;
    }

    // Snapshot and local rows stay apart: a local order shows until synced.
    QList<Order> combined = cached + *local;
    sortNewestFirst(combined);
    QList<Order> filtered = applyOfflineFilters(combined);
    qInfo().noquote() << QStringLiteral("loadOfflineOrders: %1 cached (last server snapshot) + %2 "
                                        "unsynced pending = %3 total, %4 after filters (%5 total "
                                        "local orders on this device)")
                             .arg(cached.size())
                             .arg(local->size())
                             .arg(combined.size())
                             .arg(filtered.size())
                             .arg(localTotal);
    setRows(std::move(filtered));
    setOfflineMode(true);
    if (combined.isEmpty())
        setMessages(QStringLiteral("No internet connection.\nNo orders found in local cache."),
            QStringLiteral("No cached orders snapshot yet \u2014 this device has never had a "
                           "successful orders-list fetch"));
    setLoading(false, m_isPageLoading);
}

QList<Order> OrdersController::searchOfflineOrders(const QString& query) const
{
    QString snapshotError;
    QList<Order> rows = snapshotRows(&snapshotError);
    if (!snapshotError.isEmpty())
        qWarning().noquote()
            << QStringLiteral("searchOfflineOrders: failed to load cached orders snapshot: ") + snapshotError;
    QString localError;
    if (const auto local = unsyncedRows(nullptr, &localError)) {
        rows += *local;
    } else {
        qWarning().noquote() << QStringLiteral("searchOfflineOrders: failed to load pending orders: ") + localError;
    }
    const QString needle = query.trimmed().toLower();
    QList<Order> found;
    for (const Order& row : rows) {
        if (matchesOrderNumber(row, needle))
            found.append(row);
    }
    sortNewestFirst(found);
    return found.mid(0, kSearchLimit);
}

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
            if (customer.value(QStringLiteral("id")) == id)
                return customer;
        }
        return std::nullopt;
    });
}

QCoro::Task<> OrdersController::viewOrderDetails(Order order)
{
    QPointer<OrdersController> self(this);
    const QString unavailable = QStringLiteral("Order details unavailable offline.");
    const quint64 load = m_detailsLoads.next();
    setDetailsError(QString());
    setSelectedOrder(std::nullopt);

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
        if (answer->data && answer->data->orderType == OrderTypeCode::Delivery
            && !answer->data->shiprocket)
            fetchShiprocketRates(id);
        setLoading(false, m_isPageLoading);
        co_return;
    }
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
    if (details)
        setSelectedOrder(std::move(details));
    else
        setDetailsError(unavailable);
}
