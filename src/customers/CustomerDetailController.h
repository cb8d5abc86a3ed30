/*
 * Offers one customer's profile, orders, dues and payment state to QML; only the current tab can
 * be written as a property. Most values shown are worked out from a few stored fields on each
 * read, so a changed field must be followed by the notify signal of the properties built on it.
 * The load coroutines fill those fields, the selection methods change the chosen ids, and the
 * payment reads them. dueMonths listens to selectionChanged, not duesChanged, because its rows
 * carry the selected flags.
 */
#pragma once

#include "Order.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
class PrinterProvider;

// One customer's page: the profile, the latest orders and the unpaid ones,
// which the cashier selects and marks paid in one payment. Offline the
// profile and the total due come from the customer cache. One controller
// serves one opening of the page (the customer id is read once).
class CustomerDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the customer detail route")
    Q_PROPERTY(qint64 customerId READ customerId CONSTANT)
    Q_PROPERTY(QVariantMap customer READ customer NOTIFY customerChanged)
    Q_PROPERTY(QString customerName READ customerName NOTIFY customerChanged)
    Q_PROPERTY(QString customerPhone READ customerPhone NOTIFY customerChanged)
    Q_PROPERTY(QString customerEmail READ customerEmail NOTIFY customerChanged)
    Q_PROPERTY(QString customerCompanyName READ companyText NOTIFY customerChanged)
    Q_PROPERTY(QString customerGstin READ gstinText NOTIFY customerChanged)
    Q_PROPERTY(QString initials READ initialsText NOTIFY customerChanged)
    Q_PROPERTY(bool hasLoyalty READ hasLoyalty NOTIFY customerChanged)
    Q_PROPERTY(QString loyaltyPoints READ loyaltyPoints NOTIFY customerChanged)
    Q_PROPERTY(QString loyaltyOrders READ loyaltyOrders NOTIFY customerChanged)
    Q_PROPERTY(bool isLoadingCustomer READ isLoadingCustomer NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingOrders READ isLoadingOrders NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingDues READ isLoadingDues NOTIFY loadingChanged)
    Q_PROPERTY(QVariantList orderRows READ orderRows NOTIFY ordersChanged)
    Q_PROPERTY(QString ordersMessage READ ordersMessage NOTIFY ordersChanged)
    Q_PROPERTY(int dueCount READ dueCount NOTIFY duesChanged)
    Q_PROPERTY(QString grandTotalText READ grandTotalText NOTIFY duesChanged)
    Q_PROPERTY(QVariantList dueMonths READ dueMonths NOTIFY selectionChanged)
    Q_PROPERTY(QString duesMessage READ duesMessage NOTIFY duesChanged)
    Q_PROPERTY(bool showingCachedDues READ showingCachedDues NOTIFY duesChanged)
    Q_PROPERTY(QString cachedDueLine READ cachedDueLine NOTIFY duesChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(double selectedTotal READ selectedTotal NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedTotalText READ selectedTotalText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool isMarkingPaid READ isMarkingPaid NOTIFY markingChanged)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
public:
    // The route's arguments: a map with "customerId", or nothing is loaded.
    CustomerDetailController(ApiService* api, const QVariant& routeArguments, QObject* parent = nullptr);
    // Defined in the .cpp, which includes ApiService.h; here the class is only declared.
    ~CustomerDetailController() override;

    // Registration starts the three loads (not awaited) for a customer id above 0.
    void onInit();

    // Asks the back office first and the customer cache second; with neither, the present profile
    // stays.
    QCoro::Task<> loadCustomer();
    // Has no cache fallback: a failure leaves a message in ordersMessage().
    QCoro::Task<> loadOrders();
    // Clears the selection each time it runs. markSelectedAsPaid() awaits it after a payment.
    QCoro::Task<> loadDues();
    // True when the back office took the payment of the selected orders;
    // false with nothing selected or while another payment runs.
    QCoro::Task<bool> markSelectedAsPaid(QString paymentMethod);
    QCoro::Task<> printDuesStatement();

    // Selects the id if it was not selected and deselects it otherwise.
    Q_INVOKABLE void toggleDueSelection(qint64 id);
    Q_INVOKABLE void selectAllDues();
    Q_INVOKABLE void clearDueSelection();
    // The dialog's "Confirm": the payment, then its notice.
    Q_INVOKABLE void confirmMarkPaid(const QString& paymentMethod);
    // Lets go of the returned task; a QCoro task keeps running without its handle, so QML need not
    // wait for the printer.
    Q_INVOKABLE void printStatement() { printDuesStatement(); }

    qint64 customerId() const { return m_customerId; }
    QVariantMap customer() const { return m_customer; }
    QString customerName() const;
    QString customerPhone() const;
    QString customerEmail() const;
    // nullopt for a missing or null field; companyText() turns that into an empty string, since a
    // QML string property cannot hold an optional.
    std::optional<QString> customerCompanyName() const;
    std::optional<QString> customerGstin() const;
    std::optional<QVariantMap> loyaltyData() const;
    bool isLoadingCustomer() const { return m_loadingCustomer; }
    bool isLoadingOrders() const { return m_loadingOrders; }
    bool isLoadingDues() const { return m_loadingDues; }
    QList<Order> orders() const { return m_orders; }
    QString ordersMessage() const { return m_ordersMessage; }
    QList<Order> dueOrders() const { return m_dueOrders; }
    QString duesMessage() const { return m_duesMessage; }
    QList<qint64> selectedDueIds() const { return m_selected; }
    // Unrounded; the rounding happens when a payment or a text is made from it.
    double selectedTotal() const { return m_selectedTotal; }
    bool showingCachedDues() const { return m_showingCached; }
    // Has meaning only while showingCachedDues() is true, as does the count below.
    double cachedTotalDue() const { return m_cachedTotalDue; }
    qint64 cachedDueOrderCount() const { return m_cachedDueOrderCount; }
    bool isMarkingPaid() const { return m_marking; }
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);

    // Summed from the loaded due orders, so a total taken from the cache is not part of it.
    double grandTotalDue() const { return monthTotal(m_dueOrders); }
    static double monthTotal(const QList<Order>& orders);
    // Pairs of month label and orders, sorted by label text and not by date.
    QList<QPair<QString, QList<Order>>> dueOrdersByMonth() const;
    // Returns "Unknown" for a date it cannot split into year and month.
    static QString monthKey(const std::optional<QString>& dateTime);
    static QString initials(const QString& name);

    // For the screen.
    QString companyText() const { return customerCompanyName().value_or(QString()); }
    QString gstinText() const { return customerGstin().value_or(QString()); }
    QString initialsText() const { return initials(customerName()); }
    bool hasLoyalty() const { return loyaltyData().has_value(); }
    QString loyaltyPoints() const;
    QString loyaltyOrders() const;
    QVariantList orderRows() const;
    // Narrowed to int to match the type of the QML property.
    int dueCount() const { return int(m_dueOrders.size()); }
    QString grandTotalText() const;
    QVariantList dueMonths() const;
    QString cachedDueLine() const;
    int selectedCount() const { return int(m_selected.size()); }
    QString selectedTotalText() const;
    QString selectionText() const;
    // Compares counts only, which works because m_selected holds no id twice. An empty list is not
    // "all selected".
    bool allSelected() const { return !m_dueOrders.isEmpty() && m_selected.size() == m_dueOrders.size(); }

signals:
    void customerChanged();
    // Shared by the three loading flags, so a listener has to read the flag it cares about.
    void loadingChanged();
    // Sent twice per load: once when the old message is cleared and once when the result is in.
    void ordersChanged();
    // Sent at the start and at the end of loadDues().
    void duesChanged();
    // Sent by each recalcSelected(), even if the total stays the same, because the rows of
    // dueMonths depend on it.
    void selectionChanged();
    void markingChanged();
    void currentTabChanged();

private:
    void loadCustomerFromCache();
    bool loadDuesSummaryFromCache();
    // Looks through the customer cache on each call; nothing is kept between calls.
    std::optional<QVariantMap> cachedRecord() const;
    // Must run after each change to m_selected or m_dueOrders.
    void recalcSelected();
    QString profileText(const char* key) const;

    // Turns null if the service is destroyed first, so it is tested before each request.
    QPointer<ApiService> m_api;
    // 0 means the route gave no customer.
    qint64 m_customerId = 0;
    QVariantMap m_customer;
    bool m_loadingCustomer = false;
    bool m_loadingOrders = false;
    bool m_loadingDues = false;
    QList<Order> m_orders;
    QString m_ordersMessage;
    QList<Order> m_dueOrders;
    QString m_duesMessage;
    // Ids only, none twice; they go into the payment in this order.
    QList<qint64> m_selected; // in the order chosen
    // Derived from m_selected and m_dueOrders and written only by recalcSelected().
    double m_selectedTotal = 0;
    // Decides whether the two cached numbers below count. loadDues() resets this flag, not the
    // numbers.
    bool m_showingCached = false;
    double m_cachedTotalDue = 0;
    qint64 m_cachedDueOrderCount = 0;
    // True from the start of a payment until the reload after it has ended.
    bool m_marking = false;
    int m_currentTab = 0;
};
