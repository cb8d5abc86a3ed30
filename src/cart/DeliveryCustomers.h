#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// A customer as the delivery screens need it; a negative id is a customer
// created offline and not yet sent.
struct Customer {
    qint64 id = 0;
    QString name;
    QString phone;

    bool operator==(const Customer&) const = default;
};

// What the delivery screens ask of the customers controller; the composition
// root registers one in the service registry.
class DeliveryCustomers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The built-in walk-in customer, until the back office's default is known.
    static constexpr qint64 kWalkInId = 2;

    virtual QList<Customer> customers() const = 0;
    virtual std::optional<Customer> selectedCustomer() const = 0;
    virtual bool isDefaultCustomer(const std::optional<Customer>& customer) const = 0;
    virtual void setSelectedCustomer(const Customer& customer) = 0;
    virtual QCoro::Task<> fetchCustomers() = 0;

signals:
    void customersChanged();
    void selectedCustomerChanged();
};
