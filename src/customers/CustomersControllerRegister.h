#pragma once

#include "CustomerRegister.h"

#include <QPointer>

class CustomersController;

// The customers controller as the devices' register; once the controller
// is gone it lists no one and selects nothing.
class CustomersControllerRegister : public CustomerRegister {
    Q_OBJECT
public:
    explicit CustomersControllerRegister(CustomersController* controller, QObject* parent = nullptr);

    QList<Customer> customers() const override;
    std::optional<Customer> getCustomerById(qint64 id) const override;
    std::optional<Customer> selectedCustomer() const override;
    bool isWalkingCustomerSelected() const override;
    double loyaltyPoints() const override;
    void setSelectedCustomer(const Customer& customer) override;
    void appendCustomer(const Customer& customer) override;
    QCoro::Task<> fetchCustomers() override;

private:
    QPointer<CustomersController> m_controller;
};
