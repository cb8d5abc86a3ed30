/*
 * Turns typing into a short list of orders and a tapped row into a loaded cart. An edit restarts
 * the debounce timer, its timeout starts doSearch, and the answer lands in m_results, from which
 * resultRows builds the rows and tapRow takes the order. Each search and each closing of the
 * dropdown raises m_searchSerial, so an answer is shown only if nothing newer happened while it
 * was under way. Loading goes through MenuSellingPeers, looked up in the service registry at each
 * use, and the coroutines check after waiting that the objects they still need exist.
 */
#include "OrderSearchController.h"

#include "ApiService.h"
#include "JsonRead.h"
#include "AppSnackbar.h"
#include "MenuSellingPeers.h"
#include "MenuTableBinding.h"
#include "OrderListResponse.h"
#include "OrderSearchRow.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>

namespace {
const QString kOrderSearchTag = QStringLiteral("[OrderSearch] ");

template <class T> T* registeredService()
{
    return ServiceRegistry::instance().find<T>();
}

// The registry is asked on each call, so a client registered later takes over. Until then one
// fallback client is created at first need and kept for the life of the process.
ApiService& api()
{
    if (auto* client = registeredService<ApiService>())
        return *client;
    static ApiService* own = new ApiService;
    return *own;
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

OrderSearchController::OrderSearchController(QObject* parent)
    : QObject(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // The text is read when the timer fires, not when it was started, so the search uses the
    // latest edit. The task returned by doSearch is dropped; a QCoro task starts at once and runs
    // on without its handle.
    connect(&m_debounce, &ClockTimer::timeout, this, [this] { doSearch(m_text.trimmed()); });
    m_blurClose.setSingleShot(true);
    m_blurClose.setInterval(kCloseAfterBlurMs);
    connect(&m_blurClose, &ClockTimer::timeout, this, &OrderSearchController::closeDropdown);
}

QString OrderSearchController::searchPath(const QString& query, const QDate& today)
{
    const QueryItems items { { QStringLiteral("order_serial_no"), query },
        { QStringLiteral("from_date"), dateText(today.addDays(-kWindowDays)) },
        { QStringLiteral("to_date"), dateText(today) },
        { QStringLiteral("per_page"), QString::number(kPageSize) } };
    return QStringLiteral("/pos/orders?") + ApiService::encodeQuery(items);
}

// Equal text returns early and does not restart the timer. The length is taken after trimming: "a
// " counts as one character and closes the dropdown, while going from "ab" to "ab " searches for
// "ab" again.
void OrderSearchController::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    m_debounce.stop();
    if (text.trimmed().size() >= 2)
        m_debounce.start();
    else
        closeDropdown();
}

QVariantList OrderSearchController::resultRows() const
{
    // Without the peers service the order numbers are shown as they came.
    auto* peers = registeredService<MenuSellingPeers>();
    const auto displayForm = [peers](const QString& number) {
        return peers ? peers->displayOrderNumber(number) : number;
    };
    QVariantList rows;
    for (const QJsonObject& order : m_results)
        rows.append(OrderSearchRow::row(order, m_walkInEmail, displayForm));
    return rows;
}

void OrderSearchController::closeDropdown()
{
    m_blurClose.stop();
    // A search still running lands nowhere.
    ++m_searchSerial;
    // Has to be worked out before the resets below, which would make it false every time. Closing
    // an already closed, empty dropdown therefore emits nothing.
    const bool changed = m_open || m_loading || !m_results.isEmpty();
    m_open = false;
    m_loading = false;
    m_results.clear();
    if (changed)
        emit resultsChanged();
}

void OrderSearchController::clear()
{
    // A debounce still pending would otherwise fire after the clearing and open the dropdown
    // again.
    m_debounce.stop();
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit textChanged();
    }
    closeDropdown();
}

void OrderSearchController::focusLost()
{
    // Late enough for a tap on a row to land first.
    if (m_open)
        m_blurClose.start();
}

void OrderSearchController::focusGained()
{
    m_blurClose.stop();
}

// The query is taken by value because the coroutine outlives the call that started it. Rows of the
// previous search stay in m_results, with loading set, until the new answer replaces them.
QCoro::Task<> OrderSearchController::doSearch(QString query)
{
    QPointer<OrderSearchController> self(this);
    const quint64 serial = ++m_searchSerial;
    // A close still pending from an earlier loss of focus would shut the dropdown this search
    // opens.
    m_blurClose.stop();
    m_loading = true;
    m_open = true;
    emit resultsChanged();

    QList<QJsonObject> found;
    const QString path = searchPath(query, Clock::instance().now().date());
    auto online = api().fetchOrderListing(path);
    const ApiOutcome<OrderListResponse> answer = co_await std::move(online);
    if (!self)
        co_return;
    if (answer.ok()) {
        // The path already asks for kPageSize rows; the cut holds the limit even if more come
        // back.
        found = answer->rows.mid(0, kPageSize);
    } else if (auto* peers = registeredService<MenuSellingPeers>()) {
        auto offline = peers->searchOfflineOrders(query);
        found = co_await std::move(offline);
        if (!self)
            co_return;
        found = found.mid(0, kPageSize);
    } else {
        // With neither source available the list stays empty, and the search ends as one without
        // hits.
        qInfo().noquote() << kOrderSearchTag + QStringLiteral("No search on the terminal: ") + answer.message;
    }
    // Only the latest query's answer is shown.
    if (serial != m_searchSerial)
        co_return;
    m_results = found;
    m_loading = false;
    emit resultsChanged();
}

void OrderSearchController::tapRow(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    // Copied first, because closeDropdown empties m_results.
    const QJsonObject order = m_results.at(index);
    closeDropdown();
    clear();
    emit releaseFocus();
    if (OrderSearchRow::isOpenable(order)) {
        runLoad(order);
    } else if (auto* peers = registeredService<MenuSellingPeers>()) {
        peers->viewOrderDetails(order);
    }
}

void OrderSearchController::setLoadingOrder(bool on)
{
    if (m_loadingOrder == on)
        return;
    m_loadingOrder = on;
    emit loadingOrderChanged();
}

// Keeps loadingOrder set for the whole load and, after a success, for kSettleAfterLoadMs more. A
// failure skips that pause and shows the notice once the flag is cleared.
QCoro::Task<> OrderSearchController::runLoad(QJsonObject order)
{
    QPointer<OrderSearchController> self(this);
    setLoadingOrder(true);
    auto load = loadOrderToCart(order);
    const QString error = co_await std::move(load);
    if (!self)
        co_return;
    if (error.isEmpty()) {
        auto settle = Clock::instance().sleep(kSettleAfterLoadMs);
        co_await settle;
        if (!self)
            co_return;
    }
    setLoadingOrder(false);
    if (!error.isEmpty())
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Could not load order: ") + error, kErrorNoticeMs);
}

// Switches the order type and table binding before fetching and rolls both back if the fetch
// fails. After the co_await it uses no member of this controller, only the two guarded pointers,
// so it needs no check on itself.
QCoro::Task<QString> OrderSearchController::loadOrderToCart(QJsonObject order)
{
    auto* peers = registeredService<MenuSellingPeers>();
    if (!peers)
        co_return QStringLiteral("Exception: Orders cannot be loaded on this terminal");
    QPointer<MenuSellingPeers> guard(peers);
    QPointer<MenuTableBinding> binding(registeredService<MenuTableBinding>());
    // Both must be recorded before selectService and updateTableInfo overwrite them, as the
    // failure branch restores from here.
    const QString earlierService = peers->selectedService();
    const QVariantMap earlierTable = binding ? binding->snapshot() : QVariantMap();

    const QString id = JsonRead::text(order.value(QLatin1String("id")));
    const int type = JsonRead::toInt(order.value(QLatin1String("order_type")));
    const QJsonObject table = order.value(QLatin1String("dining_table")).toObject();
    const bool dineIn = type == OrderTypeCode::DineIn;
    // A table counts only for a dine-in order. A takeaway order that still carries a dining_table
    // gets empty table fields and "false" for isOccupied, which is passed as text.
    const bool hasTable = dineIn && !table.isEmpty();
    peers->selectService(dineIn ? QStringLiteral("DINEIN") : QStringLiteral("TAKEAWAY"));
    if (binding) {
        binding->updateTableInfo({ { QStringLiteral("orderId"), id },
            { QStringLiteral("orderNumber"), JsonRead::text(order.value(QLatin1String("order_serial_no"))) },
            { QStringLiteral("ordertype"), type },
            { QStringLiteral("tableNumber"), hasTable ? JsonRead::text(table.value(QLatin1String("id"))) : QString() },
            { QStringLiteral("tableValue"), hasTable ? JsonRead::text(table.value(QLatin1String("name"))) : QString() },
            { QStringLiteral("isOccupied"), hasTable ? QStringLiteral("true") : QStringLiteral("false") },
            { QStringLiteral("paymentStatus"), JsonRead::toInt(order.value(QLatin1String("payment_status"))) },
            { QStringLiteral("orderStatus"), JsonRead::text(order.value(QLatin1String("status_name"))) },
            { QStringLiteral("statusCode"), JsonRead::toInt(order.value(QLatin1String("status"))) } });
    }
    auto fetch = peers->fetchOrderDetails(id);
    co_await std::move(fetch);
    if (!guard)
        co_return QStringLiteral("Exception: The cart went away");
    // The fetch itself returns nothing, so its outcome is read from the cart: an error text, or no
    // lines at all, is a failure.
    QString error = peers->cartError();
    if (error.isEmpty() && peers->cartLineCount() == 0)
        error = QStringLiteral("Order has no items");
    if (!error.isEmpty()) {
        error.prepend(QStringLiteral("Exception: "));
        // The cart kept its lines; the order type and table go back too.
        if (binding)
            binding->restore(earlierTable);
        peers->selectService(earlierService);
        co_return error;
    }
    peers->markOrderLoaded(id);
    co_return QString();
}
