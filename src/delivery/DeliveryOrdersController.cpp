/*
 * Runs the delivery order list and the courier actions on its rows, publishing state to the screen
 * through change signals. Tab, page and search changes set their member first and then call
 * fetchOrders, which sends that state and replaces m_orders with the answer. Partner actions are
 * coroutines that call the API, reload the list on success and report failures in a snackbar.
 * Because the controller may be destroyed while one is suspended, they keep a QPointer to it and
 * test that before touching members again. Quote requests lead on to a CourierQuotesSession, of
 * which m_quotes tracks the current one.
 */
#include "DeliveryOrdersController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CourierQuotesSession.h"
#include "DeliveryFailureText.h"
#include "DeliveryOrderCards.h"
#include "JsonKinds.h"

#include <QDebug>
#include <QDesktopServices>
#include <QLocale>

namespace {
constexpr qint64 kCourierErrorMs = 6000;
// These strings serve both as tab values sent with the list request and as keys of the counts in
// its answer, so they must match what the server uses.
const QString kHyperlocal = QStringLiteral("hyperlocal");
const QString kNormal = QStringLiteral("normal");
const QString kAll = QStringLiteral("all");

// Gives the three tabs a count before the first answer arrives.
QHash<QString, int> zeroCounts()
{
    return { { kHyperlocal, 0 }, { kNormal, 0 }, { kAll, 0 } };
}

int countOf(const QJsonObject& counts, const QString& key)
{
    return int(JsonKinds::lenientWhole(counts.value(key)));
}
}

// An empty opener is replaced in the body, so m_opener is callable from then on. The starting tab
// depends on the delivery mode read at construction.
DeliveryOrdersController::DeliveryOrdersController(UrlOpener opener, QObject* parent)
    : QObject(parent)
    , m_opener(std::move(opener))
    , m_activeTab(isShiprocketMode() ? kHyperlocal : kAll)
    , m_tabCounts(zeroCounts())
{
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// The session holds a reference to this controller, so it must not outlive it. m_quotes is a
// QPointer and reads null if the session was already destroyed, which rules out a double delete.
DeliveryOrdersController::~DeliveryOrdersController()
{
    if (m_quotes)
        delete m_quotes;
}

void DeliveryOrdersController::onInit()
{
    fetchOrders();
}

bool DeliveryOrdersController::isShiprocketMode()
{
    return AppConfig::deliveryMode() == QLatin1String("shiprocket");
}

// Anything other than an exact "hyperlocal", including an empty classification, counts as normal.
QString DeliveryOrdersController::deliveryTypeFor(const Order& order)
{
    return order.deliveryClassification == kHyperlocal ? kHyperlocal : kNormal;
}

// ------------------------------------------------------------------ list

void DeliveryOrdersController::reload()
{
    fetchOrders();
}

// Without a page argument the load uses m_currentPage, so callers that change the page must set it
// before calling.
QCoro::Task<> DeliveryOrdersController::fetchOrders(std::optional<int> page)
{
    QPointer<DeliveryOrdersController> self(this);
    // Loads started by tab, page and search changes overlap: only the last
    // one started may write the list, so an older page cannot come back
    // over the tab or search now shown.
    const quint64 load = m_listLoads.next();
    setLoading(true);
    setError(QString());
    auto task = m_api.fetchDeliveryOrders(m_searchQuery, page.value_or(m_currentPage), m_activeTab);
    const ApiOutcome<OrderListResponse> answer = co_await std::move(task);
    // The pointer is tested first because m_listLoads belongs to the controller. A superseded load
    // also leaves isLoading alone, since the newer load is still running and will clear it.
    if (!self || !m_listLoads.isCurrent(load))
        co_return;
    if (answer.ok()) {
        QList<Order> rows;
        for (const QJsonObject& raw : answer->rows) {
            // The try sits inside the loop so that one unreadable row costs only itself and the
            // rest of the page still shows.
            try {
                rows.append(Order::fromJson(raw));
            } catch (const JsonKindError& e) {
                qWarning().noquote() << "[DeliveryOrders] Skipping unreadable order row:" << e.text();
            }
        }
        m_orders = rows;
        const int current = int(answer->meta.currentPage);
        const int last = int(answer->meta.lastPage);
        // The server's page wins over the requested one: ask for 9, get an answer for 7, and the
        // counter moves to 7. m_shownPage is what a later failed load falls back to.
        m_shownPage = current;
        if (current != m_currentPage || last != m_lastPage) {
            m_currentPage = current;
            m_lastPage = last;
            emit pagesChanged();
        }
        // An answer without counts keeps the previous numbers on the tabs.
        if (answer->counts) {
            m_tabCounts = { { kHyperlocal, countOf(*answer->counts, kHyperlocal) },
                { kNormal, countOf(*answer->counts, kNormal) },
                { kAll, countOf(*answer->counts, kAll) } };
            emit tabCountsChanged();
        }
        emit cardsChanged();
        // Not awaited, so the loading flag clears without waiting for the courier rates.
        if (isShiprocketMode())
            fetchRatesForUnbookedRows();
    } else {
        // The list on screen is still the page shown before: the counter goes back to it.
        if (m_currentPage != m_shownPage) {
            m_currentPage = m_shownPage;
            emit pagesChanged();
        }
        setError(deliveryFailureText(answer.message));
    }
    setLoading(false);
}

void DeliveryOrdersController::switchTab(const QString& tab)
{
    // Choosing the tab already shown does not refetch; reload() does that.
    if (tab == m_activeTab)
        return;
    m_activeTab = tab;
    emit activeTabChanged();
    // The reset has to come before fetchOrders(), which reads m_currentPage; otherwise the new tab
    // would be asked for the old tab's page.
    if (m_currentPage != 1) {
        m_currentPage = 1;
        emit pagesChanged();
    }
    fetchOrders();
}

// The upper bound is the last page of the latest accepted answer, so before the first one only
// page 1 passes. Asking for the current page fetches it again.
void DeliveryOrdersController::goToPage(int page)
{
    if (page < 1 || page > m_lastPage)
        return;
    // The counter moves before the answer: from page 2, goToPage(3) shows 3 at once, and a failed
    // load puts it back to 2.
    if (page != m_currentPage) {
        m_currentPage = page;
        emit pagesChanged();
    }
    fetchOrders(page);
}

// An unchanged query still fetches, starting again from page 1. Only the change signal is skipped.
void DeliveryOrdersController::search(const QString& text)
{
    const QString query = text.trimmed();
    if (query != m_searchQuery) {
        m_searchQuery = query;
        emit searchQueryChanged();
    }
    if (m_currentPage != 1) {
        m_currentPage = 1;
        emit pagesChanged();
    }
    fetchOrders();
}

QVariantMap DeliveryOrdersController::tabCountsMap() const
{
    QVariantMap out;
    for (auto it = m_tabCounts.cbegin(); it != m_tabCounts.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QVariantList DeliveryOrdersController::cards() const
{
    DeliveryCardContext context;
    context.shiprocketMode = isShiprocketMode();
    context.courierBooking = AppConfig::courierBooking();
    context.courierProvider = AppConfig::courierProvider();
    QVariantList out;
    out.reserve(m_orders.size());
    for (const Order& order : m_orders) {
        // An order without an id has no booking row and is never busy. The context is reused
        // between orders, so row and busy are both set on each pass.
        const auto row = order.id ? m_rows.constFind(*order.id) : m_rows.cend();
        // Points into m_rows, so it is valid only until that hash is next modified.
        context.row = row == m_rows.cend() ? nullptr : &row.value();
        context.busy = order.id && m_busy.contains(*order.id);
        out.append(DeliveryOrderCards::card(order, context));
    }
    return out;
}

void DeliveryOrdersController::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void DeliveryOrdersController::setError(const QString& error)
{
    if (m_errorMessage == error)
        return;
    m_errorMessage = error;
    emit errorMessageChanged();
}

// Searches only the loaded page and returns a copy, which stays usable after a reload replaces
// m_orders. Orders without an id never match.
std::optional<Order> DeliveryOrdersController::orderById(qint64 orderId) const
{
    for (const Order& order : m_orders)
        if (order.id == orderId)
            return order;
    return std::nullopt;
}

// ------------------------------------------------------------ partner

void DeliveryOrdersController::setBusy(qint64 orderId, bool busy)
{
    if (busy)
        m_busy.insert(orderId);
    else
        m_busy.remove(orderId);
    // The busy flag reaches the screen only through cards(), so the cards have to be read again.
    emit cardsChanged();
}

void DeliveryOrdersController::courierError(const QString& title, const QString& error) const
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("error"), title, deliveryFailureText(error), kCourierErrorMs);
}

void DeliveryOrdersController::courierSuccess(const QString& title, const QString& message)
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("success"), title, message, AppSnackbar::displayMs);
}

namespace {
std::optional<QString> providerOf(const Order& order)
{
    return order.delivery ? std::optional<QString>(order.delivery->provider) : std::nullopt;
}

// A message that is missing, not a string or empty gives the fallback.
QString messageOr(const QJsonObject& answer, const QString& fallback)
{
    const QJsonValue message = answer.value(QLatin1String("message"));
    return message.isString() && !message.toString().isEmpty() ? message.toString() : fallback;
}
}

// The order is taken by value because the coroutine outlives the caller's statement. The result
// tells whether the booking was accepted, so it stays true even if the reload afterwards fails.
QCoro::Task<bool> DeliveryOrdersController::bookPartnerCourier(Order order)
{
    if (!order.id)
        co_return false;
    QPointer<DeliveryOrdersController> self(this);
    const qint64 id = *order.id;
    setBusy(id, true);
    auto task = m_api.bookPartnerCourier(id);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        setBusy(id, false);
        courierError(QStringLiteral("Could not book a courier"), answer.message);
        co_return false;
    }
    courierSuccess(QStringLiteral("Courier requested"),
        messageOr(*answer, QStringLiteral("A courier was requested.")));
    // The row stays busy during the reload. The controller can go away in this wait too, hence the
    // second check.
    co_await fetchOrders();
    if (self)
        setBusy(id, false);
    co_return true;
}

QCoro::Task<std::optional<Order>> DeliveryOrdersController::requestCourierQuotes(Order order)
{
    if (!order.id)
        co_return std::nullopt;
    QPointer<DeliveryOrdersController> self(this);
    const qint64 id = *order.id;
    setBusy(id, true);
    auto task = m_api.requestCourierQuotes(id);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return std::nullopt;
    if (!answer.ok()) {
        setBusy(id, false);
        courierError(QStringLiteral("Could not request courier quotes"), answer.message);
        co_return std::nullopt;
    }
    co_await fetchOrders();
    if (!self)
        co_return std::nullopt;
    setBusy(id, false);
    // The reloaded page may no longer contain the order; the copy passed in is then returned, so
    // the caller still has one to work with.
    co_return orderById(id).value_or(order);
}

QCoro::Task<bool> DeliveryOrdersController::acceptCourierQuote(
    Order order, qint64 quoteId, QString courierName)
{
    if (!order.id)
        co_return false;
    QPointer<DeliveryOrdersController> self(this);
    auto task = m_api.acceptCourierQuote(*order.id, quoteId);
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        courierError(QStringLiteral("Could not book that quote"), answer.message);
        co_return false;
    }
    courierSuccess(QStringLiteral("Courier booked"),
        QStringLiteral("Booked with ") + courierName + QLatin1Char('.'));
    // No check is needed after this wait, because nothing of the controller is touched any more.
    co_await fetchOrders();
    co_return true;
}

// The list is reloaded only on success, while both outcomes end by clearing the busy mark.
QCoro::Task<> DeliveryOrdersController::cancelCourierDelivery(Order order)
{
    if (!order.id)
        co_return;
    QPointer<DeliveryOrdersController> self(this);
    const qint64 id = *order.id;
    setBusy(id, true);
    auto task = m_api.cancelCourierDelivery(id, providerOf(order));
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return;
    if (answer.ok()) {
        courierSuccess(QStringLiteral("Delivery cancelled"),
            messageOr(*answer, QStringLiteral("The delivery was cancelled.")));
        co_await fetchOrders();
        if (!self)
            co_return;
    } else {
        courierError(QStringLiteral("Could not cancel the delivery"), answer.message);
    }
    setBusy(id, false);
}

QCoro::Task<> DeliveryOrdersController::trackCourierDelivery(Order order)
{
    if (!order.id)
        co_return;
    QPointer<DeliveryOrdersController> self(this);
    const qint64 id = *order.id;
    setBusy(id, true);
    auto task = m_api.trackCourierDelivery(id, providerOf(order));
    const ApiOutcome<QJsonObject> answer = co_await std::move(task);
    if (!self)
        co_return;
    // The tracking answer itself is not read; the new state reaches the screen through the
    // reloaded list.
    if (answer.ok()) {
        co_await fetchOrders();
        if (!self)
            co_return;
    } else {
        courierError(QStringLiteral("Could not refresh the delivery"), answer.message);
    }
    setBusy(id, false);
}

// No member is used after the wait, so no QPointer is kept.
QCoro::Task<ApiOutcome<QJsonObject>> DeliveryOrdersController::courierStatusFor(qint64 orderId)
{
    auto task = m_api.courierDeliveryState(orderId);
    co_return co_await std::move(task);
}

// ------------------------------------------------------ screen actions

void DeliveryOrdersController::openBooking(qint64 orderId)
{
    if (const auto order = orderById(orderId))
        openBookModal(*order);
}

void DeliveryOrdersController::cancelBooking(qint64 orderId)
{
    if (const auto order = orderById(orderId))
        cancelOrderDelivery(*order);
}

QCoro::Task<> DeliveryOrdersController::startQuotesFor(Order order)
{
    QPointer<DeliveryOrdersController> self(this);
    auto task = requestCourierQuotes(std::move(order));
    const std::optional<Order> refreshed = co_await std::move(task);
    // An empty result means no dialog; requestCourierQuotes has already shown any API failure.
    if (self && refreshed)
        openQuotesDialog(*refreshed);
}

// An id not on the loaded page or an unknown action does nothing. The started tasks are not
// awaited: they run on by themselves and report through signals and snackbars.
void DeliveryOrdersController::partnerAction(qint64 orderId, const QString& action)
{
    const std::optional<Order> order = orderById(orderId);
    if (!order)
        return;
    if (action == QLatin1String("getQuotes"))
        startQuotesFor(*order);
    else if (action == QLatin1String("chooseQuote"))
        openQuotesDialog(*order);
    else if (action == QLatin1String("refresh"))
        trackCourierDelivery(*order);
    else if (action == QLatin1String("cancelPartner"))
        cancelCourierDelivery(*order);
    else if (action == QLatin1String("bookPartner"))
        bookPartnerCourier(*order);
}

void DeliveryOrdersController::openOrderDetails(qint64 orderId)
{
    // Does nothing until setDetailsOpener has supplied a handler.
    const std::optional<Order> order = orderById(orderId);
    if (order && m_detailsOpener)
        m_detailsOpener(*order);
}

void DeliveryOrdersController::openTrackingLink(const QString& address)
{
    // The address comes from the server: only web links go to the browser.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // "track/42" is refused for having no scheme, and "http:track" for having no host.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        qWarning().noquote() << "[DeliveryOrders] tracking link not opened (not a web address):"
                             << address.left(200);
        return;
    }
    if (!m_opener(url))
        qWarning().noquote() << "[DeliveryOrders] could not open the tracking link";
}

// ------------------------------------------------------ quotes dialog

QObject* DeliveryOrdersController::quotesDialog() const
{
    return m_quotes.data();
}

// Keeps one current session: an open one is closed before the new one is created. Returns null for
// an order without an id.
CourierQuotesSession* DeliveryOrdersController::openQuotesDialog(const Order& order)
{
    if (!order.id)
        return nullptr;
    if (m_quotes) {
        m_quotes->close();
    }
    auto* session = new CourierQuotesSession(*this, order, kQuotesPollMs);
    // Set before start(), so that a session closing during start() is recognised by the handler
    // below as the current one.
    m_quotes = session;
    connect(session, &CourierQuotesSession::closed, this, [this, session] {
        // A late closed signal from a replaced session must not clear the pointer to its
        // successor.
        if (m_quotes == session) {
            m_quotes = nullptr;
            emit quotesDialogChanged();
        }
        // Deletion is deferred because the session is still emitting its own signal here.
        session->deleteLater();
    });
    emit quotesDialogChanged();
    session->start();
    // Returning m_quotes rather than the local pointer gives null if the session already closed
    // during start().
    return m_quotes;
}

void DeliveryOrdersController::closeQuotesDialog()
{
    // Closing is enough: the closed handler clears m_quotes, notifies the screen and schedules the
    // deletion.
    if (m_quotes)
        m_quotes->close();
}
