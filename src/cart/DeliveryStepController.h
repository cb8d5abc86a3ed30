#pragma once

#include "DeliveryCustomers.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ServiceSelectionController;

// The order-type strip and the customer sheet that a delivery needs first:
// the buttons mirror the order-type controller; choosing delivery asks for
// a real customer before the address panel opens.
class DeliveryStepController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the application")
    Q_PROPERTY(bool stripVisible READ stripVisible NOTIFY stripChanged)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY stripChanged)
    Q_PROPERTY(QString selectedCode READ selectedCode NOTIFY stripChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY customersChanged)
    Q_PROPERTY(QVariantList customerRows READ customerRows NOTIFY customersChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY customersChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY customersChanged)
public:
    static constexpr qint64 kReopenDelayMs = 300;

    explicit DeliveryStepController(ServiceSelectionController& selection,
        DeliveryCustomers& customers, QObject* parent = nullptr);

    bool stripVisible() const;
    // {code, label, icon, selected} per enabled order type, in order.
    QVariantList buttons() const;
    QString selectedCode() const;
    static QString labelFor(const QString& code);

    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    // {id, name, phone, initial, selected} per listed customer.
    QVariantList customerRows() const;
    QString emptyTitle() const;
    QString emptyMessage() const;

    Q_INVOKABLE void tap(const QString& code);
    // Delivery: the address panel for a named customer, else the customer sheet.
    Q_INVOKABLE void runDeliveryStep();
    Q_INVOKABLE void openCustomerSheet();
    Q_INVOKABLE void pickCustomer(int row);
    Q_INVOKABLE void addCustomer();
    // The new-customer form's callbacks (its record's "id").
    QCoro::Task<> customerSaved(QVariantMap record);
    Q_INVOKABLE void onCustomerSaved(const QVariantMap& record);
    Q_INVOKABLE void onCustomerFormDone();

signals:
    void stripChanged();
    void customersChanged();
    void customerSheetRequested();
    void customerSheetClosed();
    void addCustomerRequested();
    void addressPanelRequested();

private:
    QList<DeliveryCustomer> shown() const;

    ServiceSelectionController& m_selection;
    DeliveryCustomers& m_customers;
    QString m_search;
};
