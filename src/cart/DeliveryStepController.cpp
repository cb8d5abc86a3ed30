/*
 * Drives the order-type buttons and the customer list, keeping only the search text itself and
 * reading everything else afresh from two controllers, which must outlive it. Their change signals
 * are passed on as its own, so bound views read the properties again. A tap on delivery leads
 * through runDeliveryStep() to the address panel or the customer sheet, and a pick from the sheet
 * comes back to that same step.
 */
#include "DeliveryStepController.h"

#include "Clock.h"
#include "CustomerSearch.h"
#include "ServiceSelectionController.h"

#include <QDebug>
#include <QVariantMap>

DeliveryStepController::DeliveryStepController(
    ServiceSelectionController& selection, DeliveryCustomers& customers, QObject* parent)
    : QObject(parent)
    , m_selection(selection)
    , m_customers(customers)
{
    connect(&m_selection, &ServiceSelectionController::changed, this,
        &DeliveryStepController::stripChanged);
    connect(&m_customers, &DeliveryCustomers::customersChanged, this,
        &DeliveryStepController::customersChanged);
    // A new selection changes the rows too, as each carries a selected flag.
    connect(&m_customers, &DeliveryCustomers::selectedCustomerChanged, this,
        &DeliveryStepController::customersChanged);
}

bool DeliveryStepController::stripVisible() const
{
    return m_selection.enabledOrderTypes().size() >= 2;
}

QString DeliveryStepController::labelFor(const QString& code)
{
    if (code == QLatin1String("DELIVERY"))
        return QStringLiteral("Delivery");
    if (code == QLatin1String("DINEIN"))
        return QStringLiteral("DineIn");
    // An unknown code also reads as Takeaway, though buttons() gives it an empty icon.
    return QStringLiteral("Takeaway");
}

QString DeliveryStepController::selectedCode() const
{
    return m_selection.orderType();
}

QVariantList DeliveryStepController::buttons() const
{
    static const QHash<QString, QString> icons = {
        { QStringLiteral("DELIVERY"), QStringLiteral("\U0001F69A") },
        { QStringLiteral("TAKEAWAY"), QStringLiteral("\U0001F6CD") },
        { QStringLiteral("DINEIN"), QStringLiteral("\U0001F374") },
    };
    QVariantList list;
    for (const QString& code : m_selection.enabledOrderTypes())
        list.append(QVariantMap { { QStringLiteral("code"), code },
            { QStringLiteral("label"), labelFor(code) }, { QStringLiteral("icon"), icons.value(code) },
            { QStringLiteral("selected"), code == m_selection.orderType() } });
    return list;
}

void DeliveryStepController::tap(const QString& code)
{
    m_selection.selectService(code);
    if (code == QLatin1String("DELIVERY"))
        runDeliveryStep();
}

void DeliveryStepController::runDeliveryStep()
{
    const std::optional<DeliveryCustomer> customer = m_customers.selectedCustomer();
    if (customer && !m_customers.isDefaultCustomer(customer))
        emit addressPanelRequested();
    else
        openCustomerSheet();
}

void DeliveryStepController::openCustomerSheet()
{
    // Cleared directly because setSearchText() stays silent when the text is already empty; here
    // the signal goes out every time, so the sheet opens on fresh rows.
    m_search.clear();
    emit customersChanged();
    emit customerSheetRequested();
}

void DeliveryStepController::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit customersChanged();
}

QList<DeliveryCustomer> DeliveryStepController::shown() const
{
    return filterCustomers(m_customers.customers(), m_search,
        [this](const DeliveryCustomer& c) { return m_customers.isDefaultCustomer(c); });
}

QVariantList DeliveryStepController::customerRows() const
{
    const std::optional<DeliveryCustomer> selected = m_customers.selectedCustomer();
    QVariantList rows;
    for (const DeliveryCustomer& c : shown())
        rows.append(QVariantMap { { QStringLiteral("id"), c.id }, { QStringLiteral("name"), c.name },
            { QStringLiteral("phone"), c.phone },
            { QStringLiteral("initial"), c.name.left(1).toUpper() },
            { QStringLiteral("selected"), selected && selected->id == c.id } });
    return rows;
}

QString DeliveryStepController::emptyTitle() const
{
    if (!m_search.isEmpty())
        return QStringLiteral("No customers match \"%1\"").arg(m_search);
    return QStringLiteral("No registered customers");
}

QString DeliveryStepController::emptyMessage() const
{
    return m_search.isEmpty() ? QStringLiteral("Add a new customer to continue") : QString();
}

void DeliveryStepController::pickCustomer(int row)
{
    // The row counts within the filtered, sorted list that customerRows() shows: with a search
    // active, row 0 is the first match, not the first customer.
    const QList<DeliveryCustomer> list = shown();
    if (row < 0 || row >= list.size())
        return;
    m_customers.setSelectedCustomer(list.at(row));
    emit customerSheetClosed();
    // The step runs again 300 ms after the close signal and reads the selection at that moment.
    Clock::instance().schedule(kReopenDelayMs, this, [this] { runDeliveryStep(); });
}

void DeliveryStepController::addCustomer()
{
    emit customerSheetClosed();
    emit addCustomerRequested();
}

QCoro::Task<> DeliveryStepController::customerSaved(QVariantMap record)
{
    // A missing or non-numeric id becomes 0; the negative id of a customer created offline can
    // match as well.
    const qint64 id = record.value(QStringLiteral("id")).toLongLong();
    // The controller may be destroyed while the fetch is awaited; the guarded pointer reveals that
    // before any member is used again.
    QPointer<DeliveryStepController> self(this);
    auto fetching = m_customers.fetchCustomers();
    co_await std::move(fetching);
    if (!self)
        co_return;
    for (const DeliveryCustomer& c : m_customers.customers()) {
        if (c.id == id) {
            if (c.id != DeliveryCustomers::kWalkInId)
                m_customers.setSelectedCustomer(c);
            co_return;
        }
    }
    qDebug().noquote() << "[DeliveryStep] new customer" << id << "not in the refreshed list";
}

void DeliveryStepController::onCustomerSaved(const QVariantMap& record)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle,
    // and the record goes in by value, so the coroutine has its own copy.
    customerSaved(record);
}

void DeliveryStepController::onCustomerFormDone()
{
    m_customers.fetchCustomers();
}
