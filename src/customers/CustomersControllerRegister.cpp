/*
 * Passes the devices' register calls on to the customers controller. The controller is held by a
 * QPointer and may go first; reads then answer with an empty list, no customer, the walk-in or
 * zero points, and the calls that change something do nothing.
 */
#include "CustomersControllerRegister.h"

#include "CustomersController.h"

CustomersControllerRegister::CustomersControllerRegister(CustomersController* controller, QObject* parent)
    : CustomerRegister(parent)
    , m_controller(controller)
{
}

QList<Customer> CustomersControllerRegister::customers() const
{
    return m_controller ? m_controller->customers() : QList<Customer>();
}

std::optional<Customer> CustomersControllerRegister::getCustomerById(qint64 id) const
{
    return m_controller ? m_controller->getCustomerById(id) : std::nullopt;
}

std::optional<Customer> CustomersControllerRegister::selectedCustomer() const
{
    return m_controller ? m_controller->selectedCustomer() : std::nullopt;
}

// With no register the display shows the walk-in customer.
bool CustomersControllerRegister::isWalkingCustomerSelected() const
{
    return !m_controller || m_controller->isWalkingCustomerSelected();
}

double CustomersControllerRegister::loyaltyPoints() const
{
    return m_controller ? m_controller->loyaltyPoints() : 0.0;
}

void CustomersControllerRegister::setSelectedCustomer(const Customer& customer)
{
    if (m_controller)
        m_controller->setSelectedCustomer(customer);
}

void CustomersControllerRegister::appendCustomer(const Customer& customer)
{
    if (m_controller)
        m_controller->appendCustomer(customer);
}

QCoro::Task<> CustomersControllerRegister::fetchCustomers()
{
    // The copy lives in the coroutine's own frame, so nothing of this object is used once the wait
    // has begun. With the controller gone the task finishes at once.
    const QPointer<CustomersController> controller = m_controller;
    if (controller)
        co_await controller->fetchCustomers();
}
