/*
 * Filters and sorts the register's customers for a panel and passes picks, refreshes and new
 * customers back to it. Typed text goes through a scheduler into m_query, and a change of it or of
 * the register emits shownChanged, after which the rows are computed afresh on the next read. The
 * selection itself lives in the register, so the methods here only read or set it there. The
 * register is held weakly: the methods check it before use, and the coroutines check it again
 * after waiting.
 */
#include "CustomerSelectionController.h"

#include "AppSnackbar.h"
#include "CustomersController.h"
#include "ProductSearch.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoreInfoManager.h"

#include <QColor>
#include <QHash>

#include <algorithm>
#include <vector>

CustomerSelectionController::CustomerSelectionController(CustomersController* customers, QObject* parent)
    : QObject(parent)
    , m_customers(customers)
{
    m_scheduler = new SearchScheduler([this](const QString& q) { applyQuery(q); }, kSearchDelayMs, 1, this);
    if (customers) {
        // Selection and default changes are wired twice: the rows carry a selected flag and depend
        // on the walk-in id, while the selected name and the clear button have a signal of their
        // own.
        connect(customers, &CustomersController::customersChanged, this, &CustomerSelectionController::shownChanged);
        connect(customers, &CustomersController::isLoadingChanged, this, &CustomerSelectionController::shownChanged);
        connect(customers, &CustomersController::selectedCustomerChanged, this,
            &CustomerSelectionController::shownChanged);
        connect(customers, &CustomersController::defaultCustomerChanged, this,
            &CustomerSelectionController::shownChanged);
        connect(customers, &CustomersController::selectedCustomerChanged, this,
            &CustomerSelectionController::selectionChanged);
        connect(customers, &CustomersController::defaultCustomerChanged, this,
            &CustomerSelectionController::selectionChanged);
        connect(customers, &CustomersController::errorMessageChanged, this,
            &CustomerSelectionController::errorChanged);
    }
    // Changes are followed only if the order-type service is registered by now; orderTypeChip
    // looks it up again on each read.
    if (auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>())
        connect(selection, &ServiceSelectionController::changed, this, &CustomerSelectionController::orderTypeChanged);
}

CustomerSelectionController::~CustomerSelectionController() = default;

QString CustomerSelectionController::customerNameKey(const QString& name)
{
    // One cache for the whole process, never trimmed and without a lock, so calls must stay on one
    // thread. A renamed customer just adds another key.
    static QHash<QString, QString> keys;
    auto found = keys.constFind(name);
    if (found != keys.constEnd())
        return *found;
    return *keys.insert(name, name.toLower());
}

// Matching ignores case but sorting does not: the query "A" keeps both "adam" and "Zoa", and "Zoa"
// comes first because capitals have lower codes. An empty query keeps everyone but the walk-in.
QList<Customer> CustomerSelectionController::filterAndSort(
    const QList<Customer>& customers, const QString& query, qint64 walkInId)
{
    const QString wanted = query.toLower();
    // Pointers are filtered and sorted, each shown customer copied once.
    std::vector<const Customer*> kept;
    // The pointers lead into the caller's list, which must not change until the copies are made
    // below.
    kept.reserve(size_t(customers.size()));
    for (const Customer& c : customers)
        if (c.id != walkInId && (wanted.isEmpty() || customerNameKey(c.name).contains(wanted)))
            kept.push_back(&c);
    // Equal names keep the register's order, as the sort is stable.
    const auto byName = [](const Customer* a, const Customer* b) { return a->name < b->name; };
    // The register holds its list sorted already, but for the pending ones.
    if (!std::is_sorted(kept.begin(), kept.end(), byName))
        std::stable_sort(kept.begin(), kept.end(), byName);
    QList<Customer> out;
    out.reserve(qsizetype(kept.size()));
    for (const Customer* c : kept)
        out.append(*c);
    return out;
}

void CustomerSelectionController::openPanel()
{
    m_open = true;
    emit panelChanged();
    // Fetches only when the register is empty and idle, so reopening the panel starts no second
    // request.
    if (m_customers && m_customers->customerCount() == 0 && !m_customers->isLoading())
        m_customers->fetchCustomers(); // not waited for
}

void CustomerSelectionController::closePanel()
{
    m_scheduler->queryChanged(QString()); // drops a pending search
    // The query is cleared here directly, without waiting for the scheduler, so the next opening
    // starts with the full list.
    m_query.clear();
    m_open = false;
    emit panelChanged();
    emit shownChanged();
}

void CustomerSelectionController::setSearchText(const QString& text)
{
    m_scheduler->queryChanged(text);
}

void CustomerSelectionController::applyQuery(const QString& query)
{
    // Retyping the same text costs no new filtering, since no signal goes out.
    if (query == m_query)
        return;
    m_query = query;
    emit panelChanged();
    emit shownChanged();
}

void CustomerSelectionController::pick(qint64 id)
{
    if (!m_customers)
        return;
    const std::optional<Customer> customer = m_customers->getCustomerById(id);
    // An unknown id leaves the selection, the delivery address and the open panel as they were.
    if (!customer)
        return;
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    if (selection && selection->orderType() == QLatin1String("DELIVERY"))
        selection->clearDeliveryAddress();
    m_customers->setSelectedCustomer(*customer);
    closePanel();
}

void CustomerSelectionController::refresh()
{
    refreshTask();
}

QCoro::Task<> CustomerSelectionController::refreshTask()
{
    if (!m_customers)
        co_return;
    QPointer<CustomerSelectionController> self(this);
    co_await m_customers->fetchCustomers();
    // self comes first because m_customers is a member of an object that may be gone after the
    // wait. A failed fetch shows no success notice; its message is read through errorMessage.
    if (!self || !m_customers || !m_customers->errorMessage().isEmpty())
        co_return;
    AppSnackbar::instance().showNotice(QStringLiteral("✓ Customers Refreshed"),
        QStringLiteral("Customer list has been updated successfully"), QColor(0x2E7D32), 2000, true,
        QStringLiteral("✓"));
}

QCoro::Task<> CustomerSelectionController::customerCreated(QVariantMap customer)
{
    if (!m_customers)
        co_return;
    QPointer<CustomerSelectionController> self(this);
    // Read before the wait; a map without an id gives 0.
    const qint64 id = customer.value(QStringLiteral("id")).toLongLong();
    co_await m_customers->fetchCustomers();
    if (!self || !m_customers)
        co_return;
    // Unlike refreshTask this does not look at the error, so the id is looked up in whatever list
    // the register holds after the fetch. If it is not there, the selection stays.
    if (const std::optional<Customer> found = m_customers->getCustomerById(id))
        m_customers->setSelectedCustomer(*found);
}

void CustomerSelectionController::ensureSelection()
{
    // Acts only when nobody is selected, so an earlier pick is never replaced.
    if (m_customers && !m_customers->selectedCustomer())
        m_customers->setSelectedCustomer(CustomersController::walkInFallbackCustomer());
}

void CustomerSelectionController::clearSelection()
{
    if (m_customers)
        m_customers->resetToWalkingCustomer();
}

void CustomerSelectionController::onCustomerSaved()
{
    if (m_customers)
        m_customers->fetchCustomers(); // not waited for
}

bool CustomerSelectionController::hasSelection() const
{
    return m_customers && m_customers->selectedCustomer().has_value();
}

QString CustomerSelectionController::selectedName() const
{
    // hasSelection covers both the register pointer and the optional, which makes the dereference
    // valid.
    return hasSelection() ? m_customers->selectedCustomer()->name : QString();
}

bool CustomerSelectionController::showClear() const
{
    return hasSelection() && !m_customers->isWalkingCustomerSelected();
}

QString CustomerSelectionController::orderTypeChip() const
{
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    if (!selection || StoreInfoManager::isRetail())
        return {};
    const QStringList enabled = selection->enabledOrderTypes();
    if (enabled.size() != 1)
        return {};
    if (enabled.first() == QLatin1String("DELIVERY"))
        return QStringLiteral("Delivery");
    // Any single type other than DELIVERY and DINEIN reads as Takeaway.
    return enabled.first() == QLatin1String("DINEIN") ? QStringLiteral("Dine-In") : QStringLiteral("Takeaway");
}

bool CustomerSelectionController::isLoading() const
{
    return m_customers && m_customers->isLoading();
}

QString CustomerSelectionController::errorMessage() const
{
    return m_customers ? m_customers->errorMessage() : QString();
}

bool CustomerSelectionController::showLoading() const
{
    // A list holding just the walk-in would show no rows, so a count of 1 still shows loading.
    // From 2 on, a reload keeps the rows visible.
    return m_customers && m_customers->isLoading() && m_customers->customerCount() <= 1;
}

QList<Customer> CustomerSelectionController::shownCustomers() const
{
    if (!m_customers)
        return {};
    return filterAndSort(m_customers->customers(), m_query, m_customers->walkInCustomer().id);
}

QVariantList CustomerSelectionController::shownCustomersValue() const
{
    QVariantList out;
    // The 0 is never compared with a row, because without a register there are no rows.
    const qint64 selected = m_customers ? m_customers->getSelectedCustomerId() : 0;
    for (const Customer& c : shownCustomers()) {
        QVariantList chips;
        // Insight badges come before the customer's tags in the chips.
        if (c.customerInsights)
            for (const CustomerBadge& b : c.customerInsights->badges())
                chips << QVariantMap { { "label", b.label }, { "color", QColor::fromRgba(b.color) } };
        for (const CustomerTag& t : c.tags)
            chips << QVariantMap { { "label", t.name }, { "color", QColor::fromRgba(t.color) } };
        // gstin is dereferenced on the strength of isB2B alone, so isB2B must stay false without
        // one.
        out << QVariantMap { { "id", c.id }, { "name", c.name },
            { "initial", c.name.isEmpty() ? QStringLiteral("?") : c.name.left(1).toUpper() },
            { "phone", c.phone.value_or(QString()) },
            { "b2b", c.isB2B() ? QStringLiteral("B2B · ") + *c.gstin : QString() },
            { "selected", c.id == selected }, { "chips", chips } };
    }
    return out;
}
