/*
 * Lists the customers who owe money in a chosen period, with their unpaid orders, and lets dues be
 * paid or printed per customer. load() asks the back office for the period and, if that fails,
 * builds shorter entries from the customer cache. Cards are made from the entries on demand,
 * together with two sets of customer ids: those expanded and those being paid. A successful
 * payment reloads the whole list before its card stops showing as being paid.
 */
#include "CustomerDuesController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "Customer.h"
#include "CustomerBoxes.h"
#include "CustomerDetailController.h"
#include "DuesPayment.h"
#include "DuesPrinting.h"
#include "JsonKinds.h"
#include "MoneyRounding.h"
#include "OrderNumbers.h"
#include "PrinterProvider.h"
#include "PrinterService.h"
#include "ServiceRegistry.h"

#include <QJsonObject>

#include <algorithm>

namespace {
const QString kDuesTag = QStringLiteral("[CustomerDues] ");
// 30 days: 30 × 86400 seconds. The constructor sets the start of the period this far before now.
constexpr qint64 kDuesPeriodSeconds = 2592000;

// "1 customer", but "0 customers" and "4 customers".
QString duesPlural(qint64 count, const QString& word)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(word, count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

CustomerDuesController::CustomerDuesController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
    // The clock is read once, so both ends of the period come from the same moment.
    const QDateTime now = Clock::instance().now();
    m_to = now;
    m_from = now.addSecs(-kDuesPeriodSeconds);
}

CustomerDuesController::~CustomerDuesController() = default;

QString CustomerDuesController::currencySymbol()
{
    return AppConfig::currencySymbol();
}

void CustomerDuesController::setLoading(bool loading)
{
    m_loading = loading;
    emit isLoadingChanged();
}

// Only stores the date and signals it; the entries stay those of the old period until load() runs.
void CustomerDuesController::setFromDate(const QDateTime& from)
{
    if (m_from == from)
        return;
    m_from = from;
    emit periodChanged();
}

void CustomerDuesController::setToDate(const QDateTime& to)
{
    if (m_to == to)
        return;
    m_to = to;
    emit periodChanged();
}

// Asked afresh on each call, so the limit moves on when a page stays open past midnight.
QDate CustomerDuesController::lastPickableDate()
{
    return Clock::instance().now().date();
}

// Both limits are included. A day that does not exist, such as 30 February, is invalid and refused
// before any comparison.
bool CustomerDuesController::canPick(int year, int month, int day) const
{
    const QDate picked(year, month, day);
    return picked.isValid() && picked >= firstPickableDate() && picked <= lastPickableDate();
}

// Changes the day and keeps the time already set. A day that canPick() refuses leaves the period
// unchanged.
void CustomerDuesController::pickDay(bool from, int year, int month, int day)
{
    if (!canPick(year, month, day))
        return;
    if (from)
        setFromDate(QDateTime(QDate(year, month, day), m_from.time()));
    else
        setToDate(QDateTime(QDate(year, month, day), m_to.time()));
}

// Tries the back office, then the cache, and shows an error only if both fail. In that last case
// the earlier entries and totals stay in place. Only the dates of the period are sent, not the
// times.
QCoro::Task<> CustomerDuesController::load()
{
    QPointer<CustomerDuesController> self(this);
    setLoading(true);
    m_error.clear();
    m_offline = false;
    // The expanded set belongs to the old list; a good answer fills it again, while entries from
    // the cache start collapsed.
    m_expanded.clear();
    emit cardsChanged();
    const QString from = m_from.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = m_to.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Stands as the answer when there is no client, so that case is logged and handled like a
    // refused request.
    QVariantMap answer { { QStringLiteral("success"), false }, { QStringLiteral("message"), QStringLiteral("no client") } };
    if (m_api) {
        auto asking = m_api->fetchCustomerDuesSummary(from, to);
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    bool loaded = false;
    if (answer.value(QStringLiteral("success")).toBool()) {
        try {
            // Read into a local first: if a value has the wrong kind, the exception comes before
            // any member is changed and the cache gets its turn.
            CustomerDuesAnswer read = CustomerDuesAnswer::read(answer);
            m_entries = read.entries;
            m_totalDue = read.totalDue;
            m_totalCustomers = read.totalCustomers;
            // Each customer in a fresh answer starts with the card open.
            for (const CustomerDueEntry& entry : std::as_const(m_entries))
                m_expanded.insert(entry.customerId);
            loaded = true;
        } catch (const JsonKindError& e) {
            qWarning().noquote() << kDuesTag + QStringLiteral("Error loading customer dues: ") + e.text();
        }
    } else {
        qWarning().noquote() << kDuesTag + QStringLiteral("Error loading customer dues: ")
                + answer.value(QStringLiteral("message")).toString();
    }
    // The cache is read only when the answer could not be used. When it helps, loadFromCache()
    // sets its own offline text and no error notice pops up.
    if (!loaded && !loadFromCache()) {
        m_error = QStringLiteral("Unable to load dues. Requires an internet connection — any orders marked Due "
                                 "while offline will appear here once synced.");
        AppSnackbar::instance().showNotice(QStringLiteral("Error"), m_error,
            AppSnackbar::backgroundFor(QStringLiteral("error")), kErrorNoticeMs, false,
            AppSnackbar::glyphFor(QStringLiteral("error")));
    }
    // Sent before loading ends, so the cards are up to date by the time the page stops showing as
    // loading.
    emit cardsChanged();
    setLoading(false);
}

// Rebuilds the list from cached customers who owe something. Returns false if the cache is
// unreadable or nobody in it owes, and then changes no member.
bool CustomerDuesController::loadFromCache()
{
    const std::optional<QVariantList> cached
        = CustomerBoxes::cached(kDuesTag + QStringLiteral("Error loading cached customer dues: "));
    if (!cached)
        return false;
    QList<Customer> owing;
    for (const QVariant& record : *cached) {
        QString why;
        const std::optional<Customer> customer = Customer::fromJson(QJsonObject::fromVariantMap(record.toMap()), &why);
        if (!customer) {
            qWarning().noquote() << kDuesTag + QStringLiteral("Error loading cached customer dues: ") + why;
            // One unreadable record is logged and skipped; the others still count.
            continue;
        }
        if (customer->totalDue > 0)
            owing.append(*customer);
    }
    if (owing.isEmpty())
        return false;
    // Largest debt first; equal debts keep their cache order, so 300, 500, 300 becomes 500 and
    // then the two 300s as they stood.
    std::stable_sort(owing.begin(), owing.end(), [](const Customer& a, const Customer& b) { return a.totalDue > b.totalDue; });
    m_entries.clear();
    double total = 0;
    for (const Customer& customer : std::as_const(owing)) {
        // Only the customer's details and totals are filled, not the orders or their ids.
        // markCustomerPaid() refuses an entry without order ids.
        CustomerDueEntry entry;
        entry.customerId = customer.id;
        entry.customerName = customer.name;
        entry.customerPhone = customer.phone.value_or(QString());
        entry.totalDue = customer.totalDue;
        entry.orderCount = customer.dueOrderCount;
        m_entries.append(entry);
        total += customer.totalDue;
    }
    m_totalDue = total;
    m_totalCustomers = owing.size();
    m_offline = true;
    m_error = QStringLiteral("Offline — showing last synced totals. Order details and \"mark as paid\" need an "
                             "internet connection.");
    return true;
}

void CustomerDuesController::toggleExpanded(qint64 customerId)
{
    // remove() tells whether the id was in the set; if it was not, the card was closed and is now
    // opened.
    if (!m_expanded.remove(customerId))
        m_expanded.insert(customerId);
    emit cardsChanged();
}

// The entry is taken by value because the reload after a payment replaces m_entries while this
// coroutine is still running. The result is true only if the outcome is Done; a failure is told to
// the user here, so the caller only announces success.
QCoro::Task<bool> CustomerDuesController::markCustomerPaid(CustomerDueEntry entry, QString paymentMethod)
{
    if (entry.orderIds.isEmpty() || !m_api) {
        DuesPayment::tellNotSent();
        co_return false;
    }
    QPointer<CustomerDuesController> self(this);
    const qint64 id = entry.customerId;
    // Kept per customer id, so only this customer's card shows as being paid.
    m_marking.insert(id);
    emit cardsChanged();
    DuesPayment::Press press;
    press.customerId = id;
    press.orderIds = entry.orderIds;
    // Always two decimals, as in "1250.50" for a rounded 1250.5.
    press.amount = QString::number(MoneyRounding::round(entry.totalDue), 'f', 2);
    press.method = paymentMethod;
    press.paymentStatus = QStringLiteral("success");
    // The prefix holds the customer id: "DUES-42-" for customer 42. The id is captured by value,
    // so the function does not depend on the controller still being there.
    press.makeKey = [id] { return newTransactionNumber(QStringLiteral("DUES-%1-").arg(id)); };
    auto recording = DuesPayment::record(std::move(press), m_api);
    const MoneyActEnd end = co_await std::move(recording);
    if (!self)
        co_return false;
    const bool paid = end.outcome == MoneyOutcome::Done;
    if (paid) {
        auto reloading = load();
        // Awaited before the mark is removed, so the card does not look ready for payment while
        // the old entries are still listed.
        co_await std::move(reloading);
        if (!self)
            co_return true;
    } else {
        qWarning().noquote() << kDuesTag + QStringLiteral("Error marking customer paid: ") + end.message;
        DuesPayment::tellNotTaken(end);
    }
    m_marking.remove(id);
    emit cardsChanged();
    co_return paid;
}

// QML passes only the id, and the entry is looked up in the current list. An id no longer in it,
// for instance after a reload, does nothing.
void CustomerDuesController::confirmPayment(qint64 customerId, const QString& paymentMethod)
{
    auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
        [customerId](const CustomerDueEntry& entry) { return entry.customerId == customerId; });
    if (it == m_entries.cend())
        return;
    // Captures nothing: the pointer, entry and method are parameters and so are copied into the
    // coroutine frame, where they outlast this call. The entry's name is still needed for the
    // notice after the list has been reloaded.
    [](QPointer<CustomerDuesController> self, CustomerDueEntry entry, QString method) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto paying = self->markCustomerPaid(entry, method);
        // What was not taken has been told.
        if (co_await std::move(paying))
            DuesPayment::notice(QStringLiteral("success"), QStringLiteral("Payment Recorded"),
                entry.customerName + QStringLiteral("'s dues marked as paid via ") + method);
    }(this, *it, paymentMethod);
}

QCoro::Task<> CustomerDuesController::printFullReport()
{
    // Copied before printing so the report keeps entries, period and total from one moment, even
    // if a load replaces them meanwhile.
    const QList<CustomerDueEntry> entries = m_entries;
    const QDate from = m_from.date();
    const QDate to = m_to.date();
    const double total = m_totalDue;
    auto printing = DuesPrinting::run(
        ServiceRegistry::instance().find<PrinterProvider>(),
        [entries, from, to, total](PrinterService& service, ThermalPrinter printer) {
            return service.printCustomerDuesReport(entries, from, to, printer, total);
        },
        QStringLiteral("Dues report sent to printer"));
    co_await std::move(printing);
}

QCoro::Task<> CustomerDuesController::printCustomerStatement(qint64 customerId)
{
    auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
        [customerId](const CustomerDueEntry& entry) { return entry.customerId == customerId; });
    if (it == m_entries.cend())
        co_return;
    // A copy, since the iterator would dangle if a reload replaced m_entries while the printer is
    // busy.
    const CustomerDueEntry entry = *it;
    const QDate from = m_from.date();
    const QDate to = m_to.date();
    auto printing = DuesPrinting::run(
        ServiceRegistry::instance().find<PrinterProvider>(),
        [entry, from, to](PrinterService& service, ThermalPrinter printer) {
            return service.printCustomerDuesStatement(entry, from, to, printer);
        },
        QStringLiteral("Statement sent to printer"));
    co_await std::move(printing);
}

// Builds the map that QML shows for one customer, or an empty map for an unknown id. The expanded
// and marking flags are read from the two id sets here, so changing either set must be followed by
// cardsChanged.
QVariantMap CustomerDuesController::card(qint64 customerId) const
{
    for (const CustomerDueEntry& entry : m_entries) {
        if (entry.customerId != customerId)
            continue;
        QVariantList orders;
        for (const CustomerDueOrder& order : entry.orders) {
            orders.append(QVariantMap { { QStringLiteral("serial"), OrderNumbers::displayNumberFor(order.orderSerialNo) },
                { QStringLiteral("date"), order.dateOnly() }, { QStringLiteral("type"), order.orderTypeText },
                { QStringLiteral("items"), QString::number(order.orderItems) },
                { QStringLiteral("amount"), order.totalFormatted } });
        }
        return { { QStringLiteral("customerId"), entry.customerId }, { QStringLiteral("name"), entry.customerName },
            { QStringLiteral("initials"), CustomerDetailController::initials(entry.customerName) },
            { QStringLiteral("phoneLine"), entry.phoneLine() },
            { QStringLiteral("badge"), duesPlural(entry.orderCount, QStringLiteral("order")) },
            { QStringLiteral("footer"), duesPlural(entry.orderCount, QStringLiteral("unpaid order")) },
            { QStringLiteral("totalText"), DuesPrinting::money(entry.totalDue) },
            { QStringLiteral("expanded"), m_expanded.contains(entry.customerId) },
            { QStringLiteral("marking"), m_marking.contains(entry.customerId) }, { QStringLiteral("orders"), orders } };
    }
    return {};
}

// Keeps the order of m_entries. card() finds each entry again by id, so this relies on ids being
// unique in the list.
QVariantList CustomerDuesController::cards() const
{
    QVariantList out;
    for (const CustomerDueEntry& entry : m_entries)
        out.append(card(entry.customerId));
    return out;
}

// Reads "1 customer with outstanding dues" or "5 customers with outstanding dues". The count comes
// from the answer, or from the number of owing customers in the cache.
QString CustomerDuesController::summaryText() const
{
    return duesPlural(m_totalCustomers, QStringLiteral("customer")) + QStringLiteral(" with outstanding dues");
}

QString CustomerDuesController::totalDueText() const
{
    return DuesPrinting::money(m_totalDue);
}
