/*
 * Loads a held draft order into the cart and then opens the menu. Both entries, from a list row
 * and from the order page, reduce their order to a DraftOrderInput and run load(), which selects
 * the service, points the table binding at the draft, fetches the lines and checks that the cart
 * holds them. Until that check passes the binding names a draft the cart may not have, so a
 * failure puts the earlier binding and service back before the error notice. The loader and the
 * cart may be deleted during the waits, so whichever is used afterwards is checked again.
 */
#include "DraftOrderLoader.h"

#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPeers.h"
#include "Clock.h"
#include "OrderNumbers.h"
#include "OrderStates.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "ServiceSelectionController.h"
#include "StoredCartKeys.h"

#include <QColor>
#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace {
const QColor kDraftAmber(0xFF, 0xA0, 0x00);
const QColor kDraftRed(0xD3, 0x2F, 0x2F);

void draftErrorNotice(const QString& message, qint64 ms)
{
    AppSnackbar::instance().showNotice(QStringLiteral("Error"), message, kDraftRed, ms, true,
        AppSnackbar::glyphFor(QStringLiteral("error")));
}

// The binding's fields as they were, to put back after a failed load.
TableInfoUpdate draftBindingSnapshot(const CartTableBinding& binding)
{
    TableInfoUpdate update;
    update.tableValue = binding.tableValue();
    update.floorValue = binding.floorValue();
    update.tableNumber = binding.tableNumber();
    update.floorName = binding.floorName();
    update.isOccupied = binding.isOccupied();
    update.orderId = binding.orderId();
    update.orderNumber = binding.orderNumber();
    update.paymentStatus = binding.paymentStatus();
    update.orderStatus = binding.orderStatus();
    update.statusCode = binding.statusCode();
    return update;
}

// The loader's own failure, described as the cashier reads it.
struct DraftLoadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace

DraftOrderInput DraftOrderInput::fromRow(const Order& row)
{
    DraftOrderInput in;
    in.id = row.id;
    in.serialNo = row.orderSerialNo.value_or(QString());
    in.orderType = row.orderType;
    // An absent payment status or status is taken as 0.
    in.paymentStatus = int(row.paymentStatus.value_or(0));
    in.status = int(row.status.value_or(0));
    in.statusName = row.statusName.value_or(QString());
    // The table is read for dine-in orders only; other types keep the empty texts and "false". A
    // table with id 7 and name "T7" gives tableNumber "7" and tableValue "T7".
    if (row.orderType == OrderTypeCode::DineIn) {
        const auto& table = row.diningTable;
        in.tableNumber = table && table->id ? QString::number(*table->id) : QString();
        in.tableValue = table ? table->name.value_or(QString()) : QString();
        in.isOccupied = table ? QStringLiteral("true") : QStringLiteral("false");
    }
    in.shownNumber = OrderNumbers::orderNumberLabel(row);
    return in;
}

DraftOrderInput DraftOrderInput::fromDetails(const OrderDetails& order)
{
    DraftOrderInput in;
    in.id = order.id;
    in.serialNo = order.orderSerialNo.value_or(QString());
    in.orderType = order.orderType;
    in.paymentStatus = int(order.paymentStatus.value_or(0));
    in.status = int(order.status.value_or(0));
    in.statusName = order.statusName.value_or(QString());
    if (order.orderType == OrderTypeCode::DineIn) {
        // Only the table's name is taken from the order page's order, so tableNumber stays empty
        // on this path.
        in.tableValue = order.tableName.value_or(QString());
        in.isOccupied = order.tableName ? QStringLiteral("true") : QStringLiteral("false");
    }
    in.shownNumber = OrderNumbers::displayNumberFor(order.orderSerialNo, order.displayOrderNumber, order.localOrderNumber);
    return in;
}

DraftOrderLoader::DraftOrderLoader(ReplaceAll replaceAll, QObject* parent)
    : QObject(parent)
    , m_replaceAll(std::move(replaceAll))
{
}

QString DraftOrderLoader::serviceFor(std::optional<qint64> orderType)
{
    // -1 stands for a missing type, so that it ends in the default branch and is logged as "null".
    switch (orderType.value_or(-1)) {
    case wire(OrderTypeCode::DineIn): return QStringLiteral("DINEIN");
    case wire(OrderTypeCode::Takeaway): return QStringLiteral("TAKEAWAY");
    case wire(OrderTypeCode::Delivery): return QStringLiteral("DELIVERY");
    case wire(OrderTypeCode::Pos): return QStringLiteral("TAKEAWAY");
    default: break;
    }
    qWarning().noquote() << QStringLiteral("UNKNOWN order type: ")
            + (orderType ? QString::number(*orderType) : QStringLiteral("null")) + QStringLiteral(" - using fallback");
    return QStringLiteral("TAKEAWAY");
}

QString DraftOrderLoader::loadedMessage(const QString& number, qsizetype lines)
{
    // Number "12" with 1 line begins "Order #12 loaded with 1 item"; 2 lines give "2 items".
    return QStringLiteral("Order #") + number + QStringLiteral(" loaded with ") + QString::number(lines)
        + QStringLiteral(" item") + (lines == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(". Add more items or press Hold to update.");
}

void DraftOrderLoader::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QCoro::Task<bool> DraftOrderLoader::loadFromList(Order row)
{
    // The modal progress keeps a second load from starting.
    if (m_loading)
        co_return false;
    auto run = load(DraftOrderInput::fromRow(row), Entry::List);
    co_return co_await std::move(run);
}

QCoro::Task<bool> DraftOrderLoader::continueFromPage(std::optional<OrderDetails> order)
{
    if (!order) {
        draftErrorNotice(QStringLiteral("No order details available"), kNoOrderNoticeMs);
        co_return false;
    }
    auto run = load(DraftOrderInput::fromDetails(*order), Entry::Page);
    co_return co_await std::move(run);
}

QCoro::Task<bool> DraftOrderLoader::load(DraftOrderInput in, Entry entry)
{
    QPointer<DraftOrderLoader> self(this);
    ServiceRegistry& registry = ServiceRegistry::instance();
    // Weak pointers, because both controllers can be deleted while the load waits.
    QPointer<CartController> cart = registry.find<CartController>();
    QPointer<ServiceSelectionController> selection = registry.find<ServiceSelectionController>();
    auto* binding = registry.find<CartTableBinding>();
    const bool fromList = entry == Entry::List;
    const QString emptyCart = fromList
        ? QStringLiteral("Order loaded but no items found in cart. The order may be empty or corrupted.")
        : QStringLiteral("Draft order loaded but no items found. The order may be empty.");

    if (fromList) {
        setLoading(true);
    } else {
        // The page entry removes the saved cart keys and resets the cart before it loads; it does
        // not turn the loading flag on.
        for (const QString& key : StoredCartKeys::saved())
            Preferences::instance().remove(key);
        if (cart)
            cart->resetCartForNewTable();
        qInfo().noquote() << QStringLiteral("Cleared saved cart storage and reset cart state before loading draft order #")
                + in.serialNo;
    }

    // Read after the page entry's reset and before the service and the binding change, so a
    // failure returns to what stood right before those changes.
    const QString earlierService = selection ? selection->orderType() : QString();
    const std::optional<TableInfoUpdate> earlierBinding
        = binding ? std::optional<TableInfoUpdate>(draftBindingSnapshot(*binding)) : std::nullopt;
    const QString draftId = in.id ? QString::number(*in.id) : QString();
    bool bound = false;
    // Filled by the handlers and dealt with after them, since C++ allows no co_await inside a
    // catch block and putting the binding back needs one.
    QString failure;
    try {
        // This text carries its own "Exception: " because the general handler below adds none,
        // unlike the one for DraftLoadFailure.
        if (!cart)
            throw std::runtime_error("Exception: The cart is not available");
        const QString service = serviceFor(in.orderType);
        if (selection)
            selection->selectService(service, false, true);
        if (binding) {
            TableInfoUpdate update;
            update.orderId = draftId;
            update.orderNumber = in.serialNo;
            if (in.orderType)
                update.ordertype = int(*in.orderType);
            update.tableNumber = in.tableNumber;
            update.tableValue = in.tableValue;
            update.isOccupied = in.isOccupied;
            update.paymentStatus = in.paymentStatus;
            update.orderStatus = in.statusName;
            update.statusCode = in.status;
            // Set before the wait, so an update that throws halfway is put back as well.
            bound = true;
            co_await binding->updateTableInfo(std::move(update));
            if (!self || !cart)
                co_return false;
            qDebug().noquote() << QStringLiteral("Draft bound to the table binding, order id \"%1\"").arg(binding->orderId());
        }
        // An order without an id cannot be fetched and fails with the same message as an empty
        // one.
        if (!in.id)
            throw DraftLoadFailure(emptyCart.toStdString());
        co_await cart->fetchOrderDetails(*in.id);
        if (!self || !cart)
            co_return false;
        // The cart keeps its earlier lines when the load fails, so the lines
        // alone do not tell; its error text and a newer load do.
        const QString cartError = cart->errorMessage();
        const QString loaded = cart->lastLoadedOrderId();
        if (!cartError.isEmpty())
            qWarning().noquote() << QStringLiteral("Draft load: ") + cartError;
        // The load counts only with no error text, with lines in the cart and with no other order
        // loaded last: for draft 41 a last loaded id of "42" means a newer load has taken the cart
        // over. An empty last id is let through.
        if (!cartError.isEmpty() || (!loaded.isEmpty() && loaded != draftId) || cart->items().isEmpty())
            throw DraftLoadFailure(emptyCart.toStdString());
        cart->markOrderLoaded(draftId);

        // Counted before the wait below, after which the cart is not looked at again.
        const qsizetype lines = cart->items().size();
        if (fromList) {
            // The progress goes away first, and 150 ms pass before the navigation stack is
            // replaced.
            setLoading(false);
            co_await Clock::instance().sleep(kNavigateDelayMs);
            if (!self)
                co_return false;
        }
        // Without a navigation callback the load still succeeds and its notice is shown.
        if (m_replaceAll)
            m_replaceAll(QStringLiteral("/menu"));
        AppSnackbar::instance().showNotice(QStringLiteral("Draft Order Loaded"), loadedMessage(in.shownNumber, lines),
            kDraftAmber, kLoadedNoticeMs, true, AppSnackbar::glyphFor(QStringLiteral("success")));
        co_return true;
    } catch (const DraftLoadFailure& e) {
        failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    if (fromList)
        setLoading(false);
    qWarning().noquote() << (fromList ? QStringLiteral("Error loading draft order to cart: ")
                                      : QStringLiteral("Error continuing draft order: "))
            + failure;
    // Nothing of the draft may stay bound to a cart that does not hold it.
    if (bound && earlierBinding) {
        // Looked up again, because the plain binding pointer from the start may no longer be valid
        // after the waits.
        if (auto* current = ServiceRegistry::instance().find<CartTableBinding>())
            co_await current->updateTableInfo(*earlierBinding);
        if (!self)
            co_return false;
    }
    // An empty earlier service means there was none to return to.
    if (selection && !earlierService.isEmpty())
        selection->setOrderType(earlierService);
    draftErrorNotice((fromList ? QStringLiteral("Failed to load draft order: ")
                               : QStringLiteral("Failed to continue draft order: "))
            + failure,
        kErrorNoticeMs);
    co_return false;
}
