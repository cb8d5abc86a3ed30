/*
 * Stands between the orders screen and the order list: it turns the filtered orders into row maps,
 * words the texts around them and passes the user's choices on to OrdersController. Changes come
 * back as that controller's signals, which rebuild the rows or are passed on as this object's own.
 * The order list, login and relay may each be null, and the pre-order tab and courier desk are set
 * after construction, so the methods test for them first. Row actions look the order up by id
 * among the filtered rows, then open its details, the cart or the draft.
 */
#include "OrdersScreenController.h"

#include "AppConfig.h"
#include "AuthController.h"
#include "CartPeers.h"
#include "Clock.h"
#include "CombinedKotPrint.h"
#include "OrderCancellation.h"
#include "OrderRowLook.h"
#include "OrderSource.h"
#include "OrderStates.h"
#include "OrderStatusRoad.h"
#include "OrdersController.h"
#include "OrdersRelayTab.h"
#include "ServiceRegistry.h"
#include "StoreInfoManager.h"
#include "TC.h"

#include <QTime>

namespace {
// The switch has no default, so a source without a case of its own gets the general icon at the
// end, as "all" does.
QString sourceIconOf(OrderSource source)
{
    switch (source) {
    case OrderSource::web: return QStringLiteral("\U0001F310");
    case OrderSource::app: return QStringLiteral("\U0001F4F1");
    case OrderSource::pos: return QStringLiteral("\U0001F4B3");
    case OrderSource::kiosk: return QStringLiteral("\U0001F5A5");
    case OrderSource::waiter: return QStringLiteral("\U0001F464");
    case OrderSource::qrmenu: return QStringLiteral("\u25A6");
    case OrderSource::aggregator: return QStringLiteral("\U0001F6F5");
    case OrderSource::aiAgent: return QStringLiteral("\u2728");
    case OrderSource::manualEntry: return QStringLiteral("\U0001F9FE");
    case OrderSource::all: break;
    }
    return QStringLiteral("\U0001F4E5");
}

QString quotedFilter(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

// The signals are connected before the closing rebuildRows(), which fills the rows from whatever
// the order list already holds.
OrdersScreenController::OrdersScreenController(OrdersController* orders, AuthController* auth,
    OrdersRelayTab* relayTab, Navigation navigation, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_auth(auth)
    , m_relay(relayTab)
    , m_road(new OrderStatusRoad(orders, this))
    , m_cancellation(new OrderCancellation(orders, auth, this))
    , m_groupKot(new CombinedKotPrint(orders, CombinedKotPrint::registryPeers(), this))
    , m_navigation(std::move(navigation))
    , m_retail(StoreInfoManager::isRetail())
{
    if (m_orders) {
        connect(m_orders, &OrdersController::rowsChanged, this, &OrdersScreenController::rebuildRows);
        // The rows stay while only the ticks change, so the list keeps its place.
        connect(m_orders, &OrdersController::selectionChanged, this, &OrdersScreenController::selectionChanged);
        connect(m_orders, &OrdersController::filtersChanged, this, &OrdersScreenController::textsChanged);
        connect(m_orders, &OrdersController::pagingChanged, this, &OrdersScreenController::pagingChanged);
        // Rows count for the paging too, since the summary text is made from the list's indexes
        // and total.
        connect(m_orders, &OrdersController::rowsChanged, this, &OrdersScreenController::pagingChanged);
    }
    if (m_auth) {
        connect(m_auth, &AuthController::changed, this, &OrdersScreenController::loggedInChanged);
        // The status menu follows the user's rights.
        connect(m_auth, &AuthController::changed, this, &OrdersScreenController::rebuildRows);
    }
    if (m_relay)
        connect(m_relay, &OrdersRelayTab::changed, this, &OrdersScreenController::tabsChanged);
    // The navigation argument was moved into the member above, so the loader has to be given the
    // member's function.
    m_draftLoader = new DraftOrderLoader(m_navigation.replaceAll, this);
    // The pre-order tab hears whether it is shown (it prices its delivery
    // pre-orders only then).
    connect(this, &OrdersScreenController::tabsChanged, this, [this] {
        if (m_preOrderTab)
            m_preOrderTab->setShown(showPreOrders());
    });
    rebuildRows();
}

// The signal also runs the constructor's handler, which tells the new tab straight away whether it
// is shown.
void OrdersScreenController::setPreOrderTab(OrdersPreOrderTab* tab)
{
    m_preOrderTab = tab;
    emit tabsChanged();
}

void OrdersScreenController::setCourierDesk(OrdersCourierDesk* desk)
{
    m_courierDesk = desk;
    emit tabsChanged();
}

// Needs both the tab and the store's own setting. openPreOrders() relies on this being false
// without a tab.
bool OrdersScreenController::preOrdersOn() const
{
    return m_preOrderTab && StoreInfoManager::preOrderEnabled();
}

bool OrdersScreenController::loggedIn() const
{
    return m_auth && m_auth->isLoggedIn();
}

// Makes every row map afresh. Theme, delivery mode and the right to cancel are read once per
// rebuild, so a change in them reaches the rows with the next one; a change of login triggers it
// from the constructor. Without an order list the rows are emptied and the signal still goes out.
void OrdersScreenController::rebuildRows()
{
    m_rows.clear();
    if (m_orders) {
        OrderRowLook::RowContext context;
        context.retail = m_retail;
        context.dark = TC::isDark();
        context.deliveryMode = AppConfig::deliveryMode();
        context.mayCancel = m_auth && m_auth->hasPermission(QStringLiteral("cancel-order"));
        const QList<Order>& list = m_orders->filteredOrders();
        m_rows.reserve(list.size());
        for (int i = 0; i < list.size(); ++i) {
            // Tells alternate rows apart, starting with the first row as even.
            context.even = i % 2 == 0;
            m_rows.append(OrderRowLook::rowMap(list[i], context));
        }
    }
    emit rowsChanged();
}

// The value in each map is the number chooseSource() takes back. The "all" entry is left out, as
// it names no single source.
QVariantList OrdersScreenController::sources() const
{
    QVariantList out;
    for (const OrderSourceInfo& info : OrderSources::all()) {
        if (info.value == OrderSource::all)
            continue;
        out.append(QVariantMap { { QStringLiteral("value"), int(info.value) },
            { QStringLiteral("label"), info.label.toUpper() }, { QStringLiteral("icon"), sourceIconOf(info.value) } });
    }
    return out;
}

// Strings the active filters together. A search for 12 with status Pending gives: No orders found
// matching "12" with status "Pending", then the hint on a new line.
QString OrdersScreenController::emptyMessage() const
{
    if (!m_orders)
        return {};
    QStringList parts;
    if (!m_orders->searchQuery().isEmpty())
        parts << QStringLiteral("matching ") + quotedFilter(m_orders->searchQuery());
    if (m_orders->selectedStatus() != QLatin1String("All"))
        parts << QStringLiteral("with status ") + quotedFilter(m_orders->selectedStatus());
    if (m_orders->selectedOrderType() != QLatin1String("All"))
        parts << QStringLiteral("of type ") + quotedFilter(m_orders->selectedOrderType());
    if (parts.isEmpty())
        return QStringLiteral("No orders available at the moment");
    return QStringLiteral("No orders found ") + parts.join(QLatin1Char(' '))
        + QStringLiteral(".\nTry adjusting your filters or search criteria.");
}

// The order type decides first, then the status, and the search only when both are "All". So type
// Delivery with status Pending shows the delivery icon.
QString OrdersScreenController::emptyIcon() const
{
    static const QString list = QStringLiteral("\u2630");
    if (!m_orders)
        return list;
    const QString type = m_orders->selectedOrderType().toLower();
    const QString status = m_orders->selectedStatus().toLower();
    if (type != QLatin1String("all")) {
        // The filter may spell it "dinein", while the icon is looked up as "dine in". A type
        // outside this list gets the plain list icon.
        if (type == QLatin1String("dinein") || type == QLatin1String("dine in") || type == QLatin1String("takeaway")
            || type == QLatin1String("delivery"))
            return OrderRowLook::orderTypeIcon(type == QLatin1String("dinein") ? QStringLiteral("dine in") : type);
        return list;
    }
    // With neither type nor status chosen, a search shows the magnifier.
    if (status == QLatin1String("all"))
        return m_orders->searchQuery().isEmpty() ? list : QStringLiteral("\U0001F50D");
    if (status == QLatin1String("delivered"))
        return OrderRowLook::orderTypeIcon(QStringLiteral("takeaway"));
    // The filter says "cancel" where the icon is looked up as "canceled".
    if (status == QLatin1String("cancel"))
        return OrderRowLook::statusIcon(QStringLiteral("canceled"));
    if (status == QLatin1String("accept") || status == QLatin1String("pending") || status == QLatin1String("processing"))
        return OrderRowLook::statusIcon(status);
    return list;
}

QDateTime OrdersScreenController::rangeStart() const
{
    return m_orders ? m_orders->startDate() : QDateTime();
}

QDateTime OrdersScreenController::rangeEnd() const
{
    return m_orders ? m_orders->endDate() : QDateTime();
}

// The start of tomorrow in local time: at any hour of 3 May it is the first moment of 4 May. Today
// comes from Clock, the application's own source of time.
QDateTime OrdersScreenController::lastPickableDay() const
{
    return Clock::instance().now().date().addDays(1).startOfDay();
}

QString OrdersScreenController::dateRangeText() const
{
    return OrderRowLook::shortDate(rangeStart().date()) + QStringLiteral(" \u2013 ") + OrderRowLook::shortDate(rangeEnd().date());
}

// The plural is left off for exactly one: "0 orders selected", "1 order selected", "2 orders
// selected".
QString OrdersScreenController::selectionText() const
{
    const qsizetype count = m_orders ? m_orders->selectedOrderIds().size() : 0;
    return QString::number(count) + QStringLiteral(" order") + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" selected");
}

QString OrdersScreenController::pageSummary() const
{
    if (!m_orders)
        return {};
    return QStringLiteral("Showing %1 to %2 of %3 orders")
        .arg(m_orders->getStartIndex())
        .arg(m_orders->getEndIndex())
        .arg(m_orders->totalOrders());
}

QVariantList OrdersScreenController::pageNumbers() const
{
    QVariantList out;
    if (m_orders)
        for (int n : m_orders->getVisiblePageNumbers())
            out.append(n);
    return out;
}

bool OrdersScreenController::canGoPrevious() const
{
    return m_orders && m_orders->canGoPreviousPage();
}

bool OrdersScreenController::canGoNext() const
{
    return m_orders && m_orders->canGoNextPage();
}

bool OrdersScreenController::cloudKitchenOn() const
{
    return m_relay && m_relay->paired();
}

// A count below 1 leaves the brackets off; 3 pending gives "Cloud Kitchen Orders (3)".
QString OrdersScreenController::cloudKitchenLabel() const
{
    const int pending = m_relay ? m_relay->pendingCount() : 0;
    return pending < 1 ? QStringLiteral("Cloud Kitchen Orders")
                       : QStringLiteral("Cloud Kitchen Orders (%1)").arg(pending);
}

// The range is reset before the fetch, so the first load already runs with it.
void OrdersScreenController::open()
{
    if (!m_orders)
        return;
    m_orders->resetDateRangeToNow();
    m_orders->fetchOrders();
}

// The text is set first and applied second, so that applyFilters() works with the new value. The
// status and order type choices below keep the same order.
void OrdersScreenController::search(const QString& text)
{
    if (!m_orders)
        return;
    m_orders->setSearchQuery(text);
    m_orders->applyFilters();
}

void OrdersScreenController::chooseStatus(const QString& status)
{
    if (!m_orders)
        return;
    m_orders->setSelectedStatus(status);
    m_orders->applyFilters();
}

void OrdersScreenController::chooseOrderType(const QString& type)
{
    if (!m_orders)
        return;
    m_orders->setSelectedOrderType(type);
    m_orders->applyFilters();
}

void OrdersScreenController::chooseSource(int source)
{
    if (m_orders)
        m_orders->changeSource(source);
}

void OrdersScreenController::resetFilters()
{
    if (m_orders)
        m_orders->resetFilters();
}

// Ignores the call unless both ends are valid, so a half-made choice leaves the current range as
// it is.
void OrdersScreenController::chooseDateRange(const QDateTime& start, const QDateTime& end)
{
    if (!m_orders || !start.isValid() || !end.isValid())
        return;
    // The start keeps its time of day in local time, and the end is stretched to the last second
    // of its local day. At UTC+5:30, a start of 2 May 20:00 UTC becomes 3 May 01:30, and an end of
    // 5 May 00:00 local becomes 5 May 23:59:59. Both are rebuilt from date and time, which drops
    // the zone they came with.
    const QDateTime from = start.toLocalTime();
    m_orders->updateDateRange(QDateTime(from.date(), from.time()), QDateTime(end.toLocalTime().date(), QTime(23, 59, 59)));
}

void OrdersScreenController::firstPage()
{
    if (m_orders)
        m_orders->goToFirstPage();
}

void OrdersScreenController::previousPage()
{
    if (m_orders)
        m_orders->previousPage();
}

void OrdersScreenController::nextPage()
{
    if (m_orders)
        m_orders->nextPage();
}

void OrdersScreenController::lastPage()
{
    if (m_orders)
        m_orders->goToLastPage();
}

void OrdersScreenController::goToPage(int page)
{
    if (m_orders)
        m_orders->goToPage(page);
}

void OrdersScreenController::changeRowsPerPage(int count)
{
    if (m_orders)
        m_orders->changeItemsPerPage(count);
}

void OrdersScreenController::retry()
{
    if (m_orders)
        m_orders->fetchOrders();
}

void OrdersScreenController::reload()
{
    if (m_orders)
        m_orders->refreshOrders();
}

void OrdersScreenController::toggleSelection(const QVariant& orderId)
{
    // An undefined or null id has to be stopped here, because toLongLong() would turn it into 0
    // and select an order by that id.
    if (m_orders && orderId.isValid() && !orderId.isNull())
        m_orders->toggleOrderSelection(orderId.toLongLong());
}

// Finds a row among the filtered orders only; a row without a server id never matches. The pointer
// leads into the controller's list and holds no longer than that list stays unchanged, so callers
// use it at once or copy the order.
const Order* OrdersScreenController::rowById(const QVariant& orderId) const
{
    if (!m_orders || !orderId.isValid() || orderId.isNull())
        return nullptr;
    const qint64 id = orderId.toLongLong();
    for (const Order& row : m_orders->filteredOrders())
        if (row.id == id)
            return &row;
    return nullptr;
}

void OrdersScreenController::openDetails(const QVariant& orderId)
{
    const Order* row = rowById(orderId);
    if (!row)
        return;
    // Copied before the navigation, since opening the page may run code that changes the list the
    // pointer leads into.
    const Order order = *row;
    // The page opens first and the details are loaded into it. The load is not waited for.
    if (m_navigation.push)
        m_navigation.push(QStringLiteral("/order-details"));
    if (m_orders)
        m_orders->viewOrderDetails(order);
}

// Takes an open dine-in order back to the selling screen with its table bound to the cart. Without
// a binding in the registry the table step is left out and the screen opens all the same.
void OrdersScreenController::goToCart(const QVariant& orderId)
{
    const Order* row = rowById(orderId);
    if (!row || !OrderRowLook::isOpenDineIn(*row))
        return;
    if (auto* binding = ServiceRegistry::instance().find<CartTableBinding>()) {
        TableInfoUpdate update;
        // The binding takes ids as text, and what the order lacks goes in as empty text or 0:
        // table id 7 becomes "7", an order without a table gives "".
        update.orderId = row->id ? QString::number(*row->id) : QString();
        update.orderNumber = row->orderSerialNo.value_or(QString());
        if (row->orderType)
            update.ordertype = int(*row->orderType);
        update.tableNumber = row->diningTable && row->diningTable->id ? QString::number(*row->diningTable->id) : QString();
        update.tableValue = row->diningTable ? row->diningTable->name.value_or(QString()) : QString();
        update.isOccupied = QStringLiteral("true");
        update.paymentStatus = int(row->paymentStatus.value_or(0));
        update.orderStatus = row->statusName.value_or(QString());
        update.statusCode = int(row->status.value_or(0));
        // Not waited for: the selling screen opens while the binding saves.
        binding->updateTableInfo(update);
    }
    if (m_navigation.replaceAll)
        m_navigation.replaceAll(QStringLiteral("/menu"));
}

void OrdersScreenController::continueDraft(const QVariant& orderId)
{
    // Looked up again by id rather than taken from the screen, whose row may be older than the
    // list. A row without a status is no draft and is turned away as well.
    const Order* row = rowById(orderId);
    if (!row || row->status != OrderStatus::Draft)
        return;
    m_draftLoader->loadFromList(*row); // reports through its notices
}

void OrdersScreenController::login()
{
    if (m_navigation.login)
        m_navigation.login();
}

// Both flags are cleared before the one signal, so listeners never see a state in between.
void OrdersScreenController::showAllOrders()
{
    m_showCloudKitchen = false;
    m_showPreOrders = false;
    emit tabsChanged();
}

void OrdersScreenController::openCloudKitchen()
{
    // Also makes sure m_relay is there for the call at the end, as cloudKitchenOn() is false
    // without it.
    if (!cloudKitchenOn())
        return;
    m_showCloudKitchen = true;
    emit tabsChanged();
    m_relay->reconcile();
}

void OrdersScreenController::openPreOrders()
{
    if (!preOrdersOn())
        return;
    m_showCloudKitchen = false;
    m_showPreOrders = true;
    // The constructor's handler runs within this signal, so the tab has heard that it is shown
    // before refresh() starts and can price its delivery orders in that load.
    emit tabsChanged();
    m_preOrderTab->refresh();
}

OrdersController* OrdersScreenController::orders() const
{
    return m_orders;
}
