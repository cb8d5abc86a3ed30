#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The delivery screens' view of a register customer; a negative id is a customer
// created offline and not yet sent.
struct DeliveryCustomer {
    qint64 id = 0;
    QString name;
    QString phone;

    bool operator==(const DeliveryCustomer&) const = default;
};

// What the delivery screens ask of the customers controller; the composition
// root registers one in the service registry.
class DeliveryCustomers : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The built-in walk-in customer, until the back office's default is known.
    static constexpr qint64 kWalkInId = 2;

    virtual QList<DeliveryCustomer> customers() const = 0;
    virtual std::optional<DeliveryCustomer> selectedCustomer() const = 0;
    virtual bool isDefaultCustomer(const std::optional<DeliveryCustomer>& customer) const = 0;
    virtual void setSelectedCustomer(const DeliveryCustomer& customer) = 0;
    virtual QCoro::Task<> fetchCustomers() = 0;

signals:
    void customersChanged();
    void selectedCustomerChanged();
};
