/*
 * Fills the list of pickable customers and holds the one chosen for the order. Start-up runs in a
 * fixed order: the default customer is asked for, the walk-in customer is selected, then the list
 * load is started. Loads end in setCustomers with rows from the back office or, offline, from the
 * cache plus the pending queue, and a good online load also rewrites that cache. A new selected id
 * is announced by signal, which sets off the loyalty, membership and offer work. The coroutines
 * that wait keep a QPointer to the controller and test it on resuming, as it may be destroyed
 * meanwhile.
 */
#include "CustomersController.h"

#include "ApiService.h"
#include "CartController.h"
#include "Clock.h"
#include "CustomerBoxes.h"
#include "DatabaseService.h"
#include "JsonKinds.h"
#include "PendingCustomer.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "WalkInFilter.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <optional>

namespace {
const QString kTag = QStringLiteral("[CustomersController] ");
}

CustomersController::CustomersController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

// Carries the id that isDefaultCustomer compares with while no default customer is known, so the
// two must stay in step.
Customer CustomersController::walkInFallbackCustomer()
{
    Customer c;
    c.id = kFallbackWalkInId;
    c.name = QStringLiteral("Walk-in Customer");
    c.phone = QString();
    return c;
}

void CustomersController::onInit()
{
    // Connected before initializeCustomers starts: offline that coroutine reaches the first
    // selection without suspending, so the signal can fire before onInit returns.
    connect(this, &CustomersController::selectedCustomerIdChanged, this,
        &CustomersController::onCustomerSelectionChanged);
    // The membership discount follows the cart across its minimum.
    if (auto* cart = ServiceRegistry::instance().find<CartController>())
        connect(cart, &CartController::itemsChanged, this,
            &CustomersController::evaluateMembershipDiscount);
    initializeCustomers(); // runs on by itself
}

void CustomersController::onClose()
{
    qInfo().noquote() << kTag + QStringLiteral("disposed");
}

QCoro::Task<> CustomersController::initializeCustomers()
{
    // The coroutine's frame does not keep the controller alive. The pointer turns null on
    // destruction, and no member may be touched after a wait until it has been tested.
    QPointer<CustomersController> self(this);
    co_await fetchDefaultCustomer();
    if (!self)
        co_return;
    // Selected only after the default customer has been asked for, so a known default is picked
    // straight away instead of id 2 first and a second round of selection effects after it.
    setSelectedCustomer(walkInCustomer());
    fetchCustomers(); // not waited for
    // Offer refreshes started by the first selection stay silent: they run 300 ms after the pick,
    // while this flag is still set, and it drops only at 500 ms.
    Clock::instance().schedule(kInitialQuietMs, this, [this] {
        m_initializing = false;
        emit initializingChanged();
    });
}

QCoro::Task<> CustomersController::fetchDefaultCustomer()
{
    if (!isOnline() || !m_api) {
        qInfo().noquote() << kTag + QStringLiteral("Offline - using the built-in walk-in customer");
        co_return;
    }
    QPointer<CustomersController> self(this);
    auto asking = m_api->getDefaultCustomer();
    const ApiResponse answer = co_await std::move(asking);
    if (!self)
        co_return;
    if (!answer.success || !answer.data) {
        qWarning().noquote() << kTag + QStringLiteral("No default customer: ") + answer.message;
        co_return;
    }
    // Stands as the reason when the answer is not an object, since fromJson, which would supply
    // its own text, is then not called.
    QString error = QStringLiteral("the default customer is not an object");
    std::optional<Customer> read;
    if (answer.data->isObject())
        read = Customer::fromJson(answer.data->toObject(), &error);
    if (!read) {
        qWarning().noquote() << kTag + QStringLiteral("Unreadable default customer: ") + error;
        co_return;
    }
    // Set only after a successful read, so a failed or unreadable answer leaves an earlier default
    // in place.
    m_default = read;
    qInfo().noquote() << kTag
            + QStringLiteral("Default customer: %1 (id %2)").arg(read->name).arg(read->id);
    emit defaultCustomerChanged();
}

std::optional<QList<CustomersController::ListedCustomer>> CustomersController::readCustomerList(
    const QJsonValue& data)
{
    QJsonValue list = data;
    if (list.isObject() && list.toObject().contains(QLatin1String("customers")))
        list = list.toObject().value(QLatin1String("customers"));
    if (!list.isArray())
        return std::nullopt;
    // Walk-ins are left out before they are read.
    const QList<std::optional<ListedCustomer>> read = JsonKinds::readableEntries(list.toArray(),
        QStringLiteral("data"), kTag.trimmed(),
        [](const QJsonObject& object) -> std::optional<ListedCustomer> {
            // The empty value marks a walk-in; the loop below drops it.
            if (WalkInFilter::isWalkInRecord(object))
                return std::nullopt;
            return ListedCustomer { Customer::read(object), object };
        });
    QList<ListedCustomer> rows;
    for (const std::optional<ListedCustomer>& row : read)
        if (row)
            rows.append(*row);
    // By character code, capitals first, as the back office sorts.
    std::stable_sort(
        rows.begin(), rows.end(), [](const ListedCustomer& a, const ListedCustomer& b) {
            // "Zoe" comes before "adam", because Z is 90 and a is 97. Customers with equal names
            // keep the order of the answer.
            return a.customer.name < b.customer.name;
        });
    return rows;
}

QCoro::Task<> CustomersController::fetchCustomers()
{
    QPointer<CustomersController> self(this);
    // Every later exit that finds the controller alive has to set this back to false, or the
    // register would show as loading for good.
    setLoading(true);
    setError(QString());
    const bool online = co_await checkNetworkWithCustomMessage();
    if (!self)
        co_return;
    if (!online) {
        setLoading(false);
        // Cached rows keep their stored order and pending ones follow; nothing is sorted again
        // here.
        QList<Customer> offline = cachedCustomers() + pendingCustomers();
        // Nothing stored: the list already on screen stays.
        if (!offline.isEmpty())
            setCustomers(std::move(offline));
        co_return;
    }
    ApiResponse answer;
    if (m_api) {
        auto asking = m_api->fetchUsersList();
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    if (!answer.success || !answer.data) {
        qWarning().noquote() << kTag + QStringLiteral("Customer load refused: ") + answer.message;
        // A refused load changes only the error text; the customers already listed stay.
        setError(QStringLiteral("Failed to load customers"));
        setLoading(false);
        co_return;
    }
    try {
        const std::optional<QList<ListedCustomer>> rows = readCustomerList(*answer.data);
        if (!rows) {
            setError(QStringLiteral("Invalid data format from API"));
            setLoading(false);
            co_return;
        }
        QList<Customer> loaded;
        QJsonArray cacheRows;
        loaded.reserve(rows->size());
        for (const ListedCustomer& row : *rows) {
            loaded.append(row.customer);
            // The row is cached as it was received, not rebuilt from the Customer, so its other
            // fields are kept as well.
            cacheRows.append(row.row);
        }
        // Pending customers are added to the list but not to the cache rows, since they are read
        // from their own queue on each load.
        setCustomers(loaded + pendingCustomers());
        replaceCache(cacheRows);
    } catch (const std::exception& e) {
        qWarning().noquote() << kTag + QStringLiteral("Error loading customers: ")
                + QString::fromUtf8(e.what());
        setError(QStringLiteral("Error loading customers"));
        // Unlike a refused load, an exception empties the list, pending customers included.
        setCustomers({});
    }
    setLoading(false);
}

QList<Customer> CustomersController::cachedCustomers()
{
    const std::optional<QVariantList> rows
        = CustomerBoxes::cached(kTag + QStringLiteral("Cached customers unreadable: "));
    if (!rows)
        return {};
    QList<Customer> out;
    out.reserve(rows->size());
    for (const QVariant& row : *rows) {
        QString error;
        const std::optional<Customer> c
            = Customer::fromJson(QJsonObject::fromVariantMap(row.toMap()), &error);
        if (!c) {
            // One bad row discards the whole cached list, whereas readCustomerList skips just the
            // row. An offline load is then left with the pending customers alone.
            qWarning().noquote() << kTag + QStringLiteral("Cached customers unreadable: ") + error;
            return {};
        }
        out.append(*c);
    }
    return out;
}

QList<Customer> CustomersController::pendingCustomers()
{
    const std::optional<QVariantList> entries
        = CustomerBoxes::pending(kTag + QStringLiteral("Pending customers unreadable: "));
    if (!entries)
        return {};
    QList<Customer> out;
    out.reserve(entries->size());
    for (const QVariant& entry : *entries)
        out.append(PendingCustomer::fromEntry(entry.toMap()));
    return out;
}

void CustomersController::replaceCache(const QJsonArray& objects)
{
    DatabaseService* database = CustomerBoxes::store();
    if (!database)
        return;
    if (const BoxStatus saved = database->saveCustomers(objects.toVariantList()); !saved)
        qWarning().noquote() << kTag + QStringLiteral("Customer cache not written: ") + saved.error;
}

// Nothing in here waits, so the body has run to its end by the time the call returns.
QCoro::Task<> CustomersController::addBookingCustomers(QList<BookingCustomer> bookings)
{
    QList<Customer> added;
    for (const BookingCustomer& booking : bookings) {
        const auto sameId = [&booking](const Customer& c) { return c.id == booking.id; };
        // Looking in both lists keeps ids unique: two bookings with the unlisted id 7 add one
        // customer. Ids below 1 are passed over.
        if (booking.id < 1 || std::any_of(m_customers.cbegin(), m_customers.cend(), sameId)
            || std::any_of(added.cbegin(), added.cend(), sameId))
            continue;
        added.append(Customer::fromBooking(booking));
    }
    if (added.isEmpty())
        co_return;
    setCustomers(m_customers + added);
    const std::optional<QVariantList> cached
        = CustomerBoxes::cached(kTag + QStringLiteral("Booking customers not cached: "));
    if (!cached)
        co_return;
    // The cache is checked separately from the list, because a customer missing from the list may
    // already be cached.
    QSet<qint64> known;
    for (const QVariant& row : *cached)
        known.insert(row.toMap().value(QStringLiteral("id")).toLongLong());
    QVariantList rows = *cached;
    for (const Customer& c : added)
        if (!known.contains(c.id))
            rows.append(c.toJson().toVariantMap());
    // Equal sizes mean every added customer was cached already, so the write is skipped.
    if (rows.size() == cached->size())
        co_return;
    if (const BoxStatus saved = CustomerBoxes::store()->saveCustomers(rows); !saved)
        qWarning().noquote() << kTag + QStringLiteral("Booking customers not cached: ")
                + saved.error;
}

void CustomersController::setSelectedCustomer(const Customer& customer)
{
    // Stored before either signal goes out, because the handlers ask for the selected customer and
    // whether it is the walk-in.
    m_selected = customer;
    emit selectedCustomerChanged();
    // m_selectedId starts at 0, so without the flag a first selection with id 0 would pass for no
    // change and its signal would be missed.
    if (!m_idAssigned || customer.id != m_selectedId) {
        m_idAssigned = true;
        m_selectedId = customer.id;
        emit selectedCustomerIdChanged(customer.id);
    }
    // Every cleared cart selects the walk-in customer again: the line says a
    // selection that changed.
    const QString line
        = kTag + QStringLiteral("Selected customer: %1 (id %2)").arg(customer.name).arg(customer.id);
    if (m_saidSelection.isNew(line))
        qInfo().noquote() << line;
}

void CustomersController::resetToWalkingCustomer()
{
    const Customer walkIn = walkInCustomer();
    auto* selection = ServiceRegistry::instance().find<ServiceSelectionController>();
    if (selection && selection->orderType() == QLatin1String("DELIVERY"))
        selection->clearDeliveryAddress();
    setSelectedCustomer(walkIn);
}

bool CustomersController::isDefaultCustomer(const std::optional<Customer>& customer) const
{
    if (!customer)
        return false;
    // Compares ids alone. Once a default with id 9 is known, a customer with id 2 counts as an
    // ordinary one.
    return customer->id == (m_default ? m_default->id : kFallbackWalkInId);
}

QString CustomersController::getSelectedCustomerName() const
{
    return m_selected ? m_selected->name : walkInCustomer().name;
}

std::optional<Customer> CustomersController::getCustomerById(qint64 id) const
{
    // Searches only the listed customers, so a selected customer who is not in the list is not
    // found.
    for (const Customer& c : m_customers)
        if (c.id == id)
            return c;
    return std::nullopt;
}

void CustomersController::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

void CustomersController::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorMessageChanged();
}

void CustomersController::appendCustomer(const Customer& customer)
{
    // Goes to the end, outside the name order, and is not cached; the next load that sets the list
    // replaces it.
    setCustomers(m_customers + QList<Customer> { customer });
}

void CustomersController::setCustomers(QList<Customer> customers)
{
    // The one place that assigns m_customers, so customersChanged, which also renews
    // customerCount, follows each change.
    m_customers = std::move(customers);
    emit customersChanged();
}
