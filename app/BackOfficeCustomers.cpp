/*
 * Loads customer records through an injected coroutine, turns them into a sorted list and keeps
 * the current selection beside it. The selection starts as the walk-in customer and is independent
 * of loading, so a reload never changes it. Listeners learn of a finished load, good or failed,
 * through `customersChanged`.
 */
#include "BackOfficeCustomers.h"

#include <QDebug>

#include <algorithm>

BackOfficeCustomers::BackOfficeCustomers(Fetch fetch, QObject* parent)
    : DeliveryCustomers(parent)
    , m_fetch(std::move(fetch))
    , m_selected(walkIn())
{
}

Customer BackOfficeCustomers::walkIn()
{
    return Customer { kWalkInId, QStringLiteral("Walk-in Customer"), QString() };
}

Customer BackOfficeCustomers::fromRecord(const QVariantMap& record)
{
    Customer c;
    c.id = record.value(QStringLiteral("id")).toLongLong();
    c.name = record.value(QStringLiteral("name")).toString().trimmed();
    // A blank name falls back to first and last name; the final trim removes the joining space
    // when one is missing, so "Ana" and "" give "Ana".
    if (c.name.isEmpty())
        c.name = QStringList { record.value(QStringLiteral("first_name")).toString(),
            record.value(QStringLiteral("last_name")).toString() }
                     .join(QLatin1Char(' '))
                     .trimmed();
    c.phone = record.value(QStringLiteral("phone")).toString();
    return c;
}

bool BackOfficeCustomers::isDefaultCustomer(const std::optional<Customer>& customer) const
{
    return customer && customer->id == kWalkInId;
}

void BackOfficeCustomers::setSelectedCustomer(const Customer& customer)
{
    qInfo().noquote()
        << QStringLiteral("👤 Selected customer: %1 (id %2)").arg(customer.name).arg(customer.id);
    if (m_selected == customer)
        return;
    m_selected = customer;
    emit selectedCustomerChanged();
}

QCoro::Task<> BackOfficeCustomers::fetchCustomers()
{
    if (!m_fetch)
        co_return;
    // The object may be destroyed while the fetch is suspended, so members are touched after the
    // wait only once this pointer proves still set.
    QPointer<BackOfficeCustomers> self(this);
    try {
        auto task = m_fetch();
        const QVariantList records = co_await std::move(task);
        if (!self)
            co_return;
        QList<Customer> loaded;
        loaded.reserve(records.size());
        for (const QVariant& record : records)
            loaded << fromRecord(record.toMap());
        // Customers with equal names keep the order they were fetched in. The comparison is
        // case-sensitive, so "Zoe" comes before "adam".
        std::stable_sort(loaded.begin(), loaded.end(),
            [](const Customer& a, const Customer& b) { return a.name < b.name; });
        // Replaced only once all records are converted, so a throwing fetch leaves the previous
        // list in place.
        m_customers = loaded;
        m_error.clear();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_error = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("Could not load customers: ") + m_error;
    }
    emit customersChanged();
}
