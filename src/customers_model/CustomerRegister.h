#pragma once

#include "Customer.h"

#include <QList>
#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

// The customer register as the counter's devices reach it (the caller ID's
// look-up, the customer's display); the register itself sits above them, so
// the composition root registers one over it in the service registry.
class CustomerRegister : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<Customer> customers() const = 0;
    virtual std::optional<Customer> getCustomerById(qint64 id) const = 0;
    virtual std::optional<Customer> selectedCustomer() const = 0;
    virtual bool isWalkingCustomerSelected() const = 0;
    virtual double loyaltyPoints() const = 0;
    virtual void setSelectedCustomer(const Customer& customer) = 0;
    // A customer made elsewhere (from a number typed on the customer display).
    virtual void appendCustomer(const Customer& customer) = 0;
    // The list loaded again from the back office.
    virtual QCoro::Task<> fetchCustomers() = 0;
};
