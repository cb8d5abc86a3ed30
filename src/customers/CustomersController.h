#pragma once

#include "BookingCustomer.h"
#include "Customer.h"
#include "NetworkCheckMixin.h"
#include "SaidOnChange.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// The customer register: the customers that can be picked for the cart (the
// back office's, sorted by name, then those created offline), the customer
// of the order being built, and the walk-in customer that stands for an
// anonymous guest: the back office's default customer, or the built-in
// record id 2 until it is known and for a whole run started offline.
// Nothing here throws; failures are logged, loads show errorMessage.
class CustomersController : public QObject, private NetworkCheckMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The composition root makes the one register")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int customerCount READ customerCount NOTIFY customersChanged)
    Q_PROPERTY(
        qint64 selectedCustomerId READ getSelectedCustomerId NOTIFY selectedCustomerIdChanged)
    Q_PROPERTY(
        QString selectedCustomerName READ getSelectedCustomerName NOTIFY selectedCustomerChanged)
    Q_PROPERTY(
        bool walkingCustomerSelected READ isWalkingCustomerSelected NOTIFY selectedCustomerChanged)
    Q_PROPERTY(double loyaltyPoints READ loyaltyPoints NOTIFY loyaltyChanged)
    Q_PROPERTY(
        double loyaltyMinRedemptionPoints READ loyaltyMinRedemptionPoints NOTIFY loyaltyChanged)
    Q_PROPERTY(QVariant loyaltyMaxRedemptionPoints READ loyaltyMaxRedemptionPointsValue NOTIFY
            loyaltyChanged)
    Q_PROPERTY(QVariant activeMembership READ activeMembershipValue NOTIFY membershipChanged)
    Q_PROPERTY(
        bool membershipDiscountApplied READ membershipDiscountApplied NOTIFY membershipChanged)
public:
    static constexpr qint64 kFallbackWalkInId = 2;
    static constexpr qint64 kInitialQuietMs = 500;
    // A new customer's offers are analysed again this long after the pick.
    static constexpr qint64 kOffersRefreshDelayMs = 300;
    static QString loyaltyCacheKey() { return QStringLiteral("cached_loyalty_balances"); }

    // The selected customer's active plan.
    struct Membership {
        QString name;
        double discountPercentage = 0;
        double minOrderAmount = 0;
    };

    explicit CustomersController(ApiService* api, QObject* parent = nullptr);

    // Registration: starts the walk-in selection and the first load.
    void onInit();
    void onClose();

    QCoro::Task<> initializeCustomers();
    QCoro::Task<> fetchDefaultCustomer();
    QCoro::Task<> fetchCustomers();
    // Adds the bookings' guests not yet listed, to the list and the cache.
    QCoro::Task<> addBookingCustomers(QList<BookingCustomer> bookings);

    void setSelectedCustomer(const Customer& customer);
    // A customer made elsewhere (from a number typed on the customer display).
    void appendCustomer(const Customer& customer);
    // Clears the delivery address first on a delivery order, even when the
    // walk-in customer is already selected.
    void resetToWalkingCustomer();

    bool isDefaultCustomer(const std::optional<Customer>& customer) const;
    bool isWalkingCustomerSelected() const { return isDefaultCustomer(m_selected); }
    qint64 getSelectedCustomerId() const { return m_selectedId; }
    QString getSelectedCustomerName() const;
    std::optional<Customer> getCustomerById(qint64 id) const;

    QList<Customer> customers() const { return m_customers; }
    int customerCount() const { return int(m_customers.size()); }
    std::optional<Customer> selectedCustomer() const { return m_selected; }
    std::optional<Customer> defaultCustomer() const { return m_default; }
    static Customer walkInFallbackCustomer();
    // One customer of the list answer with the row it was read from.
    struct ListedCustomer {
        Customer customer;
        QJsonObject row;
    };
    // The customers of the list answer's data (its "customers", or the data
    // itself), walk-ins left out, sorted by name; nothing when that is not a
    // list. A row that is not a customer is skipped and logged.
    static std::optional<QList<ListedCustomer>> readCustomerList(const QJsonValue& data);
    // The default customer once known, else the fallback.
    Customer walkInCustomer() const { return m_default.value_or(walkInFallbackCustomer()); }
    bool isLoading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    bool isInitializing() const { return m_initializing; }

    double loyaltyPoints() const { return m_loyaltyPoints; }
    double loyaltyMinRedemptionPoints() const { return m_loyaltyMin; }
    std::optional<double> loyaltyMaxRedemptionPoints() const { return m_loyaltyMax; }
    QVariant loyaltyMaxRedemptionPointsValue() const
    {
        return m_loyaltyMax ? QVariant(*m_loyaltyMax) : QVariant();
    }
    std::optional<Membership> activeMembership() const { return m_membership; }
    QVariant activeMembershipValue() const;
    bool membershipDiscountApplied() const { return m_membershipApplied; }

signals:
    void isLoadingChanged();
    void errorMessageChanged();
    void customersChanged();
    void selectedCustomerChanged();
    // Each change of the selected id (and the first selection): the
    // loyalty, membership and offer effects of a new customer hang here.
    void selectedCustomerIdChanged(qint64 id);
    void defaultCustomerChanged();
    void initializingChanged();
    void loyaltyChanged();
    void membershipChanged();

private:
    void setLoading(bool loading);
    void setError(const QString& error);
    void setCustomers(QList<Customer> customers);
    void onCustomerSelectionChanged(qint64 id);
    // The selection's loyalty, membership and offers; each answer acts
    // only for the selection that asked (serial).
    QCoro::Task<> fetchLoyaltyBalance(qint64 id, quint64 serial);
    QCoro::Task<> fetchAndApplyMembershipDiscount(qint64 id, quint64 serial);
    void evaluateMembershipDiscount();
    QCoro::Task<> refreshOffersForCustomer(qint64 id, bool showNotifications);
    static void cacheLoyaltyBalance(qint64 id, double balance);
    static std::optional<double> cachedLoyaltyBalance(qint64 id);
    void setLoyalty(double points, double minimum, std::optional<double> maximum);
    // Customer rows of the cache and of the pending queue; empty when the
    // store is missing or the read fails.
    static QList<Customer> cachedCustomers();
    static QList<Customer> pendingCustomers();
    // The back office's own objects, walk-in records left out, as the full
    // pull writes them.
    static void replaceCache(const QJsonArray& objects);

    QPointer<ApiService> m_api;
    QList<Customer> m_customers;
    std::optional<Customer> m_selected;
    qint64 m_selectedId = 0;
    bool m_idAssigned = false;
    SaidOnChange<QString> m_saidSelection;
    std::optional<Customer> m_default;
    bool m_loading = false;
    QString m_error;
    bool m_initializing = true;
    quint64 m_selectionSerial = 0;
    double m_loyaltyPoints = 0;
    double m_loyaltyMin = 0;
    std::optional<double> m_loyaltyMax;
    std::optional<Membership> m_membership;
    bool m_membershipApplied = false;
    bool m_lockedNoticeShown = false;
};
