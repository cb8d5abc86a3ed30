#pragma once

#include "Customer.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class CustomersController;
class SearchScheduler;

// The cart's customer picker over the register: the side panel's search,
// the customers it shows and the picks, refreshes and new customers.
class CustomerSelectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made over the one register")
    Q_PROPERTY(bool isPanelOpen READ isPanelOpen NOTIFY panelChanged)
    Q_PROPERTY(QString appliedQuery READ appliedQuery NOTIFY panelChanged)
    Q_PROPERTY(bool showLoading READ showLoading NOTIFY shownChanged)
    Q_PROPERTY(QVariantList shownCustomers READ shownCustomersValue NOTIFY shownChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectionChanged)
    Q_PROPERTY(bool showClear READ showClear NOTIFY selectionChanged)
    Q_PROPERTY(QString orderTypeChip READ orderTypeChip NOTIFY orderTypeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY shownChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
public:
    static constexpr qint64 kSearchDelayMs = 250;

    explicit CustomerSelectionController(CustomersController* customers, QObject* parent = nullptr);
    ~CustomerSelectionController() override;

    // Lower-cased once per name however often the grid is filtered.
    static QString customerNameKey(const QString& name);
    // Named customers whose name holds the query, by character code.
    static QList<Customer> filterAndSort(
        const QList<Customer>& customers, const QString& query, qint64 walkInId);

    Q_INVOKABLE void openPanel();
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void setSearchText(const QString& text);
    // Clears a delivery address first: it belongs to the previous customer.
    Q_INVOKABLE void pick(qint64 id);
    Q_INVOKABLE void refresh();
    // The control appears before the register chose anyone: the walk-in.
    Q_INVOKABLE void ensureSelection();
    Q_INVOKABLE void clearSelection();
    // A new customer (also one saved offline) is selected after the reload.
    QCoro::Task<> customerCreated(QVariantMap customer);
    Q_INVOKABLE void onCustomerCreated(const QVariantMap& customer) { customerCreated(customer); }
    Q_INVOKABLE void onCustomerSaved();

    bool isPanelOpen() const { return m_open; }
    QString appliedQuery() const { return m_query; }
    bool showLoading() const;
    QList<Customer> shownCustomers() const;
    QVariantList shownCustomersValue() const;
    bool hasSelection() const;
    QString selectedName() const;
    bool showClear() const;
    // "Dine-In", "Delivery" or "Takeaway" for the one enabled order type;
    // empty with several, without the order-type selection or at a shop.
    QString orderTypeChip() const;
    bool isLoading() const;
    QString errorMessage() const;

signals:
    void panelChanged();
    void shownChanged();
    void selectionChanged();
    void orderTypeChanged();
    void errorChanged();

private:
    QCoro::Task<> refreshTask();
    void applyQuery(const QString& query);

    QPointer<CustomersController> m_customers;
    SearchScheduler* m_scheduler = nullptr;
    bool m_open = false;
    QString m_query;
};
