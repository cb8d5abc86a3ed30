/*
 * Turns the pre-order controller's list into plain maps that the QML view draws, and runs the
 * actions pressed on those rows. A change of the list, the search text or the courier controls
 * rebuilds all rows; actions come back with a row key, which is looked up again in the
 * controller's current list. The status and balance dialogs share one dialog name and one copied
 * order, set on opening and dropped by closeDialog. Actions that wait for the controller are
 * coroutines, which check that the tab still exists before they touch it again.
 */
#include "PreOrdersTab.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "AuthController.h"
#include "OrderNumbers.h"
#include "OrderRowLook.h"
#include "OrderStates.h"
#include "OrdersController.h"
#include "PreOrderController.h"
#include "PreOrderRows.h"

#include <QColor>
#include <QPointer>

namespace {
const QColor kPreOrdersTabTeal(0x00, 0x96, 0x88);
const QColor kPreOrdersTabGreen(0x43, 0xA0, 0x47);
const QString kPreOrdersTabDash = QStringLiteral("\u2014");

// One choice of the status dialog: the status code sent to the controller and the text shown for
// it. The label is a plain C string so that the table below can be constexpr.
struct PreOrdersTabStatus {
    int value;
    const char* label;
};
// The same seven whatever the current status: pre-orders do not follow the
// order status transitions.
constexpr PreOrdersTabStatus kPreOrdersTabStatuses[] = {
    { wire(OrderStatus::PreOrder), "Pre-Order" },
    { wire(OrderStatus::Pending), "Pending" },
    { wire(OrderStatus::Accept), "Accept" },
    { wire(OrderStatus::Processing), "Processing" },
    { wire(OrderStatus::Ready), "Ready" },
    { wire(OrderStatus::Delivered), "Delivered" },
    { wire(OrderStatus::Canceled), "Canceled" },
};

// An order without a payment status, or with a code other than the two tested, falls through to
// "Unpaid".
QVariantMap preOrdersTabBadge(std::optional<qint64> paymentStatus)
{
    if (paymentStatus == PaymentStatus::Paid)
        return { { QStringLiteral("text"), QStringLiteral("Paid") }, { QStringLiteral("color"), QStringLiteral("#43A047") } };
    if (paymentStatus == PaymentStatus::Partial)
        return { { QStringLiteral("text"), QStringLiteral("Partial") }, { QStringLiteral("color"), QStringLiteral("#FB8C00") } };
    return { { QStringLiteral("text"), QStringLiteral("Unpaid") }, { QStringLiteral("color"), QStringLiteral("#E53935") } };
}
} // namespace

PreOrdersTab::PreOrdersTab(PreOrderController* controller, Peers peers, QObject* parent)
    : OrdersPreOrderTab(parent)
    , m_controller(controller)
    , m_peers(std::move(peers))
{
    if (m_controller) {
        // Qt calls slots in the order they were connected, so the rows are rebuilt before courier
        // rates are asked for.
        connect(m_controller, &PreOrderController::preOrdersChanged, this, &PreOrdersTab::rebuildRows);
        connect(m_controller, &PreOrderController::preOrdersChanged, this, &PreOrdersTab::priceShownOrders);
        connect(m_controller, &PreOrderController::isLoadingChanged, this, &PreOrdersTab::flagsChanged);
        connect(m_controller, &PreOrderController::isSavingChanged, this, &PreOrdersTab::flagsChanged);
    }
    // The controller may already hold a list, for which no change signal will come, so the first
    // rows are built here.
    rebuildRows();
}

QUrl PreOrdersTab::content() const
{
    return QUrl(QStringLiteral("qrc:/Brelvo/PreOrders/qml/PreOrdersTabView.qml"));
}

void PreOrdersTab::refresh()
{
    if (m_controller)
        m_controller->fetchPreOrders();
}

void PreOrdersTab::setShown(bool shown)
{
    // Recorded for priceShownOrders, which reads it at the next list change; showing the tab does
    // not itself fetch rates.
    m_shown = shown;
}

void PreOrdersTab::setCourierDesk(OrdersCourierDesk* desk)
{
    // The old desk is cut off first; otherwise its control changes would go on rebuilding rows
    // that no longer show its controls.
    if (m_courier)
        disconnect(m_courier, nullptr, this, nullptr);
    m_courier = desk;
    if (m_courier)
        connect(m_courier, &OrdersCourierDesk::controlsChanged, this, &PreOrdersTab::rebuildRows);
    // The courier controls are part of the row maps, so a new desk, or none, needs the rows built
    // again.
    rebuildRows();
}

void PreOrdersTab::priceShownOrders()
{
    // Rates are asked for while the tab is shown, for the controller's full list and not just the
    // rows the search leaves.
    if (m_shown && m_courier && m_controller)
        m_courier->fetchRatesForOrders(m_controller->preOrders(), true);
}

void PreOrdersTab::pressCourier(const QString& key)
{
    const auto order = rowByKey(key);
    if (!order || !m_courier)
        return;
    // The desk may call back after this tab has been destroyed, so the callback holds a guarded
    // pointer and then does nothing.
    QPointer<PreOrdersTab> self(this);
    m_courier->press(*order, [self] {
        if (self)
            self->refresh();
    });
}

QString PreOrdersTab::currencySymbol()
{
    return AppConfig::currencySymbol();
}

QString PreOrdersTab::money(double amount)
{
    return AppConfig::currencySymbol() + PreOrderRows::moneyText(amount);
}

QString PreOrdersTab::rowKey(const Order& order)
{
    // Server id 42 gives "42", and a local order gives "local:" and its number. The prefix keeps a
    // local number made of digits from matching a server id.
    if (order.id)
        return QString::number(*order.id);
    return QStringLiteral("local:") + order.localOrderNumber.value_or(QString());
}

bool PreOrdersTab::listEmpty() const
{
    // Asks the controller's list and not the rows, so a search without matches is not taken for
    // having no pre-orders.
    return !m_controller || m_controller->preOrders().isEmpty();
}

bool PreOrdersTab::loading() const
{
    return m_controller && m_controller->isLoading();
}

bool PreOrdersTab::busy() const
{
    return m_controller && m_controller->isSaving();
}

QString PreOrdersTab::countText() const
{
    // Counts the rows left by the search: "0 pre-orders", "1 pre-order", "2 pre-orders".
    const qsizetype n = m_rows.size();
    return QString::number(n) + QStringLiteral(" pre-order") + (n == 1 ? QString() : QStringLiteral("s"));
}

void PreOrdersTab::setSearch(const QString& text)
{
    // Unchanged text stops here, sparing a rebuild and a rowsChanged that would have the view read
    // everything again.
    if (m_search == text)
        return;
    m_search = text;
    rebuildRows();
}

QList<Order> PreOrdersTab::filteredPreOrders() const
{
    QList<Order> out;
    if (!m_controller)
        return out;
    // Spaces around the text and letter case are taken out of the query before matching; a query
    // of spaces alone counts as empty and keeps every order.
    const QString query = m_search.trimmed().toLower();
    for (const Order& o : m_controller->preOrders())
        if (query.isEmpty()
            || OrderNumbers::orderNumberMatches(query, o.displayOrderNumber, o.localOrderNumber, o.orderSerialNo))
            out.append(o);
    return out;
}

void PreOrdersTab::rebuildRows()
{
    // Rows are made from scratch, not patched, so the maps hold values as they were at this
    // moment. Whatever a row shows must therefore have a signal that leads here.
    m_rows.clear();
    const QList<Order> shown = filteredPreOrders();
    for (int i = 0; i < shown.size(); ++i) {
        const Order& o = shown[i];
        const bool server = o.id.has_value();
        const double advance = o.advanceAmount.value_or(0);
        const double balance = o.balanceDue.value_or(0);
        const QString customer = o.customer && o.customer->name ? *o.customer->name : QString();
        const auto secondary = OrderNumbers::secondaryOrderNumber(o.displayOrderNumber, o.localOrderNumber, o.orderSerialNo);
        // A balance can be collected by server id or by local number; an order with neither could
        // not be named to the controller, so it gets no collect button.
        const bool collectable = balance > 0 && (server || !o.localOrderNumber.value_or(QString()).isEmpty());
        // Confirming, changing status and booking a courier need a server id, so a local row
        // offers none of them. An empty "collectLabel" or an empty "courier" map stands for no
        // such control, and "even" follows the position after filtering, so the striping stays
        // regular during a search.
        m_rows.append(QVariantMap { { QStringLiteral("key"), rowKey(o) },
            { QStringLiteral("number"), QStringLiteral("#") + OrderNumbers::orderNumberLabel(o) },
            { QStringLiteral("ref"), secondary ? QStringLiteral("Ref: ") + *secondary : QString() },
            { QStringLiteral("confirmed"), o.preorderConfirmedAt.has_value() },
            { QStringLiteral("customer"), customer.isEmpty() ? QStringLiteral("Guest") : customer },
            { QStringLiteral("scheduled"), o.scheduledAt ? QVariant(OrderRowLook::dateCellLines(o.scheduledAt)) : QVariant(QStringList { kPreOrdersTabDash }) },
            { QStringLiteral("placed"), QVariant(OrderRowLook::dateCellLines(o.orderDatetime)) },
            { QStringLiteral("advance"), advance > 0 ? money(advance) : kPreOrdersTabDash },
            { QStringLiteral("balance"), balance > 0 ? money(balance) : kPreOrdersTabDash },
            { QStringLiteral("payment"), preOrdersTabBadge(o.paymentStatus) },
            { QStringLiteral("even"), i % 2 == 0 },
            { QStringLiteral("canConfirm"), server && !o.preorderConfirmedAt },
            { QStringLiteral("collectLabel"),
                collectable ? QStringLiteral("Collect Balance ") + money(balance) : QString() },
            { QStringLiteral("canChangeStatus"), server },
            { QStringLiteral("courier"),
                m_courier && server && o.orderType == OrderTypeCode::Delivery
                        && AppConfig::deliveryMode() == QLatin1String("shiprocket")
                    ? m_courier->bookingControl(o)
                    : QVariantMap() } });
    }
    // Sent even when the new rows equal the old ones; the count, the search text and listEmpty
    // hang on this signal too.
    emit rowsChanged();
}

std::optional<Order> PreOrdersTab::rowByKey(const QString& key) const
{
    if (!m_controller)
        return std::nullopt;
    // Searches the unfiltered list, so a row hidden by a newer search can still be acted on. The
    // order is returned as a copy and stays valid when the controller replaces its list; a key
    // whose order has gone gives nothing.
    for (const Order& o : m_controller->preOrders())
        if (rowKey(o) == key)
            return o;
    return std::nullopt;
}

bool PreOrdersTab::mayCancel() const
{
    // Without an auth lookup or a registered controller the answer is no.
    AuthController* auth = m_peers.auth ? m_peers.auth() : nullptr;
    return auth && auth->hasPermission(QStringLiteral("cancel-order"));
}

void PreOrdersTab::openDetails(const QString& key)
{
    const auto order = rowByKey(key);
    if (!order)
        return;
    // The page is pushed before the details are asked for, so the cashier is on it while they
    // load. Either peer may be unset and is then skipped.
    if (m_peers.push)
        m_peers.push(QStringLiteral("/order-details"));
    if (OrdersController* orders = m_peers.orders ? m_peers.orders() : nullptr)
        orders->viewOrderDetails(*order); // the page shows its own loading
}

void PreOrdersTab::confirm(const QString& key)
{
    confirmRow(key);
}

// The key is taken by value because a coroutine's reference parameters may dangle once it has been
// suspended. A missing row, a local row without an id and a missing controller end here without a
// notice.
QCoro::Task<bool> PreOrdersTab::confirmRow(QString key)
{
    const auto order = rowByKey(key);
    if (!order || !order->id || !m_controller)
        co_return false;
    QPointer<PreOrdersTab> self(this);
    const bool confirmed = co_await m_controller->confirmPreOrder(*order->id);
    // The tab is tested first, as it may have been destroyed during the wait; a refused
    // confirmation shows no notice here.
    if (!self || !confirmed)
        co_return false;
    AppSnackbar::instance().showNotice(QStringLiteral("Confirmed"), QStringLiteral("Pre-order confirmed successfully"),
        kPreOrdersTabTeal, kNoticeMs, true, AppSnackbar::glyphFor(QStringLiteral("success")));
    co_return true;
}

void PreOrdersTab::openStatusDialog(const QString& key)
{
    // An unknown key leaves no dialog order behind, so changeRowStatus and collectRow would refuse
    // to run.
    m_dialogOrder = rowByKey(key);
    if (!m_dialogOrder)
        return;
    // An order without a status is treated as standing at Pre-Order, so that choice is the one
    // marked current and disabled.
    const int current = int(m_dialogOrder->status.value_or(wire(OrderStatus::PreOrder)));
    const bool cancelAllowed = mayCancel();
    m_statusOptions.clear();
    for (const auto& option : kPreOrdersTabStatuses) {
        const bool isCurrent = option.value == current;
        // Cancelling needs "cancel-order" here as in the status menu.
        const bool allowed = !isCurrent && (option.value != OrderStatus::Canceled || cancelAllowed);
        m_statusOptions.append(QVariantMap { { QStringLiteral("value"), option.value },
            { QStringLiteral("label"), QString::fromLatin1(option.label) }, { QStringLiteral("current"), isCurrent },
            { QStringLiteral("enabled"), allowed } });
    }
    // The dialog is named once its options are ready, and a single signal then lets the view read
    // both together.
    m_dialog = QStringLiteral("status");
    emit dialogChanged();
}

void PreOrdersTab::chooseStatus(int status)
{
    changeRowStatus(status);
}

QCoro::Task<bool> PreOrdersTab::changeRowStatus(int status)
{
    // Both the dialog name and its order must be there, so a choice arriving after the dialog
    // closed, such as a second press, is ignored.
    if (m_dialog != QLatin1String("status") || !m_dialogOrder)
        co_return false;
    // Checked against the options as they were offered, so a code outside the list, the current
    // status, or Canceled without the permission is refused even if the view sends it.
    bool allowed = false;
    for (const QVariant& option : std::as_const(m_statusOptions)) {
        const QVariantMap o = option.toMap();
        if (o.value(QStringLiteral("value")).toInt() == status)
            allowed = o.value(QStringLiteral("enabled")).toBool();
    }
    if (!allowed)
        co_return false;
    // Copied first, because closeDialog resets m_dialogOrder and a reference into it would be left
    // dangling.
    const Order order = *m_dialogOrder;
    closeDialog();
    // A local order can open the dialog by its key but has no id to send, so it ends here with the
    // dialog closed.
    if (!order.id || !m_controller)
        co_return false;
    QPointer<PreOrdersTab> self(this);
    const bool changed = co_await m_controller->changeStatus(*order.id, status);
    if (!self || !changed)
        co_return false;
    AppSnackbar::instance().showNotice(QStringLiteral("Updated"), QStringLiteral("Order status updated successfully"),
        kPreOrdersTabGreen, kUpdatedNoticeMs, true, AppSnackbar::glyphFor(QStringLiteral("success")));
    co_return true;
}

QVariantList PreOrdersTab::paymentMethods()
{
    // The values are passed on to the controller as they stand, so a label may change freely but
    // its number may not.
    return { QVariantMap { { QStringLiteral("value"), 1 }, { QStringLiteral("label"), QStringLiteral("Cash") } },
        QVariantMap { { QStringLiteral("value"), 2 }, { QStringLiteral("label"), QStringLiteral("Card") } },
        QVariantMap { { QStringLiteral("value"), 3 }, { QStringLiteral("label"), QStringLiteral("UPI") } },
        QVariantMap { { QStringLiteral("value"), 4 }, { QStringLiteral("label"), QStringLiteral("Bank Transfer") } } };
}

void PreOrdersTab::openBalanceDialog(const QString& key)
{
    m_dialogOrder = rowByKey(key);
    if (!m_dialogOrder)
        return;
    const double balance = m_dialogOrder->balanceDue.value_or(0);
    m_balanceNumber = QStringLiteral("Order #") + OrderNumbers::orderNumberLabel(*m_dialogOrder);
    m_balanceDueText = QStringLiteral("Balance Due: ") + money(balance);
    // The field starts with the full balance in bare digits, such as "120.50", without the
    // currency symbol, because collectRow parses the text as a plain number.
    m_balanceAmount = PreOrderRows::moneyText(balance);
    m_balanceError.clear();
    m_dialog = QStringLiteral("balance");
    emit dialogChanged();
}

void PreOrdersTab::collect(const QString& amountText, int paymentMethod, const QString& transactionNo)
{
    collectRow(amountText, paymentMethod, transactionNo);
}

QCoro::Task<bool> PreOrdersTab::collectRow(QString amountText, int paymentMethod, QString transactionNo)
{
    // Also refused while the controller is saving, so that a collection does not start on top of
    // another change.
    if (m_dialog != QLatin1String("balance") || !m_dialogOrder || busy())
        co_return false;
    bool parsed = false;
    double amount = amountText.trimmed().toDouble(&parsed);
    if (!parsed)
        amount = 0;
    // Text that is no number was set to 0 above and fails here with zero and negative amounts. The
    // test is written as a negation so that NaN fails as well.
    if (!(amount > 0)) {
        // The typed text goes back to the view with the error, so the cashier corrects it instead
        // of seeing the full balance again.
        m_balanceAmount = amountText;
        m_balanceError = QStringLiteral("Enter a valid amount greater than zero");
        emit dialogChanged();
        co_return false;
    }
    // The order is copied and the dialog closed before the wait, so a second press finds no open
    // balance dialog and cannot collect again.
    const Order order = *m_dialogOrder;
    closeDialog();
    if (!m_controller)
        co_return false;
    const QString reference = transactionNo.trimmed();
    QPointer<PreOrdersTab> self(this);
    bool collected = false;
    // An order without a server id is named by its local number.
    if (!order.id) {
        collected = co_await m_controller->collectBalanceLocal(
            order.localOrderNumber.value_or(QString()), paymentMethod, reference, amount);
    } else {
        const auto updated = co_await m_controller->collectBalance(*order.id, paymentMethod, reference, amount);
        collected = updated.has_value();
    }
    // A failed collection leaves the dialog closed and shows no notice here.
    if (!self || !collected)
        co_return false;
    AppSnackbar::instance().showNotice(QStringLiteral("Success"), QStringLiteral("Balance collected successfully"),
        kPreOrdersTabGreen, kNoticeMs, true, AppSnackbar::glyphFor(QStringLiteral("success")));
    co_return true;
}

void PreOrdersTab::closeDialog()
{
    // The status options and balance texts stay as they were, since the next opening of their
    // dialog overwrites them; the error is cleared here.
    m_dialog.clear();
    m_dialogOrder.reset();
    m_balanceError.clear();
    emit dialogChanged();
}
