/*
 * Drives the screen shown after an order succeeds: its number and total, printing of the KOTs and
 * the bill, the e-bill and the way back to the menu. start() has to run first, since it notes the
 * KOT state of the cart before the cart is cleared. A press then asks about a reprint or starts a
 * coroutine that fetches the order data, prints through m_flow or its services and records success
 * with setPrinted(). The two printed flags kept there decide what the next press does. Everything
 * else about the order comes through the callbacks in m_peers, which may be unset.
 */
#include "OrderSuccessController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "VariantRead.h"

#include <QDebug>
#include <QPointer>

// Gives the id as text so it can be compared with the unfired ids and parsed as an integer in
// printBoth(). A null "item_id" counts as missing and falls back to "id"; with neither, the result
// is empty and callers leave the item alone.
QString OrderSuccessController::kotItemId(const QVariantMap& item)
{
    const QVariant id = item.contains(QStringLiteral("item_id")) && !item.value(QStringLiteral("item_id")).isNull()
        ? item.value(QStringLiteral("item_id"))
        : item.value(QStringLiteral("id"));
    if (!id.isValid() || id.isNull())
        return {};
    // Numbers read from JSON can arrive as doubles. Writing a whole one as an integer turns 42.0
    // into "42" and keeps large ids out of exponent form, which would match no id.
    if (id.typeId() == QMetaType::Double)
        if (const std::optional<qint64> whole = VariantRead::exactInteger(id.toDouble()))
            return QString::number(*whole);
    return id.toString();
}

namespace {

// toList() and toMap() return copies, so each changed item is written back to the list and the
// list back to the map; without both steps the change would be lost.
template <typename F> void forEachItem(QVariantMap& map, F change)
{
    QVariantList items = map.value(QStringLiteral("order_items")).toList();
    for (QVariant& v : items) {
        QVariantMap item = v.toMap();
        change(item);
        v = item;
    }
    map.insert(QStringLiteral("order_items"), items);
}
}

OrderSuccessController::OrderSuccessController(
    OrderPrintServices print, OrderSuccessPeers peers, QObject* parent)
    : QObject(parent)
    , m_flow(std::move(print), this)
    , m_peers(std::move(peers))
{
}

QString OrderSuccessController::orderNumberText() const
{
    const QString serial = m_peers.orderSerialNo ? m_peers.orderSerialNo() : QString();
    return QStringLiteral("#") + (m_peers.displayNumber ? m_peers.displayNumber(serial) : serial);
}

QString OrderSuccessController::totalText() const
{
    return AppConfig::moneyText(m_peers.finalTotal ? m_peers.finalTotal() : 0);
}

// One usable contact is enough. The filler phones "0000000000" and "N/A" count as none, so a
// customer with phone "N/A" and no email gets false. The email test is only a rough look for "@"
// and a dot.
bool OrderSuccessController::eBillAllowed(const std::optional<QVariantMap>& customer)
{
    if (!customer)
        return false;
    const QString phone = customer->value(QStringLiteral("phone")).toString();
    const QString email = customer->value(QStringLiteral("email")).toString();
    const bool phoneOk = !phone.isEmpty() && phone != QLatin1String("0000000000") && phone != QLatin1String("N/A");
    const bool emailOk = !email.isEmpty() && email.contains(QLatin1Char('@')) && email.contains(QLatin1Char('.'));
    return phoneOk || emailOk;
}

bool OrderSuccessController::showEBill() const
{
    if (!m_peers.selectedCustomer) {
        qWarning().noquote() << "Error checking e-Bill availability: customers not registered";
        return false;
    }
    return eBillAllowed(m_peers.selectedCustomer());
}

// An empty optional leaves that flag as it is, so a caller can report on the KOT without touching
// the bill. The signal goes out only when a flag really changed.
void OrderSuccessController::setPrinted(std::optional<bool> kot, std::optional<bool> bill)
{
    const bool before[2] = { m_kotPrinted, m_billPrinted };
    if (kot)
        m_kotPrinted = *kot;
    if (bill)
        m_billPrinted = *bill;
    if (before[0] != m_kotPrinted || before[1] != m_billPrinted)
        emit printStateChanged();
}

void OrderSuccessController::start()
{
    // The KOT state and the unfired ids are read here, ahead of the queued clearCart() below,
    // because they describe the cart that call empties.
    setPrinted(m_peers.cartHasKotTracking && m_peers.cartHasKotTracking(), std::nullopt);
    m_unfiredItemIds = m_peers.unfiredItemIds ? m_peers.unfiredItemIds() : QSet<QString>();
    QPointer<OrderSuccessController> self(this);
    // After the first frame: the cart is cleared once more, whatever the opener did.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_peers.clearCart)
                self->m_peers.clearCart();
        },
        Qt::QueuedConnection);
    loadPrintStatus();
}

// There is no wait inside, so this runs to its end within start(). When the history can be read,
// its answer replaces both flags, including the KOT flag start() took from the cart; without a
// serial or a history the flags stay.
QCoro::Task<> OrderSuccessController::loadPrintStatus()
{
    const QString serial = m_peers.orderSerialNo ? m_peers.orderSerialNo() : QString();
    if (serial.isEmpty() || !m_peers.printHistory)
        co_return;
    const auto records = m_peers.printHistory(serial);
    if (!records) {
        qWarning().noquote() << "Error loading print status: no print history";
        co_return;
    }
    bool kot = false;
    bool bill = false;
    // One success per type is enough: a failed "kot" record followed by a successful one counts as
    // printed.
    for (const auto& [type, status] : *records) {
        kot = kot || (type == QLatin1String("kot") && status == QLatin1String("success"));
        bill = bill || (type == QLatin1String("receipt") && status == QLatin1String("success"));
    }
    setPrinted(kot, bill);
}

void OrderSuccessController::showFetching()
{
    AppSnackbar::instance().showTitled(
        QStringLiteral("info"), QStringLiteral("Printing"), QStringLiteral("Fetching order details..."), 1000);
}

// Returns nothing in two cases: the fetch failed and the error was already shown, or the screen is
// gone. Callers therefore test self before anything else and show no second message.
QCoro::Task<std::optional<QVariantMap>> OrderSuccessController::orderDataOrFail(QString prefix)
{
    QPointer<OrderSuccessController> self(this);
    showFetching();
    std::optional<QVariantMap> order = co_await m_flow.getOrderData(QStringLiteral("Error fetching order data: "));
    if (!self)
        co_return std::nullopt;
    if (!order) {
        m_flow.showError(QStringLiteral("Error"),
            prefix + CartPrintFlow::exceptionText(QStringLiteral("Failed to fetch order details")));
        co_return std::nullopt;
    }
    co_return order;
}

// The kind sent with the question comes back through confirmReprint(), so the strings "kot" and
// "bill" must stay the same in both places.
void OrderSuccessController::pressKot()
{
    if (m_kotPrinted)
        emit reprintQuestion(QStringLiteral("kot"), QStringLiteral("Reprint KOT"),
            QStringLiteral("KOT was already printed. Print again for all items?"));
    else
        printKOT();
}

void OrderSuccessController::pressBill()
{
    if (m_billPrinted)
        emit reprintQuestion(QStringLiteral("bill"), QStringLiteral("Reprint Bill"),
            QStringLiteral("Bill was already printed. Print again?"));
    else
        printReceipt();
}

void OrderSuccessController::pressBoth()
{
    printBoth();
}

// Goes straight to printing, past the printed check that raised the question. An unknown kind does
// nothing.
void OrderSuccessController::confirmReprint(const QString& kind)
{
    if (kind == QLatin1String("kot"))
        printKOT();
    else if (kind == QLatin1String("bill"))
        printReceipt();
}

QCoro::Task<> OrderSuccessController::printReceipt()
{
    QPointer<OrderSuccessController> self(this);
    const QString prefix = QStringLiteral("Failed to print bill: ");
    std::optional<QVariantMap> order = co_await orderDataOrFail(prefix);
    if (!self || !order)
        co_return;
    if (!m_flow.services().printBill) {
        m_flow.showError(QStringLiteral("Error"), prefix + CartPrintFlow::exceptionText(QStringLiteral("No printer configured")));
        co_return;
    }
    QCoro::Task<BillPrintOutcome> task = m_flow.services().printBill(*order);
    const BillPrintOutcome outcome = co_await std::move(task);
    if (!self)
        co_return;
    // Only a real print sets the flag. A missing bill printer gets a warning, not an error, and
    // the next press tries again without the reprint question.
    if (outcome.kind == BillPrintOutcome::Kind::printed)
        setPrinted(std::nullopt, true);
    else if (outcome.kind == BillPrintOutcome::Kind::noBillPrinter)
        AppSnackbar::instance().warning(QStringLiteral("No bill printer is configured"));
    else
        m_flow.showError(QStringLiteral("Error"), prefix + outcome.error);
}

QCoro::Task<> OrderSuccessController::printKOT()
{
    QPointer<OrderSuccessController> self(this);
    const QString prefix = QStringLiteral("Failed to print KOT: ");
    std::optional<QVariantMap> order = co_await orderDataOrFail(prefix);
    if (!self || !order)
        co_return;
    const KotMapContext context = m_flow.services().context ? m_flow.services().context() : KotMapContext();
    QVariantMap map = KotPrintMap::fromOrderData(*order, context, true);
    // Read before the KOT run, as a success there changes the flag. A reprint asks for all items
    // and leaves their statuses alone.
    const bool full = m_kotPrinted;
    // On a first print, items noted as unfired in start() get kitchen_status 0, whatever the order
    // data says. With "42" in the set, an item with id 42.0 is marked, and the others keep their
    // status.
    if (!full && !m_unfiredItemIds.isEmpty()) {
        const QSet<QString> unfired = m_unfiredItemIds;
        forEachItem(map, [&unfired](QVariantMap& item) {
            const QString id = kotItemId(item);
            if (!id.isEmpty() && unfired.contains(id))
                item.insert(QStringLiteral("kitchen_status"), 0);
        });
    }
    const CartPrintFlow::KotRun run = co_await m_flow.runKots(
        map, full, kotLimitMs, QStringLiteral("Print operation timed out after 30 seconds"));
    if (!self)
        co_return;
    if (run.error) {
        m_flow.showError(QStringLiteral("Error"), prefix + *run.error);
        co_return;
    }
    // One kitchen's success is enough to set the flag, even if others failed. With two kitchens
    // and one failure, the error still names the failed one, and the next press asks about a
    // reprint of all items.
    if (std::any_of(run.results.begin(), run.results.end(), [](const PrintJobResult& r) { return r.success; }))
        setPrinted(true, std::nullopt);
    const QString failed = CartPrintFlow::failedKitchens(run.results);
    // An empty result list is no success either: nothing was sent to a kitchen, and the user is
    // told so.
    if (!failed.isEmpty())
        m_flow.showError(QStringLiteral("Error"), prefix + CartPrintFlow::exceptionText(failed));
    else if (run.results.isEmpty())
        m_flow.showError(QStringLiteral("Error"), prefix + CartPrintFlow::exceptionText(QStringLiteral("No items to print")));
}

// Runs the KOTs first and the bill after them. An error of the whole KOT run ends the method
// before the bill, while single failed kitchens do not hold the bill back.
QCoro::Task<> OrderSuccessController::printBoth()
{
    QPointer<OrderSuccessController> self(this);
    const QString prefix = QStringLiteral("Failed to print: ");
    std::optional<QVariantMap> order = co_await orderDataOrFail(prefix);
    if (!self || !order)
        co_return;
    const KotMapContext context = m_flow.services().context ? m_flow.services().context() : KotMapContext();
    QVariantMap map = KotPrintMap::fromOrderData(*order, context, true);
    const QList<qint64> ids = m_peers.orderIds ? m_peers.orderIds() : QList<qint64>();
    // The statuses are looked up for the first order id only, and an id of 0 is treated as no
    // order.
    if (m_peers.kotItemStatuses && !ids.isEmpty() && ids.first() != 0) {
        const auto statuses = m_peers.kotItemStatuses(QString::number(ids.first()));
        if (!statuses) {
            qWarning().noquote() << "Error loading kitchen statuses for order" << ids.first();
        } else {
            forEachItem(map, [&statuses](QVariantMap& item) {
                bool isInt = false;
                const qint64 id = kotItemId(item).toLongLong(&isInt);
                // The statuses are reduced to 0 or 1, and an item the lookup does not know gets 0.
                // An item whose id is not an integer keeps the status from the order data.
                if (isInt)
                    item.insert(QStringLiteral("kitchen_status"), statuses->value(id, 0) != 0 ? 1 : 0);
            });
        }
    }
    const CartPrintFlow::KotRun run = co_await m_flow.runKots(map, false);
    if (!self)
        co_return;
    if (run.error) {
        m_flow.showError(QStringLiteral("Error"), prefix + *run.error);
        co_return;
    }
    const bool anyKot = std::any_of(
        run.results.begin(), run.results.end(), [](const PrintJobResult& r) { return r.success; });
    const QString failedKots = CartPrintFlow::failedKitchens(run.results);
    // This failure stands when no bill service is set, so the missing printer is reported together
    // with failed kitchens.
    BillPrintOutcome bill = BillPrintOutcome::failed(CartPrintFlow::exceptionText(QStringLiteral("No printer configured")));
    if (m_flow.services().printBill) {
        // The bill gets the order data as fetched, not the map whose kitchen statuses were changed
        // above.
        QCoro::Task<BillPrintOutcome> task = m_flow.services().printBill(*order);
        bill = co_await std::move(task);
    }
    if (!self)
        co_return;
    // A failure passes an empty optional instead of false, so it does not erase an earlier
    // successful print.
    setPrinted(anyKot ? std::optional<bool>(true) : std::nullopt,
        bill.kind == BillPrintOutcome::Kind::printed ? std::optional<bool>(true) : std::nullopt);
    // Each failure is shown: the kitchens that did not print, then the bill.
    QStringList failures;
    if (!failedKots.isEmpty())
        failures << CartPrintFlow::exceptionText(failedKots);
    if (bill.kind == BillPrintOutcome::Kind::failed)
        failures << bill.error;
    // If a kitchen failed and the bill printer is missing too, only the kitchen error appears; the
    // warning is kept for a run without failures.
    if (!failures.isEmpty())
        m_flow.showError(QStringLiteral("Error"), prefix + failures.join(QStringLiteral("; ")));
    else if (bill.kind == BillPrintOutcome::Kind::noBillPrinter)
        AppSnackbar::instance().warning(QStringLiteral("No bill printer is configured"));
}

void OrderSuccessController::generateEBill()
{
    sendEBill();
}

// Needs no check of self after the wait, because from there on it uses only local values and the
// shared snackbar.
QCoro::Task<> OrderSuccessController::sendEBill()
{
    const QList<qint64> ids = m_peers.orderIds ? m_peers.orderIds() : QList<qint64>();
    if (ids.isEmpty()) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("No order ID found"), 3000);
        co_return;
    }
    AppSnackbar::instance().showTitled(
        QStringLiteral("info"), QStringLiteral("Generating"), QStringLiteral("Generating e-Bill..."), 2000);
    if (!m_peers.sendBill) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Failed to send bill"), 3000);
        co_return;
    }
    QCoro::Task<QVariantMap> task = m_peers.sendBill(ids.first());
    const QVariantMap answer = co_await std::move(task);
    const QString message = answer.value(QStringLiteral("message")).toString();
    // An answer without "success" reads as false and so counts as a failure. The service's own
    // message is preferred, with a fixed text when it is empty.
    if (answer.value(QStringLiteral("success")).toBool())
        AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Success"),
            message.isEmpty() ? QStringLiteral("Bill sent successfully") : message, 3000);
    else
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
            message.isEmpty() ? QStringLiteral("Failed to send bill") : message, 3000);
}

void OrderSuccessController::close()
{
    closeScreen();
}

QCoro::Task<> OrderSuccessController::closeScreen()
{
    // The peers outlive the screen; copy what is still needed before the
    // screen may go during the wait.
    const auto goToMenu = m_peers.goToMenu;
    const auto refreshOrders = m_peers.refreshOrders;
    // The payment state is cleared to the end before the menu opens. After this wait only the
    // local copies may be used, not m_peers.
    if (m_peers.clearPaymentState) {
        QCoro::Task<> clearing = m_peers.clearPaymentState();
        co_await std::move(clearing);
    }
    if (goToMenu)
        goToMenu();
    if (refreshOrders)
        refreshOrders();
    else
        qWarning().noquote() << "OrdersController not initialized: not registered";
}
