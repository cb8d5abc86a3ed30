#include "CustomersWiring.h"

#include "ApiService.h"
#include "AuthController.h"
#include "CartPeers.h"
#include "ContactController.h"
#include "CustomerForms.h"
#include "CustomerSelectionController.h"
#include "CustomersController.h"
#include "CustomersControllerRegister.h"
#include "DeliveryCustomers.h"
#include "MarketingConsentService.h"
#include "Preferences.h"
#include "ServiceRegistry.h"

#include <QPointer>

namespace {
DeliveryCustomer viewOf(const Customer& c)
{
    return DeliveryCustomer { c.id, c.name, c.phone.value_or(QString()) };
}

// The register as the delivery screens read it: id, name and phone.
class RegisterForDelivery : public DeliveryCustomers {
public:
    explicit RegisterForDelivery(CustomersController* customers)
        : m_customers(customers)
    {
        connect(customers, &CustomersController::customersChanged, this,
            &DeliveryCustomers::customersChanged);
        connect(customers, &CustomersController::selectedCustomerChanged, this,
            &DeliveryCustomers::selectedCustomerChanged);
    }

    QList<DeliveryCustomer> customers() const override
    {
        QList<DeliveryCustomer> out;
        if (!m_customers)
            return out;
        const QList<Customer> all = m_customers->customers();
        out.reserve(all.size());
        for (const Customer& c : all)
            out.append(viewOf(c));
        return out;
    }
    std::optional<DeliveryCustomer> selectedCustomer() const override
    {
        const auto selected = m_customers ? m_customers->selectedCustomer() : std::nullopt;
        return selected ? std::optional(viewOf(*selected)) : std::nullopt;
    }
    bool isDefaultCustomer(const std::optional<DeliveryCustomer>& customer) const override
    {
        if (!customer || !m_customers)
            return false;
        Customer probe;
        probe.id = customer->id;
        return m_customers->isDefaultCustomer(probe);
    }
    void setSelectedCustomer(const DeliveryCustomer& customer) override
    {
        if (!m_customers)
            return;
        // The register's own record, with its dues, tags and e-mail.
        std::optional<Customer> known = m_customers->getCustomerById(customer.id);
        if (!known) {
            known = Customer {};
            known->id = customer.id;
            known->name = customer.name;
            known->phone = customer.phone;
        }
        m_customers->setSelectedCustomer(*known);
    }
    QCoro::Task<> fetchCustomers() override
    {
        if (m_customers)
            co_await m_customers->fetchCustomers();
    }

private:
    QPointer<CustomersController> m_customers;
};

// The cart's clearing selects the walk-in customer again.
class RegisterResets : public CartCustomers {
public:
    void resetToWalkingCustomer() override
    {
        if (auto* customers = registry().find<CustomersController>())
            customers->resetToWalkingCustomer();
    }
};
}

void CustomersWiring::registerCustomers()
{
    if (registry().isRegistered<CustomersController>())
        return;
    auto* customers = registry().put(new CustomersController(registry().find<ApiService>()),
        { .qmlName = QStringLiteral("customersController") });
    registry().put<CartCustomers>(static_cast<CartCustomers*>(new RegisterResets));
    registry().put<DeliveryCustomers>(
        static_cast<DeliveryCustomers*>(new RegisterForDelivery(customers)));
    registry().put<CustomerRegister>(
        static_cast<CustomerRegister*>(new CustomersControllerRegister(customers)));
    // The back office lists customers to a signed-in staff member only: the
    // start-up load before any login comes back refused, so each login loads
    // the list again.
    if (auto* auth = registry().find<AuthController>())
        QObject::connect(auth, &AuthController::loginCompleted, customers,
            [customers] { customers->fetchCustomers(); });
}

void CustomersWiring::registerContact()
{
    ContactController::shared();
}

void CustomersWiring::registerMarketingConsent()
{
    if (auto* api = registry().find<ApiService>())
        registry().put(new MarketingConsentService(api, Preferences::keyValueStore()), { .permanent = true });
}

CustomerForms* CustomersWiring::customerForms()
{
    if (auto* found = registry().find<CustomerForms>())
        return found;
    return registry().put(new CustomerForms(registry().find<ApiService>()), { .permanent = true });
}

CustomerSelectionController* CustomersWiring::customerSelection()
{
    if (auto* found = registry().find<CustomerSelectionController>())
        return found;
    auto* customers = registry().find<CustomersController>();
    if (!customers)
        return nullptr;
    return registry().put(new CustomerSelectionController(customers), { .permanent = true });
}
