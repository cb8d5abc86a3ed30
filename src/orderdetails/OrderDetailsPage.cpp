/*
 * Keeps ready-made rows for the selected order and refreshes them when the controller reports a
 * change. A change of order rebuilds the rows, then the print history that depends on them, then
 * the body state; a change of the loading flag touches only the body state. The formatting is left
 * to the row helpers, so the work here is choosing which parts apply and clearing those that do
 * not. Buttons go out as a signal, apart from "Continue Order", which is handed to the draft
 * loader.
 */
#include "OrderDetailsPage.h"

#include "Clock.h"
#include "OrderInfoRows.h"
#include "OrderItemRows.h"
#include "OrderNumbers.h"
#include "OrderOfferRows.h"
#include "OrderPageHeader.h"
#include "OrderPricingRows.h"
#include "OrderPrintHistory.h"
#include "OrdersController.h"
#include "TC.h"

// The draft loader must take replaceAll from m_peers, since the parameter has already been moved
// from. This works because m_peers is declared before m_draftLoader and so is initialised first.
OrderDetailsPage::OrderDetailsPage(OrdersController* orders, Peers peers, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_peers(std::move(peers))
    , m_preOrderActions(new OrderPagePreOrders(orders, this))
    , m_draftLoader(new DraftOrderLoader(m_peers.replaceAll, this))
{
    if (m_orders) {
        connect(m_orders, &OrdersController::selectedOrderChanged, this, [this] {
            // Rows come before the body, so that they already belong to the new order when the
            // body switches to showing it.
            rebuildOrder();
            rebuildBody();
        });
        connect(m_orders, &OrdersController::loadingChanged, this, &OrderDetailsPage::rebuildBody);
    }
    connect(&TC::instance(), &TC::changed, this, [this] {
        if (m_orders && m_orders->selectedOrder()) {
            // Of the stored rows only the badge is built with the dark flag, so a theme change
            // renews it alone and leaves the others as they are.
            m_statusBadge = OrderInfoRows::statusBadge(OrderInfoRows::statusLabel(*m_orders->selectedOrder()), TC::isDark());
            emit orderChanged();
        }
    });
    rebuildOrder();
    rebuildBody();
}

QVariantMap OrderDetailsPage::printCounts() const
{
    return OrderPrintHistory::printCounts(m_printRecords);
}

// Fills every stored part or clears every one, so nothing of an earlier order remains. The header
// buttons must be set before readPrintHistory, which looks for "Print Log" among them.
void OrderDetailsPage::rebuildOrder()
{
    const OrderDetails* order = m_orders && m_orders->selectedOrder() ? &*m_orders->selectedOrder() : nullptr;
    m_headerButtons = OrderPageHeader::headerButtons(order);
    if (order) {
        m_infoRows = OrderInfoRows::infoRows(*order);
        m_statusBadge = OrderInfoRows::statusBadge(OrderInfoRows::statusLabel(*order), TC::isDark());
        m_userRows = OrderInfoRows::userRows(*order);
        m_riderCard = order->riderInfo ? OrderInfoRows::riderCard(*order->riderInfo) : QVariantMap {};
        m_cancellationReason = order->cancellationReason.value_or(QString());
        m_itemRows = OrderItemRows::itemRows(*order);
        m_hasOffers = OrderOfferRows::hasOffers(*order);
        m_offersCard = m_hasOffers ? OrderOfferRows::offersCard(*order) : QVariantMap {};
        // Savings need a summary that says outright it has offers; a missing summary or a missing
        // flag counts as no. This is a separate test from m_hasOffers, so one may show without the
        // other.
        m_offerSavings = order->offerSummary && order->offerSummary->hasOffers.value_or(false)
            ? OrderOfferRows::offerSavings(*order)
            : QVariantMap {};
        m_loyaltyRows = OrderPageHeader::showsLoyalty(*order) ? OrderPricingRows::loyaltyRows(*order) : QVariantList {};
        m_pricingRows = OrderPricingRows::pricingRows(*order, m_peers.currencySymbol ? m_peers.currencySymbol() : QString());
        m_totalRows = OrderPricingRows::totalRows(*order);
        m_preOrderPanel = OrderPricingRows::showsPreOrderPanel(*order) ? OrderPricingRows::preOrderPanel(*order)
                                                                       : QVariantMap {};
    } else {
        m_infoRows.clear();
        m_statusBadge.clear();
        m_userRows.clear();
        m_riderCard.clear();
        m_cancellationReason.clear();
        m_itemRows.clear();
        m_hasOffers = false;
        m_offersCard.clear();
        m_offerSavings.clear();
        m_loyaltyRows.clear();
        m_pricingRows.clear();
        m_totalRows.clear();
        m_preOrderPanel.clear();
    }
    emit orderChanged();
    readPrintHistory();
}

// The order is logged before the comparison, so a reload that leaves the state at "order" is
// logged again though no signal follows.
void OrderDetailsPage::rebuildBody()
{
    const bool hasOrder = m_orders && m_orders->selectedOrder();
    const QString state = OrderPageHeader::bodyState(m_orders && m_orders->isLoading(), hasOrder);
    if (state == QLatin1String("order"))
        OrderPageHeader::logOrderDisplay(*m_orders->selectedOrder());
    if (state == m_bodyState)
        return;
    m_bodyState = state;
    emit bodyStateChanged();
}

// Read again at every header build, so a reprint shows after a reload.
void OrderDetailsPage::readPrintHistory()
{
    const OrderDetails* order = m_orders && m_orders->selectedOrder() ? &*m_orders->selectedOrder() : nullptr;
    PrintTrackingService* tracking = m_peers.tracking ? m_peers.tracking() : nullptr;
    // The log needs the header button, a serial number that is not empty and a tracking service.
    // If one is lacking, the cleared records below leave a count of 0.
    m_printLogShown = order && m_headerButtons.contains(QStringLiteral("Print Log")) && order->orderSerialNo
        && !order->orderSerialNo->isEmpty() && tracking;
    m_printRecords.clear();
    m_printSerial.clear();
    if (m_printLogShown) {
        m_printSerial = *order->orderSerialNo;
        m_printRecords = OrderPrintHistory::getPrintHistory(tracking, m_printSerial,
            OrderNumbers::displayNumberFor(order->orderSerialNo, order->displayOrderNumber, order->localOrderNumber));
    }
    m_printItems = OrderPrintHistory::printLogItems(m_printRecords, Clock::instance().now());
    emit printLogChanged();
}

// Either step is skipped when its target is absent: without a back function the selection is still
// cleared.
void OrderDetailsPage::goBack()
{
    if (m_orders)
        m_orders->clearSelectedOrder();
    if (m_peers.back)
        m_peers.back();
}

// Only words the records already held against the current time; the history itself is not read
// again.
void OrderDetailsPage::openPrintLog()
{
    m_printItems = OrderPrintHistory::printLogItems(m_printRecords, Clock::instance().now());
    emit printLogChanged();
}

void OrderDetailsPage::requestAction(const QString& name)
{
    qInfo().noquote() << QStringLiteral("[OrderDetails] %1 pressed").arg(name);
    if (name == QLatin1String("Continue Order")) {
        m_draftLoader->continueFromPage(m_orders ? m_orders->selectedOrder() : std::nullopt);
        return;
    }
    emit actionRequested(name);
}
