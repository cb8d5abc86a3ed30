#pragma once

#include "ApiService.h"
#include "LoadSerial.h"
#include "OfflineOrderRowIndex.h"
#include "Order.h"
#include "OrderDetails.h"
#include "OrderFailures.h"
#include "OrderListQuery.h"
#include "OrderSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

struct OfflineOrder;

// The terminal's orders list: one page of the back office's listing for a
// date range and filters, its paging and ticked rows, the offline list when
// the back office cannot be reached, and the order the order page shows.
// One instance for the whole process.
class OrdersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one orders list of the terminal")
    Q_PROPERTY(int selectedSource READ selectedSourceValue NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedStatus READ selectedStatus WRITE setSelectedStatus NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedOrderType READ selectedOrderType WRITE setSelectedOrderType NOTIFY filtersChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY filtersChanged)
    Q_PROPERTY(QDateTime startDate READ startDate NOTIFY filtersChanged)
    Q_PROPERTY(QDateTime endDate READ endDate NOTIFY filtersChanged)
    Q_PROPERTY(QStringList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QVariantList allOrders READ allOrdersList NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList filteredOrders READ filteredOrdersList NOTIFY rowsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isPageLoading READ isPageLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isOfflineMode READ isOfflineMode NOTIFY messagesChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString listMessage READ listMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString detailsError READ detailsError NOTIFY selectedOrderChanged)
    Q_PROPERTY(bool hasSelectedOrder READ hasSelectedOrder NOTIFY selectedOrderChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalOrders READ totalOrders NOTIFY pagingChanged)
    Q_PROPERTY(int itemsPerPage READ itemsPerPage NOTIFY pagingChanged)
    Q_PROPERTY(int perPage READ itemsPerPage NOTIFY pagingChanged)
    Q_PROPERTY(QVariantList selectedOrderIds READ selectedOrderIdList NOTIFY selectionChanged)
    Q_PROPERTY(bool isAllCurrentPageSelected READ isAllCurrentPageSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool shiprocketRatesLoading READ shiprocketRatesLoading NOTIFY courierChanged)
    Q_PROPERTY(QVariantMap shiprocketRates READ shiprocketRatesMap NOTIFY courierChanged)
    Q_PROPERTY(QString shiprocketRatesError READ shiprocketRatesError NOTIFY courierChanged)
    Q_PROPERTY(bool shiprocketBooking READ shiprocketBooking NOTIFY courierChanged)
    Q_PROPERTY(qint64 shiprocketBookingCourierId READ shiprocketBookingCourierId NOTIFY courierChanged)
    Q_PROPERTY(QString shiprocketBookError READ shiprocketBookError NOTIFY courierChanged)
    Q_PROPERTY(bool shiprocketCancelling READ shiprocketCancelling NOTIFY courierChanged)
    Q_PROPERTY(QString shiprocketCancelError READ shiprocketCancelError NOTIFY courierChanged)
    Q_PROPERTY(QVariantList shiprocketActivities READ shiprocketActivitiesList NOTIFY courierChanged)
    Q_PROPERTY(bool shippingLabelLoading READ shippingLabelLoading NOTIFY courierChanged)

public:
    static constexpr qint64 kPrefetchLimit = 30;
    static constexpr qint64 kPrefetchGapMs = 150;
    static constexpr int kSearchLimit = 8;
    // Local orders read into list rows per event-loop turn (about 5 ms).
    static constexpr int kWarmSlice = 250;
    // Read within a list load's or search's own turn; with more to read the
    // load waits while the rest is read a slice a turn.
    static constexpr int kLoadReads = 25;

    explicit OrdersController(QObject* parent = nullptr);

    // ---- list loading ----
    void onInit(); // the default date range
    QCoro::Task<> fetchOrders(); // page 1; the rows stay until it arrives
    QCoro::Task<> refreshOrders(); // page 1 from an empty list
    QCoro::Task<> fetchOrdersFromAPI(bool showLoading = true);
    Q_INVOKABLE void applyClientSideFilters();
    Q_INVOKABLE void changeSource(int source);
    Q_INVOKABLE void applyFilters();
    Q_INVOKABLE void updateDateRange(const QDateTime& start, const QDateTime& end);
    Q_INVOKABLE void resetDateRangeToNow();
    Q_INVOKABLE void resetFilters();

    // ---- paging ----
    Q_INVOKABLE bool canGoNextPage() const { return m_currentPage < m_lastPage; }
    Q_INVOKABLE bool canGoPreviousPage() const { return m_currentPage > 1; }
    QCoro::Task<> nextPage();
    QCoro::Task<> previousPage();
    QCoro::Task<> goToPage(int page);
    QCoro::Task<> goToFirstPage();
    QCoro::Task<> goToLastPage();
    Q_INVOKABLE void changeItemsPerPage(int count);
    // For the orders screen's controller; QML cannot take a QList<int> from
    // a method once it is compiled to C++.
    QList<int> getVisiblePageNumbers() const;
    Q_INVOKABLE int getStartIndex() const;
    Q_INVOKABLE int getEndIndex() const;

    // ---- selection ----
    Q_INVOKABLE void toggleOrderSelection(qint64 id);
    bool isAllCurrentPageSelected() const;
    Q_INVOKABLE void selectAllCurrentPage();
    Q_INVOKABLE void clearSelection();
    QSet<qint64> selectedOrderIds() const { return QSet<qint64>(m_selectedOrderIds.begin(), m_selectedOrderIds.end()); }
    // The ticked ids in the order they were ticked.
    QList<qint64> selectionInOrder() const { return m_selectedOrderIds; }

    // ---- the order page ----
    QCoro::Task<> fetchOrderDetails(qint64 orderId);
    Q_INVOKABLE void clearSelectedOrder();
    // The shown order reads as refunded at once when the back office took
    // its refund, until a reload says otherwise.
    void markSelectedRefunded(qint64 orderId);
    QCoro::Task<> viewOrderDetails(Order order);

    // ---- courier shipment of the shown order (none throws; failures land
    // in the error texts, "Exception: " taken out) ----
    QCoro::Task<> fetchShiprocketRates(qint64 orderId);
    // Books, then reloads the order.
    QCoro::Task<> bookShiprocketDelivery(qint64 orderId, std::optional<qint64> courierId = std::nullopt,
        QString deliveryType = QStringLiteral("normal"), std::optional<double> freight = std::nullopt);
    // Cancels; on success drops the rates and reloads the order.
    QCoro::Task<> cancelShiprocketDelivery(qint64 orderId);
    // Tracking, then the order again; a failure changes nothing.
    QCoro::Task<> refreshShiprocketTracking(qint64 orderId);
    // {"success", "type", "label_url"} or {"success": false, "message"}.
    QCoro::Task<QVariantMap> printShippingLabel(qint64 orderId);

    // ---- status changes ----
    struct StatusChange {
        bool ok = false;
        QString error; // the back office's message, or the request's failure
    };
    // Sends the change; on success puts the returned row in place, gives a
    // cancelled, rejected or returned order's lines back to the local stock
    // and starts a stock pull.
    QCoro::Task<StatusChange> updateOrderStatus(qint64 orderId, QString reason, int newStatus);

    // ---- offline ----
    // Fills the list with the current page of the stored snapshot and the
    // unsynced local orders, and the paging with what passes the filters.
    // Ends at once when the local rows are read; else the list shows its
    // loading state until they are, and a later load takes its place.
    QCoro::Task<> loadOfflineOrders();
    // Up to 8 local rows matching an order-number search, newest first;
    // leaves the list as it is. Waits like the list for the local rows.
    QCoro::Task<QList<Order>> searchOfflineOrders(QString query);
    // The local orders as list rows, as far as they are read.
    const OfflineOrderRowIndex& offlineRows() const { return m_offlineRows; }

    // ---- state ----
    OrderSource selectedSource() const { return m_selectedSource; }
    int selectedSourceValue() const { return int(m_selectedSource); }
    QString selectedStatus() const { return m_selectedStatus; }
    void setSelectedStatus(const QString& status);
    QString selectedOrderType() const { return m_selectedOrderType; }
    void setSelectedOrderType(const QString& type);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    QStringList statusOptions() const;
    const QList<Order>& allOrders() const { return m_allOrders; }
    const QList<Order>& filteredOrders() const { return m_filteredOrders; }
    QVariantList allOrdersList() const { return rowList(m_allOrders); }
    QVariantList filteredOrdersList() const { return rowList(m_filteredOrders); }
    bool isLoading() const { return m_isLoading; }
    bool isPageLoading() const { return m_isPageLoading; }
    bool isOfflineMode() const { return m_isOfflineMode; }
    QString errorMessage() const { return m_errorMessage; }
    QString listMessage() const { return m_listMessage; }
    QString detailsError() const { return m_detailsError; }
    const std::optional<OrderDetails>& selectedOrder() const { return m_selectedOrder; }
    bool hasSelectedOrder() const { return m_selectedOrder.has_value(); }
    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    int totalOrders() const { return m_totalOrders; }
    int itemsPerPage() const { return m_itemsPerPage; }
    QVariantList selectedOrderIdList() const;
    bool shiprocketRatesLoading() const { return m_ratesLoading; }
    const std::optional<QJsonObject>& shiprocketRates() const { return m_rates; }
    QVariantMap shiprocketRatesMap() const { return m_rates ? m_rates->toVariantMap() : QVariantMap(); }
    QString shiprocketRatesError() const { return m_ratesError; }
    bool shiprocketBooking() const { return m_booking; }
    qint64 shiprocketBookingCourierId() const { return m_bookingCourierId; }
    QString shiprocketBookError() const { return m_bookError; }
    bool shiprocketCancelling() const { return m_cancelling; }
    QString shiprocketCancelError() const { return m_cancelError; }
    const QList<QJsonObject>& shiprocketActivities() const { return m_activities; }
    QVariantList shiprocketActivitiesList() const;
    bool shippingLabelLoading() const { return m_labelLoading; }
    // The request of the current page.
    QString constructApiUrl() const;

    // Rows of a listing page; a row that does not read is left out and logged.
    static QList<Order> readRows(const QList<QJsonObject>& rows, QList<QJsonObject>* readable = nullptr);
    // Rows that pass the date, status, type, source and search filters.
    QList<Order> applyOfflineFilters(const QList<Order>& rows) const;

signals:
    void filtersChanged();
    void rowsChanged();
    void loadingChanged();
    void messagesChanged();
    void selectedOrderChanged();
    void pagingChanged();
    void selectionChanged();
    void courierChanged();

private:
    static QVariantList rowList(const QList<Order>& rows);
    QCoro::Task<> loadPage(bool showLoading);
    QCoro::Task<> prefetchOrderDetailsInBackground(QList<Order> rows);
    // The texts of a failed listing; the offline list is the caller's.
    OrderFailures::Kind handleListFailure(const ApiOutcome<OrderListResponse>& failure);
    // The offline list of a load; false when a later load took its place
    // while the local rows were read.
    QCoro::Task<bool> showOfflineList(quint64 load);
    void saveSnapshot(const QList<QJsonObject>& rows);
    std::optional<OrderDetails> offlineDetails(const OfflineOrder& order) const;
    void setRows(QList<Order> rows);
    // The date, status, type, source and search filters as one test of a
    // row and its filter date.
    std::function<bool(const Order&, const QDateTime&)> offlineFilter() const;
    struct LocalRows {
        bool superseded = false;
        QString error; // the box could not be read
    };
    // The local rows brought up to the offline orders' box: at most
    // kLoadReads records in this turn, the rest a slice a turn while this
    // waits; superseded when wanted() turns false meanwhile.
    QCoro::Task<LocalRows> readLocalRows(std::function<bool()> wanted);
    // Reads at most `budget` records; true once the rows are current or the
    // box cannot be read (*error).
    bool advanceLocalRows(int budget, QString* error);
    // Reads the local orders into their rows a slice per event-loop turn,
    // so no turn stalls the screen and the first offline list finds them.
    void warmOfflineRows();
    void startReading();
    void applyLocalStockAdjustmentForStatus(int newStatus, const QVariant& data);
    void setLoading(bool full, bool page);
    void setMessages(const QString& list, const QString& error);
    void setSelectedOrder(std::optional<OrderDetails> order);
    // A loaded order: also empties the tracking events.
    void setLoadedOrder(std::optional<OrderDetails> order);
    void setDetailsError(const QString& error);
    void setPage(int page);
    void setPaging(int lastPage, int total);
    void setOfflineMode(bool on);
    void emptySelection();
    bool isCurrentLoad(quint64 load) const { return m_listLoads.isCurrent(load); }

    ApiService m_api;
    OrderSource m_selectedSource = OrderSource::all;
    QList<Order> m_allOrders;
    QList<Order> m_filteredOrders;
    std::optional<OrderDetails> m_selectedOrder;
    bool m_isLoading = false;
    bool m_isOfflineMode = false;
    QString m_errorMessage;
    QList<qint64> m_selectedOrderIds; // in the order ticked
    QString m_searchQuery;
    QString m_listMessage;
    QString m_detailsError;
    QString m_selectedStatus = QStringLiteral("All");
    int m_currentPage = 1;
    int m_lastPage = 1;
    int m_totalOrders = 0;
    bool m_isPageLoading = false;
    int m_itemsPerPage = 25;
    QString m_selectedOrderType = QStringLiteral("All");
    QDateTime m_startDate;
    QDateTime m_endDate;
    bool m_isFetching = false;
    // What the running online load asked for.
    QString m_fetchingUrl;
    // Kept between loads so a load reads only the records that changed.
    OfflineOrderRowIndex m_offlineRows;
    // A slice of the reading is due; a waiting load goes on once it is not.
    bool m_reading = false;
    // Only the latest list load lands.
    LoadSerial m_listLoads;
    // Only the latest details load lands: a late answer for an order the
    // page has left must not show in place of the one opened since.
    LoadSerial m_detailsLoads;
    // Courier state of the shown order.
    bool m_ratesLoading = false;
    std::optional<QJsonObject> m_rates;
    QString m_ratesError;
    LoadSerial m_ratesLoads; // only the latest rates request lands
    bool m_booking = false;
    qint64 m_bookingCourierId = 0;
    QString m_bookError;
    bool m_cancelling = false;
    QString m_cancelError;
    QList<QJsonObject> m_activities;
    bool m_labelLoading = false;
};
