#pragma once

#include "DeliveryCustomers.h"

#include <QVariantList>

#include <functional>

// The customer list and selection the delivery screens work with, until the
// customers screens bring their own controller: the back office's customers
// (walk-in guests left out) sorted by name, the walk-in customer selected at
// first. A failed reload keeps the list already loaded.
class BackOfficeCustomers : public DeliveryCustomers {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QVariantList>()>;

    // fetch: the back office's customer records; throws on failure.
    explicit BackOfficeCustomers(Fetch fetch, QObject* parent = nullptr);

    static Customer walkIn();
    static Customer fromRecord(const QVariantMap& record);

    QList<Customer> customers() const override { return m_customers; }
    std::optional<Customer> selectedCustomer() const override { return m_selected; }
    bool isDefaultCustomer(const std::optional<Customer>& customer) const override;
    void setSelectedCustomer(const Customer& customer) override;
    QCoro::Task<> fetchCustomers() override;

    // The last reload's failure; empty after a good one.
    QString errorText() const { return m_error; }

private:
    Fetch m_fetch;
    QList<Customer> m_customers;
    std::optional<Customer> m_selected;
    QString m_error;
};
