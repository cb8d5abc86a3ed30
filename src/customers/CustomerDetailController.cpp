/*
 * Loads one customer's profile, orders and unpaid orders through the API client and turns them
 * into texts and row maps for QML. The three loads run independently; each sets its own loading
 * flag, waits for its answer, then stores the result and emits its signals. The profile and the
 * dues total fall back to the customer cache, while the order list only gets a message. A payment
 * uses the selection made on the due orders and, when it succeeds, reloads the dues before it
 * counts as finished. After a wait, a coroutine checks a QPointer to the controller before it
 * touches a member again.
 */
#include "CustomerDetailController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "ClientOrderKey.h"
#include "Customer.h"
#include "CustomerBoxes.h"
#include "CustomerDetailRows.h"
#include "DuesPayment.h"
#include "DuesPrinting.h"
#include "MoneyRounding.h"
#include "OrderNumbers.h"
#include "OrderStates.h"
#include "PrinterProvider.h"
#include "PrinterService.h"
#include "ServiceRegistry.h"

#include <QJsonObject>
#include <QtMath>

#include <algorithm>

namespace {
const QString kDetailTag = QStringLiteral("[CustomerDetail] ");
// Used both as the page size asked for and as the cap on the rows read from the answer.
constexpr int kDetailOrdersPage = 100;
constexpr int kDetailDuesPage = 200;


// Indexed by month minus one, so the order matters and there must be twelve entries.
const QStringList kDetailMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
    "Dec" };

QString detailDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Keeps what stands before the first space: "2024-03-15 18:20:00" gives "2024-03-15". Text without
// a space is kept whole, and an absent date becomes a dash.
QString detailDay(const std::optional<QString>& dateTime)
{
    return dateTime ? dateTime->section(QLatin1Char(' '), 0, 0) : QStringLiteral("—");
}

// The choice among the three numbers lies with OrderNumbers; an empty result shows as a dash.
QString detailNumber(const Order& order)
{
    return detailDash(OrderNumbers::displayNumberFor(order.orderSerialNo, order.displayOrderNumber,
        order.localOrderNumber));
}

// Adds an "s" for each count but 1: "1 order", "0 orders", "3 orders". The first arg() fills %1
// and the two-string arg() then fills %2 and %3 in one pass, so the word itself is not searched
// for place markers.
QString detailPlural(qint64 count, const QString& word)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(word, count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

CustomerDetailController::CustomerDetailController(ApiService* api, const QVariant& routeArguments, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
    // Arguments of another type, or a map without a usable "customerId", leave the id at 0, and
    // onInit() then loads nothing.
    if (routeArguments.typeId() == QMetaType::QVariantMap)
        m_customerId = routeArguments.toMap().value(QStringLiteral("customerId")).toLongLong();
}

CustomerDetailController::~CustomerDetailController() = default;

void CustomerDetailController::onInit()
{
    if (m_customerId <= 0)
        return;
    // None of the three is awaited: each runs up to its first wait and hands control back, so the
    // answers can arrive in any order. They must not rely on one another's results.
    loadCustomer();
    loadOrders();
    loadDues();
}

// ------------------------------------------------------------------ loads

QCoro::Task<> CustomerDetailController::loadCustomer()
{
    // The page can be closed while the request is out. The coroutine frame lives on, but `this`
    // may not, so `self` is tested after the wait and before any member is used.
    QPointer<CustomerDetailController> self(this);
    m_loadingCustomer = true;
    emit loadingChanged();
    ApiResponse answer;
    if (m_api) {
        auto asking = m_api->fetchCustomerDetails(m_customerId);
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    // Success alone is not enough: the data must also be a JSON object, or the cache is used
    // instead. The log line tells the two failures apart.
    if (answer.success && answer.data && answer.data->isObject()) {
        m_customer = answer.data->toObject().toVariantMap();
        emit customerChanged();
    } else {
        qWarning().noquote() << kDetailTag + QStringLiteral("Customer %1 not loaded: ").arg(m_customerId)
                + (answer.data && !answer.data->isObject() ? QStringLiteral("data is no object") : answer.message);
        loadCustomerFromCache();
    }
    // Cleared only after the cache has been tried, so the page does not count as loaded while the
    // fallback is still running.
    m_loadingCustomer = false;
    emit loadingChanged();
}

// Searches the cached list for this customer's id. An unreadable cache is treated as an empty
// list, and a record without an id reads as 0, which cannot match an id above 0.
std::optional<QVariantMap> CustomerDetailController::cachedRecord() const
{
    const std::optional<QVariantList> cached
        = CustomerBoxes::cached(kDetailTag + QStringLiteral("Customer cache unreadable: "));
    for (const QVariant& record : cached.value_or(QVariantList())) {
        const QVariantMap map = record.toMap();
        if (map.value(QStringLiteral("id")).toLongLong() == m_customerId)
            return map;
    }
    return std::nullopt;
}

// With no cached record the profile stays as it was and no change is signalled.
void CustomerDetailController::loadCustomerFromCache()
{
    if (const std::optional<QVariantMap> record = cachedRecord()) {
        m_customer = *record;
        emit customerChanged();
    }
}

// Earlier orders are replaced only when the whole answer reads. On failure m_orders stays as it is
// and m_ordersMessage tells why nothing new came.
QCoro::Task<> CustomerDetailController::loadOrders()
{
    QPointer<CustomerDetailController> self(this);
    m_loadingOrders = true;
    m_ordersMessage.clear();
    emit loadingChanged();
    emit ordersChanged();
    // Starts as a failure, so a missing client takes the same path as a failed request.
    ApiOutcome<OrderListResponse> answer = ApiOutcome<OrderListResponse>::failure(QStringLiteral("no client"));
    if (m_api) {
        auto asking = m_api->fetchCustomerOrders(m_customerId, kDetailOrdersPage);
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    // Filled separately from m_orders because a failed read can leave some rows behind; they are
    // dropped with this local list.
    QList<Order> rows;
    if (readCustomerDetailRows(answer, kDetailOrdersPage, rows)) {
        m_orders = rows;
    } else {
        qWarning().noquote() << kDetailTag + QStringLiteral("Error loading orders: ") + answer.message;
        m_ordersMessage = QStringLiteral("Unable to load orders. Requires an internet connection.");
    }
    m_loadingOrders = false;
    emit ordersChanged();
    emit loadingChanged();
}

// Runs when the page opens and again after a successful payment. It starts by dropping the
// selection and the cached-total flag, because both belong to the list that is being replaced.
QCoro::Task<> CustomerDetailController::loadDues()
{
    QPointer<CustomerDetailController> self(this);
    m_loadingDues = true;
    m_duesMessage.clear();
    m_showingCached = false;
    // A selected id may no longer be due once the new list is in, so the selection does not
    // outlive a reload.
    m_selected.clear();
    emit loadingChanged();
    emit duesChanged();
    ApiOutcome<OrderListResponse> answer = ApiOutcome<OrderListResponse>::failure(QStringLiteral("no client"));
    if (m_api) {
        auto asking = m_api->fetchCustomerOrders(m_customerId, kDetailDuesPage, true);
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    QList<Order> rows;
    if (readCustomerDetailRows(answer, kDetailDuesPage, rows)) {
        m_dueOrders = rows;
    } else {
        qWarning().noquote() << kDetailTag + QStringLiteral("Error loading dues: ") + answer.message;
        // A usable cached total sets its own offline message; only without one is the plain
        // "Unable to load" text set.
        if (!loadDuesSummaryFromCache())
            m_duesMessage = QStringLiteral("Unable to load dues. Requires an internet connection.");
    }
    // Also needed with an empty selection: it brings m_selectedTotal back to 0 and emits
    // selectionChanged, the signal that the dueMonths property listens to. Without it the month
    // groups on screen would not follow the new list.
    recalcSelected();
    m_loadingDues = false;
    emit duesChanged();
    emit loadingChanged();
}

// Restores only a total and an order count, not the orders themselves, so there is nothing to
// select from it. Returns true only if the cached customer reads and owes something; the caller
// then leaves the message set here alone.
bool CustomerDetailController::loadDuesSummaryFromCache()
{
    const std::optional<QVariantMap> record = cachedRecord();
    if (!record)
        return false;
    QString why;
    const std::optional<Customer> cached = Customer::fromJson(QJsonObject::fromVariantMap(*record), &why);
    if (!cached) {
        qWarning().noquote() << kDetailTag + QStringLiteral("Cached customer unreadable: ") + why;
        return false;
    }
    // A total of zero, a negative one and a NaN all fail this test and count as nothing to show.
    if (!(cached->totalDue > 0))
        return false;
    m_cachedTotalDue = cached->totalDue;
    m_cachedDueOrderCount = cached->dueOrderCount;
    m_showingCached = true;
    m_duesMessage = QStringLiteral("Offline — showing last synced total. Order-level details and \"mark as paid\" "
                                   "need an internet connection.");
    return true;
}

// -------------------------------------------------------------- selection

void CustomerDetailController::toggleDueSelection(qint64 id)
{
    // removeOne() returns false when the id was not selected, and only then is it added, so one
    // call flips the state and an id cannot be listed twice.
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    recalcSelected();
}

void CustomerDetailController::selectAllDues()
{
    // Orders without an id are passed over because a payment refers to orders by id. Ids already
    // chosen keep their place in the list.
    for (const Order& order : std::as_const(m_dueOrders)) {
        if (order.id && !m_selected.contains(*order.id))
            m_selected.append(*order.id);
    }
    recalcSelected();
}

void CustomerDetailController::clearDueSelection()
{
    m_selected.clear();
    recalcSelected();
}

// Rebuilds the total from the due orders instead of adding and subtracting, so rounding errors do
// not build up over many toggles. Selected orders of 120.50 and 79.50 give 200; a missing price
// counts as 0, and an id not among the due orders adds nothing. Each change to m_selected must be
// followed by this call.
void CustomerDetailController::recalcSelected()
{
    double total = 0;
    for (const Order& order : std::as_const(m_dueOrders)) {
        if (order.id && m_selected.contains(*order.id))
            total += order.totalAmountPrice.value_or(0);
    }
    m_selectedTotal = total;
    emit selectionChanged();
}

// ---------------------------------------------------------------- payment

QCoro::Task<bool> CustomerDetailController::markSelectedAsPaid(QString paymentMethod)
{
    // One payment at a time: a second "Confirm" would pay the same orders again.
    if (m_selected.isEmpty() || m_marking || !m_api) {
        DuesPayment::tellNotSent();
        co_return false;
    }
    QPointer<CustomerDetailController> self(this);
    // Set before the first wait, since the check above is what turns a second call away.
    m_marking = true;
    emit markingChanged();
    DuesPayment::Press press;
    press.customerId = m_customerId;
    press.orderIds = m_selected;
    // Always written with two decimals: a rounded total of 1250.5 becomes "1250.50".
    press.amount = QString::number(MoneyRounding::round(m_selectedTotal), 'f', 2);
    press.method = paymentMethod;
    press.paymentStatus = QStringLiteral("5");
    // Passed as a function, so the number is made when DuesPayment calls it, not while the press
    // is being filled.
    press.makeKey = [] { return newTransactionNumber(QStringLiteral("DUES-")); };
    auto recording = DuesPayment::record(std::move(press), m_api);
    const MoneyActEnd end = co_await std::move(recording);
    if (!self)
        co_return false;
    const bool paid = end.outcome == MoneyOutcome::Done;
    if (paid) {
        // Awaited while m_marking is still true, so no new payment can start from the old list.
        // The reload also clears the paid selection.
        auto reloading = loadDues();
        co_await std::move(reloading);
        if (!self)
            co_return true;
    } else {
        qWarning().noquote() << kDetailTag + QStringLiteral("Payment not recorded: ") + end.message;
        DuesPayment::tellNotTaken(end);
    }
    m_marking = false;
    emit markingChanged();
    co_return paid;
}

void CustomerDetailController::confirmMarkPaid(const QString& paymentMethod)
{
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would live in the temporary lambda object and be gone after the
    // first wait.
    [](QPointer<CustomerDetailController> self, QString method) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto paying = self->markSelectedAsPaid(method);
        // What was not taken has been told.
        if (co_await std::move(paying))
            DuesPayment::notice(QStringLiteral("success"), QStringLiteral("Success"), QStringLiteral("Orders marked as paid"));
    }(this, paymentMethod);
}

QCoro::Task<> CustomerDetailController::printDuesStatement()
{
    // Rows, name, phone and total are gathered before printing starts and captured by value, so a
    // reload meanwhile cannot change the statement. No member is used after the wait, hence no
    // QPointer check.
    QList<DueOrderRow> rows;
    for (const Order& order : std::as_const(m_dueOrders))
        rows.append({ detailNumber(order), order.orderDatetime, order.totalCurrencyPrice });
    const QString name = customerName();
    const QString phone = customerPhone();
    const double total = grandTotalDue();
    auto printing = DuesPrinting::run(
        ServiceRegistry::instance().find<PrinterProvider>(),
        [rows, name, phone, total](PrinterService& service, ThermalPrinter printer) {
            return service.printDuesSummary(name, phone, rows, printer, total);
        },
        QStringLiteral("Dues statement sent to printer"));
    co_await std::move(printing);
}

// ---------------------------------------------------------------- reading

void CustomerDetailController::setCurrentTab(int tab)
{
    // Setting the same tab again emits nothing, which keeps a two-way QML binding from answering
    // itself.
    if (m_currentTab == tab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

// A missing key and a JSON null both give an empty string, so callers need not tell them apart.
QString CustomerDetailController::profileText(const char* key) const
{
    const QVariant value = m_customer.value(QLatin1String(key));
    return value.isNull() ? QString() : value.toString();
}

QString CustomerDetailController::customerName() const { return profileText("name"); }
QString CustomerDetailController::customerPhone() const { return profileText("phone"); }
QString CustomerDetailController::customerEmail() const { return profileText("email"); }

// nullopt means the field is missing or null; an empty string sent by the back office is kept as a
// value.
std::optional<QString> CustomerDetailController::customerCompanyName() const
{
    if (!m_customer.contains(QStringLiteral("company_name")) || m_customer.value(QStringLiteral("company_name")).isNull())
        return std::nullopt;
    return profileText("company_name");
}

std::optional<QString> CustomerDetailController::customerGstin() const
{
    if (!m_customer.contains(QStringLiteral("gstin")) || m_customer.value(QStringLiteral("gstin")).isNull())
        return std::nullopt;
    return profileText("gstin");
}

// Only a nested object counts: a missing, null or otherwise typed "loyalty" gives nullopt, which
// hasLoyalty() reports as false.
std::optional<QVariantMap> CustomerDetailController::loyaltyData() const
{
    const QVariant loyalty = m_customer.value(QStringLiteral("loyalty"));
    if (loyalty.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return loyalty.toMap();
}

// Each missing level becomes an empty map and at last 0, so the text is "0" without loyalty data.
// Points are rounded to the nearest whole number: 120.6 shows as "121".
QString CustomerDetailController::loyaltyPoints() const
{
    const QVariantMap points = loyaltyData().value_or(QVariantMap()).value(QStringLiteral("points")).toMap();
    return QString::number(qRound64(points.value(QStringLiteral("available")).toDouble()));
}

QString CustomerDetailController::loyaltyOrders() const
{
    const QVariantMap stats = loyaltyData().value_or(QVariantMap()).value(QStringLiteral("stats")).toMap();
    return QString::number(stats.value(QStringLiteral("total_orders")).toLongLong());
}

// Serves both a single month group and grandTotalDue(), so the month sums and the grand total
// follow one rule. An order without a price counts as 0.
double CustomerDetailController::monthTotal(const QList<Order>& orders)
{
    double total = 0;
    for (const Order& order : orders)
        total += order.totalAmountPrice.value_or(0);
    return total;
}

// Gives the group label: "2024-03-15 18:20:00" is cut to "2024-03-15", split into 2024, 03 and 15,
// and becomes "Mar 2024". No date, or a text without a hyphen, gives "Unknown".
QString CustomerDetailController::monthKey(const std::optional<QString>& dateTime)
{
    if (!dateTime)
        return QStringLiteral("Unknown");
    const QStringList pieces = dateTime->section(QLatin1Char(' '), 0, 0).split(QLatin1Char('-'));
    if (pieces.size() < 2)
        return QStringLiteral("Unknown");
    const int year = pieces.at(0).toInt();
    // Keeps the list index valid: month 00 or an unreadable one becomes January, 13 becomes
    // December.
    const int month = qBound(1, pieces.at(1).toInt(), 12);
    return kDetailMonths.at(month - 1) + QLatin1Char(' ') + QString::number(year);
}

// Groups by label in a single pass; within a group the orders keep the sequence of m_dueOrders.
QList<QPair<QString, QList<Order>>> CustomerDetailController::dueOrdersByMonth() const
{
    QList<QPair<QString, QList<Order>>> groups;
    for (const Order& order : m_dueOrders) {
        const QString label = monthKey(order.orderDatetime);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == label; });
        if (it == groups.end())
            groups.append({ label, { order } });
        else
            it->second.append(order);
    }
    // As text, greatest first ("Unknown" before "Mar 2024" before "Jan 2025").
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return groups;
}

// Takes the first letters of the first and the last word: "first middle last" gives "FL", a single
// word gives one letter, and a blank name "?". Trimming comes first, so neither end of the split
// can be empty. CustomerDuesController uses it for its cards too.
QString CustomerDetailController::initials(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    const QStringList parts = trimmed.split(QLatin1Char(' '));
    const QString first = parts.first().left(1);
    if (parts.size() == 1)
        return first.toUpper();
    return (first + parts.last().left(1)).toUpper();
}

// Builds the maps anew on each read. The keys are the names QML reads, so renaming one here means
// renaming it there.
QVariantList CustomerDetailController::orderRows() const
{
    QVariantList rows;
    for (const Order& order : m_orders) {
        rows.append(QVariantMap { { QStringLiteral("number"), detailNumber(order) },
            { QStringLiteral("date"), detailDay(order.orderDatetime) },
            { QStringLiteral("type"), order.orderTypeText.value_or(QStringLiteral("—")) },
            { QStringLiteral("items"), QString::number(order.orderItems.value_or(0)) },
            { QStringLiteral("amount"), order.totalCurrencyPrice.value_or(QStringLiteral("—")) },
            { QStringLiteral("paid"), order.paymentStatus == PaymentStatus::Paid } });
    }
    return rows;
}

QString CustomerDetailController::grandTotalText() const
{
    return DuesPrinting::money(grandTotalDue());
}

// Turns the month groups into nested maps for QML, each with its own order rows. The "selected"
// flag is worked out here from m_selected, which is why the list must be read again after each
// selection change.
QVariantList CustomerDetailController::dueMonths() const
{
    QVariantList months;
    for (const auto& [label, orders] : dueOrdersByMonth()) {
        QVariantList rows;
        for (const Order& order : orders) {
            rows.append(QVariantMap { { QStringLiteral("id"), order.id.value_or(0) },
                { QStringLiteral("number"), detailNumber(order) },
                { QStringLiteral("date"), detailDay(order.orderDatetime) },
                { QStringLiteral("items"), QStringLiteral("%1 items").arg(order.orderItems.value_or(0)) },
                { QStringLiteral("amount"), order.totalCurrencyPrice.value_or(QStringLiteral("—")) },
                { QStringLiteral("selected"), order.id && m_selected.contains(*order.id) } });
        }
        // The summary joins count and sum, for example "2 orders — " followed by the formatted
        // total of the month.
        months.append(QVariantMap { { QStringLiteral("label"), label },
            { QStringLiteral("summary"),
                detailPlural(orders.size(), QStringLiteral("order")) + QStringLiteral(" — ")
                    + DuesPrinting::money(monthTotal(orders)) },
            { QStringLiteral("orders"), rows } });
    }
    return months;
}

// Empty unless the cached total is on show, because the two cached numbers are not reset when a
// later load succeeds. With three orders the line ends in " due (3 orders)".
QString CustomerDetailController::cachedDueLine() const
{
    if (!m_showingCached)
        return QString();
    return DuesPrinting::money(m_cachedTotalDue) + QStringLiteral(" due (")
        + detailPlural(m_cachedDueOrderCount, QStringLiteral("order")) + QLatin1Char(')');
}

QString CustomerDetailController::selectedTotalText() const
{
    return DuesPrinting::money(m_selectedTotal);
}

// The count comes from the chosen ids, the amount from the total that recalcSelected() last
// stored.
QString CustomerDetailController::selectionText() const
{
    return QString::number(m_selected.size()) + QStringLiteral(" selected — ") + selectedTotalText();
}
