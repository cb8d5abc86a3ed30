/*
 * Leads the user from an order line through a reason and a product to the request for a free
 * replacement and its kitchen ticket. openComp() copies the order and the line, next() swaps the
 * reason dialog for the picker and loads the products, and confirm() hands everything to
 * submitCompItem(). These calls and chooseReason() test the flags first and do nothing out of
 * turn. The request and the ticket run as coroutines on their own copies, so they can finish after
 * the dialog, or this object, is gone.
 */
#include "OrderCompFlow.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CatalogueStore.h"
#include "Clock.h"
#include "OrderCompTicket.h"
#include "OrdersController.h"
#include "PrinterProvider.h"

#include <QDebug>

OrderCompFlow::OrderCompFlow(OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_peers(std::move(peers))
{
    if (m_orders)
        connect(m_orders, &OrdersController::selectedOrderChanged, this, &OrderCompFlow::rebuildLines);
    // An order may already be selected, and then no change signal would come to fill the list.
    rebuildLines();
}

QStringList OrderCompFlow::reasons() const
{
    return { QStringLiteral("Too Spicy"), QStringLiteral("Too Salty"), QStringLiteral("Wrong Item"),
        QStringLiteral("Undercooked"), QStringLiteral("Poor Quality"), QStringLiteral("Customer Complaint") };
}

void OrderCompFlow::rebuildLines()
{
    m_compLines.clear();
    if (m_orders && m_orders->selectedOrder()) {
        const OrderDetails& order = *m_orders->selectedOrder();
        // One flag per order line, in the same order, so a position in compLines is also the index
        // openComp() expects.
        for (const orderdetails::OrderItem& line : order.orderItems)
            m_compLines << OrderCompTicket::offersComp(order, line);
    }
    emit linesChanged();
}

QString OrderCompFlow::lineName() const
{
    return m_line ? m_line->itemName.value_or(QString()) : QString();
}

QString OrderCompFlow::caption() const
{
    return QStringLiteral("Replacing: ") + lineName() + QStringLiteral("  \u2022  Reason: ") + m_reason;
}

QVariantList OrderCompFlow::products() const
{
    QVariantList rows;
    // Rows are built anew at each read and "selected" is found by comparing ids, so a change of
    // selection must emit pickerChanged to be seen.
    for (const Product& p : m_shown)
        rows << QVariantMap { { QStringLiteral("id"), p.id }, { QStringLiteral("name"), p.name },
            { QStringLiteral("price"), AppConfig::moneyText(p.basePrice) },
            { QStringLiteral("selected"), m_selected && m_selected->id == p.id } };
    return rows;
}

QString OrderCompFlow::emptyText() const
{
    if (!m_shown.isEmpty())
        return QString();
    // "No items found" needs a filled product list of which the search matches nothing.
    return m_all.isEmpty() ? QStringLiteral("Loading...") : QStringLiteral("No items found");
}

void OrderCompFlow::openComp(int lineIndex)
{
    // An open dialog blocks a new start, so the order and line it works on are not swapped
    // underneath it.
    if (!m_orders || !m_orders->selectedOrder() || m_reasonOpen || m_pickerOpen)
        return;
    const OrderDetails& order = *m_orders->selectedOrder();
    // The gate is asked again here and not read from compLines, and the index is checked because
    // it comes from outside.
    if (lineIndex < 0 || lineIndex >= order.orderItems.size()
        || !OrderCompTicket::offersComp(order, order.orderItems.at(lineIndex)))
        return;
    // Copies, because a reload may replace the selected order while a dialog is open.
    m_order = order;
    m_line = order.orderItems.at(lineIndex);
    m_reason.clear();
    m_reasonOpen = true;
    emit dialogChanged();
}

void OrderCompFlow::chooseReason(const QString& reason)
{
    // Only texts from the fixed list are taken. Anything else leaves the earlier choice in place.
    if (!m_reasonOpen || !reasons().contains(reason))
        return;
    m_reason = reason;
    emit dialogChanged();
}

void OrderCompFlow::cancelReason()
{
    m_reasonOpen = false;
    emit dialogChanged();
}

void OrderCompFlow::next()
{
    if (!m_reasonOpen || m_reason.isEmpty())
        return;
    // Both flags change, and the last picker's leftovers are cleared, before the one signal, so
    // the page does not see a state in between.
    m_reasonOpen = false;
    m_pickerOpen = true;
    m_search.clear();
    m_all.clear();
    m_shown.clear();
    m_selected.reset();
    emit dialogChanged();
    loadProducts();
}

// Once per opening of the picker, also when it comes back empty.
void OrderCompFlow::loadProducts()
{
    ++m_productReads;
    CatalogueStore* store = m_peers->catalogue ? m_peers->catalogue() : nullptr;
    if (store) {
        // Placeholders for open items are left out, as they are no real replacement.
        const BoxResult<QList<StoredProduct>> stored = store->getProducts();
        if (stored.ok()) {
            for (const StoredProduct& p : *stored)
                if (!p.isOpenItemPlaceholder)
                    m_all.append({ p.id, p.name, p.basePrice });
        } else {
            // A failed read is only logged, and the picker stays open with an empty list.
            qWarning().noquote() << QStringLiteral("[OrderDetails] Replacement items not read: ") + stored.error;
        }
    }
    // next() has just cleared the search, so this shows the whole list. It also emits the
    // pickerChanged that tells the page about it.
    filterProducts(m_search);
}

void OrderCompFlow::filterProducts(const QString& search)
{
    m_search = search;
    // Case and outer blanks do not count: " TEA " finds "Iced Tea". A blank search shows
    // everything.
    const QString needle = search.trimmed().toLower();
    m_shown.clear();
    for (const Product& p : std::as_const(m_all))
        if (needle.isEmpty() || p.name.toLower().contains(needle))
            m_shown.append(p);
    emit pickerChanged();
}

void OrderCompFlow::selectProduct(qint64 id)
{
    // Only a product now shown can be picked; an unknown or filtered-out id changes nothing.
    for (const Product& p : std::as_const(m_shown)) {
        if (p.id == id) {
            m_selected = p;
            emit pickerChanged();
            return;
        }
    }
}

void OrderCompFlow::cancelPicker()
{
    m_pickerOpen = false;
    emit dialogChanged();
}

void OrderCompFlow::confirm()
{
    if (!m_pickerOpen || !m_selected || !m_order || !m_line)
        return;
    // Closed before the request starts, so a second press of "Confirm" stops at the test above.
    m_pickerOpen = false;
    emit dialogChanged();
    submitCompItem(*m_order, *m_line, *m_selected, m_reason);
}

// The parameters are taken by value because they must live across the waits, while the members
// they come from may be overwritten by the next openComp().
QCoro::Task<> OrderCompFlow::submitCompItem(
    OrderDetails order, orderdetails::OrderItem line, Product product, QString reason)
{
    QPointer<OrderCompFlow> self(this);
    // Shared ownership keeps the peers alive through the waits even if this object is deleted.
    const std::shared_ptr<const OrderActionPeers> peers = m_peers;
    QPointer<OrdersController> orders(m_orders);
    AppSnackbar::instance().showNotice(QStringLiteral("Adding Replacement"),
        QStringLiteral("Adding ") + product.name + QStringLiteral(" as a comp replacement..."), QColor(QStringLiteral("#455A64")),
        2000, false, AppSnackbar::glyphFor(QStringLiteral("info")));
    ApiService* api = peers->api ? peers->api() : nullptr;
    // A missing client or order id is turned into a failure like one from the request, so all
    // three end in the same notice. Past that check the order id is certain, which the reload
    // relies on.
    ApiOutcome<OrderDetailsResponse> added;
    if (!api)
        added = ApiOutcome<OrderDetailsResponse>::failure(QStringLiteral("No back-office client"));
    else if (!order.id)
        added = ApiOutcome<OrderDetailsResponse>::failure(QStringLiteral("The order has no id"));
    else {
        auto adding = api->addCompItem(reason, product.id, *order.id);
        added = co_await std::move(adding);
    }
    if (!added) {
        AppSnackbar::instance().showNotice(QStringLiteral("Error"),
            QStringLiteral("Failed to add comp item: ") + added.message, QColor(QStringLiteral("#E53935")), 3000, false,
            AppSnackbar::glyphFor(QStringLiteral("error")));
        if (self)
            emit self->submitted();
        co_return;
    }
    if (orders) {
        auto reloading = orders->fetchOrderDetails(*order.id);
        co_await std::move(reloading);
    }
    // An answer without data prints no ticket but still counts as added.
    if (added->data)
        printCompKot(self, peers, *added->data, line, product.name, reason); // runs on its own
    AppSnackbar::instance().showNotice(QStringLiteral("Comp Added"),
        product.name + QStringLiteral(" added as [COMP] \u2014 Reason: ") + reason, QColor(QStringLiteral("#43A047")),
        3000, false, AppSnackbar::glyphFor(QStringLiteral("success")));
    if (self)
        emit self->submitted();
}

QCoro::Task<> OrderCompFlow::printCompKot(QPointer<OrderCompFlow> self,
    std::shared_ptr<const OrderActionPeers> peers, OrderDetails answered,
    orderdetails::OrderItem line, QString productName, QString reason)
{
    // Without a connected printer nothing is tried, and ticketEnded is not emitted.
    PrinterProvider* printers = peers->printers ? peers->printers() : nullptr;
    if (!printers || printers->connectedPrinters().isEmpty())
        co_return;
    // The replacement is already on the order by now, so a print error is logged and goes no
    // further.
    try {
        auto printing = printers->printOrderReceipt(
            OrderCompTicket::printMap(answered, line, productName, reason, Clock::instance().now()), true);
        co_await std::move(printing);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Comp KOT print failed (non-critical): ") + QString::fromUtf8(e.what());
    }
    if (self)
        emit self->ticketEnded();
}
