#pragma once

#include "ApiService.h"
#include "DeliveryBookingRecords.h"
#include "LoadSerial.h"
#include "Order.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class CourierQuotesSession;

// The delivery desk: the outlet's delivery orders one page at a time under
// tabs, and the courier booked for each, through the courier aggregator
// (priced, weighed, booked, cancelled) or a delivery partner (quotes or a
// direct booking). Registered once and never deleted, so the tab, page,
// search and rows outlive the screens that show them.
class DeliveryOrdersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Found in the service registry")
    Q_PROPERTY(QString activeTab READ activeTab NOTIFY activeTabChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagesChanged)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY pagesChanged)
    Q_PROPERTY(QVariantMap tabCounts READ tabCountsMap NOTIFY tabCountsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool shiprocketMode READ isShiprocketMode NOTIFY cardsChanged)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(QVariantMap weightModal READ weightModalView NOTIFY weightModalChanged)
    Q_PROPERTY(QObject* quotesDialog READ quotesDialog NOTIFY quotesDialogChanged)

public:
    using Callback = std::function<QCoro::Task<>()>;
    using UrlOpener = std::function<bool(const QUrl&)>;
    using DetailsOpener = std::function<void(const Order&)>;

    // The opener defaults to the system browser.
    explicit DeliveryOrdersController(UrlOpener opener = {}, QObject* parent = nullptr);
    ~DeliveryOrdersController() override;

    void onInit();
    void setDetailsOpener(DetailsOpener opener) { m_detailsOpener = std::move(opener); }

    // ---- list and navigation
    QCoro::Task<> fetchOrders(std::optional<int> page = std::nullopt);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void switchTab(const QString& tab);
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void search(const QString& text);
    static bool isShiprocketMode();
    static QString deliveryTypeFor(const Order& order);

    QString activeTab() const { return m_activeTab; }
    const QList<Order>& orders() const { return m_orders; }
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    QHash<QString, int> tabCounts() const { return m_tabCounts; }
    QVariantMap tabCountsMap() const;
    QString searchQuery() const { return m_searchQuery; }
    const QSet<qint64>& busyOrderIds() const { return m_busy; }
    int orderCount() const { return int(m_orders.size()); }
    QVariantList cards() const;

    // ---- delivery partner
    QCoro::Task<bool> bookPartnerCourier(Order order);
    QCoro::Task<std::optional<Order>> requestCourierQuotes(Order order);
    QCoro::Task<bool> acceptCourierQuote(Order order, qint64 quoteId, QString courierName);
    QCoro::Task<> cancelCourierDelivery(Order order);
    QCoro::Task<> trackCourierDelivery(Order order);
    // The status answer; a failure goes to the caller.
    QCoro::Task<ApiOutcome<QJsonObject>> courierStatusFor(qint64 orderId);

    // ---- courier aggregator
    QCoro::Task<> fetchRatesForUnbookedRows();
    QCoro::Task<> fetchRatesForOrders(QList<Order> list, bool onlyMissing = false);
    static bool isBooked(const Order& order);
    void openBookModal(const Order& order, Callback onChanged = {});
    Q_INVOKABLE void selectSpeed(const QString& speed);
    void setModalWeight(double kg);
    QCoro::Task<> checkFeeForModal();
    QCoro::Task<> confirmBooking();
    Q_INVOKABLE void closeWeightModal();
    QCoro::Task<> cancelOrderDelivery(Order order, Callback onChanged = {});
    const QHash<qint64, DeliveryBookingRowState>& bookingRows() const { return m_rows; }
    const WeightConfirmState& weightModal() const { return m_modal; }
    QVariantMap weightModalView() const;

    // ---- what the screen calls, by order id
    Q_INVOKABLE void openBooking(qint64 orderId);
    Q_INVOKABLE void cancelBooking(qint64 orderId);
    // "getQuotes", "chooseQuote", "refresh", "cancelPartner", "bookPartner"
    Q_INVOKABLE void partnerAction(qint64 orderId, const QString& action);
    Q_INVOKABLE void openOrderDetails(qint64 orderId);
    Q_INVOKABLE void openTrackingLink(const QString& address);
    // Typed weight text: applied when it reads as a number, else ignored.
    Q_INVOKABLE void setModalWeightText(const QString& text);
    Q_INVOKABLE void checkFee();
    // The question to ask before booking a speed the customer did not
    // choose; empty when none is needed.
    Q_INVOKABLE QString speedChangeQuestion() const;
    Q_INVOKABLE void confirmBookingNow();

    // ---- quotes dialog
    QObject* quotesDialog() const;
    CourierQuotesSession* openQuotesDialog(const Order& order);
    Q_INVOKABLE void closeQuotesDialog();
    // The poll period of the quotes dialog (tests keep the default).
    static constexpr qint64 kQuotesPollMs = 5000;

signals:
    void activeTabChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void pagesChanged();
    void tabCountsChanged();
    void searchQueryChanged();
    void cardsChanged();
    void weightModalChanged();
    void quotesDialogChanged();

private:
    std::optional<Order> orderById(qint64 orderId) const;
    void setLoading(bool loading);
    void setError(const QString& error);
    void setRow(qint64 orderId, const DeliveryBookingRowState& row);
    void setModal(WeightConfirmState state);
    void setBusy(qint64 orderId, bool busy);
    QCoro::Task<> priceOrder(Order order);
    QCoro::Task<> startQuotesFor(Order order);
    void courierError(const QString& title, const QString& error) const;
    static void courierSuccess(const QString& title, const QString& message);

    ApiService m_api;
    UrlOpener m_opener;
    DetailsOpener m_detailsOpener;
    QString m_activeTab;
    QList<Order> m_orders;
    bool m_isLoading = false;
    QString m_errorMessage;
    int m_currentPage = 1;
    int m_lastPage = 1;
    QHash<QString, int> m_tabCounts;
    QSet<qint64> m_busy;
    QString m_searchQuery;
    LoadSerial m_listLoads;
    int m_shownPage = 1; // the page of the list on screen
    QHash<qint64, DeliveryBookingRowState> m_rows;
    WeightConfirmState m_modal;
    quint64 m_modalSerial = 0;
    LoadSerial m_feeChecks; // only the latest fee check of the open overlay lands
    Callback m_afterBooking;
    QPointer<CourierQuotesSession> m_quotes;
};
