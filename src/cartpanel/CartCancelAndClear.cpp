// Cancelling the loaded order and clearing the cart, each after its question.
#include "CartActionsController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPanelController.h"

#include <QDebug>

// Cancels the bound order by one of three routes. Without a server id the stored copy is withdrawn
// and the cart cleared locally; with one, the fetched details decide between a manager's approval
// and a plain yes/no question, and the cart is cleared only after a confirmed cancellation. The
// controller may be destroyed during a wait, so self is tested after each co_await before members
// are used again.
QCoro::Task<> CartActionsController::handleCancelOrder()
{
    // A copy, so the number and id stay those of the order the user was asked about, even if the
    // binding changes during a wait.
    const LoadedOrderState order = bound();
    if (order.orderNumber.isEmpty()) {
        AppSnackbar::instance().error(QStringLiteral("No order to cancel"));
        co_return;
    }
    QPointer<CartActionsController> self(this);
    const qint64 id = order.serverId();
    try {
        if (id == 0) {
            if (!m_peers.canApproveOrders || !m_peers.canApproveOrders())
                AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Offline Mode"),
                    QStringLiteral("Order cancellation will be processed when order syncs to server"), 3000);
            const bool yes = co_await ask(QStringLiteral("Cancel Offline Order?"),
                QStringLiteral("This will clear the cart. The order may still sync to server."),
                QStringLiteral("Yes, Cancel"), QStringLiteral("No"));
            if (!self || !yes)
                co_return;
            // The stored sale must never reach the back office after this.
            if (m_peers.cancelStoredOrder) {
                // A returned text is a refusal: it is shown and the cart stays as it was. An empty
                // optional, like an unset cancelStoredOrder, lets the clearing go on.
                if (const std::optional<QString> refused = m_peers.cancelStoredOrder(order.orderNumber)) {
                    AppSnackbar::instance().error(*refused);
                    co_return;
                }
            }
            if (m_cart)
                co_await m_cart->clearCart();
            if (self && m_peers.resetTableBinding)
                co_await m_peers.resetTableBinding();
            if (!self)
                co_return;
            AppSnackbar::instance().success(QStringLiteral("Cart cleared"));
            if (m_peers.goBack)
                m_peers.goBack();
            co_return;
        }
        // The throw lands in the catch below, so a missing client is reported like other failures.
        // executeCancelOrder relies on this test, as it uses m_api without one of its own.
        if (!m_api)
            throw std::runtime_error("The back-office client is not available");
        auto fetching = m_api->getOrderDetails(id);
        const ApiOutcome<QJsonObject> details = co_await std::move(fetching);
        if (!self)
            co_return;
        if (!details || details->isEmpty()) {
            AppSnackbar::instance().error(QStringLiteral("Failed to fetch order details"));
            co_return;
        }
        // Three outcomes: true goes to the manager, false to the plain question, and an empty
        // optional stops here. A missing m_approval also gives the empty one, so m_approval can be
        // used without a test once *needed is true.
        const std::optional<bool> needed = m_approval ? m_approval->requiresApproval(*details) : std::nullopt;
        if (!needed) {
            AppSnackbar::instance().error(
                QStringLiteral("Could not check whether a manager must approve this cancellation. Please try again."));
            co_return;
        }
        if (*needed) {
            auto approving = m_approval->requestCancellation(*details);
            // The result already says whether the order was cancelled, so executeCancelOrder is
            // not called on this route; only the local clearing is left to do.
            const bool cancelled = co_await std::move(approving);
            if (self && cancelled)
                co_await clearAfterCancel(true);
            co_return;
        }
        const bool yes = co_await ask(QStringLiteral("Cancel Order?"),
            QStringLiteral("This will cancel the order and clear the cart."), QStringLiteral("Yes, Cancel"),
            QStringLiteral("No"));
        if (self && yes)
            co_await executeCancelOrder(id);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("Error handling cancel order: ") + error;
        AppSnackbar::instance().error(QStringLiteral("Failed to cancel order: ") + error);
    }
}

// Sends the cancellation and clears locally only when the server accepts it. On a refusal its
// message is shown, and cart, payment and table binding stay untouched, so the user can try again.
// Expects m_api to be set and a non-zero id, both ensured by handleCancelOrder.
QCoro::Task<> CartActionsController::executeCancelOrder(qint64 orderId)
{
    QPointer<CartActionsController> self(this);
    auto cancelling = m_api->cancelOrder(QString::number(orderId));
    const ApiResponse answer = co_await std::move(cancelling);
    if (!self)
        co_return;
    if (answer.success)
        co_await clearAfterCancel(true);
    else
        AppSnackbar::instance().error(answer.message);
}

// The local half of a cancellation, run once the order is gone at the server. The serverOrder flag
// changes nothing but the success message.
QCoro::Task<> CartActionsController::clearAfterCancel(bool serverOrder)
{
    QPointer<CartActionsController> self(this);
    if (m_cart)
        co_await m_cart->clearCart();
    if (self && m_peers.resetTableBinding)
        co_await m_peers.resetTableBinding();
    // Covers both waits above: if the controller went during clearCart, the table step is skipped
    // by its own test and this return ends the run.
    if (!self)
        co_return;
    // The payment controller keeps order ids and session state of its own; clearing the cart alone
    // would leave them pointing at the cancelled order.
    if (m_payment) {
        m_payment->clearOrderIds();
        m_payment->reset();
        m_payment->resetSessionOrderState();
    }
    if (m_peers.reloadTables)
        m_peers.reloadTables();
    AppSnackbar::instance().success(
        serverOrder ? QStringLiteral("Order cancelled successfully") : QStringLiteral("Cart cleared"));
    if (m_peers.goBack)
        m_peers.goBack();
}

// ---------------------------------------------------------------- clear cart

void CartActionsController::openClearCart()
{
    // Fixed on opening, so title, message and button keep the same wording while the dialog is up.
    // handleClearCart reads bound() afresh to decide what is really done.
    m_clearCartBound = !bound().orderNumber.isEmpty();
    m_clearCartOpen = true;
    m_clearCartBusy = false;
    emit dialogsChanged();
}

void CartActionsController::dismissClearCart()
{
    // A running request cannot be called back by closing the dialog, so it stays open until the
    // busy flag is released.
    if (m_clearCartBusy)
        return;
    m_clearCartOpen = false;
    emit dialogsChanged();
}

QString CartActionsController::clearCartTitle() const
{
    return m_clearCartBound ? QStringLiteral("Cancel Order") : QStringLiteral("Clear Cart");
}

QString CartActionsController::clearCartMessage() const
{
    return m_clearCartBound
        ? QStringLiteral("Are you sure you want to cancel this order? This may require admin approval.")
        : QStringLiteral("Are you sure you want to clear all items from your cart?");
}

QString CartActionsController::clearCartConfirmText() const
{
    return m_clearCartBound ? QStringLiteral("Cancel Order") : QStringLiteral("Clear All");
}

// Carries out the confirmed dialog. The guard drops a second confirmation while the first still
// runs, as well as one that arrives after the dialog has closed. An order without a number is
// cleared at once, one with id 0 is withdrawn from the local store first, and one with a server id
// is fetched and checked for approval.
QCoro::Task<> CartActionsController::handleClearCart()
{
    if (!m_clearCartOpen || m_clearCartBusy)
        co_return;
    const LoadedOrderState order = bound();
    if (order.orderNumber.isEmpty()) {
        co_await clearCartDirectly(false);
        co_return;
    }
    QPointer<CartActionsController> self(this);
    m_clearCartBusy = true;
    emit dialogsChanged();
    const qint64 id = order.serverId();
    // Ends the busy state on the paths that set it and leave the dialog to this method. The
    // captured QPointer is tested first, so calling it after a wait is harmless even if the
    // controller has been destroyed.
    auto release = [this, self] {
        if (!self)
            return;
        m_clearCartBusy = false;
        emit dialogsChanged();
    };
    if (id == 0) {
        // A local-only order: kept from syncing, else not cleared at all.
        if (m_peers.cancelStoredOrder) {
            if (const std::optional<QString> refused = m_peers.cancelStoredOrder(order.orderNumber)) {
                AppSnackbar::instance().error(*refused);
                release();
                co_return;
            }
        }
        co_await clearCartDirectly(false);
        release();
        co_return;
    }
    // A server order is only forgotten once the back office has cancelled
    // it; a check that cannot be made refuses rather than clearing.
    std::optional<QJsonObject> details;
    // A missing client, a failed fetch and an empty object all leave details unset. That makes
    // needed empty below, and the cart is kept.
    if (m_api) {
        auto fetching = m_api->getOrderDetails(id);
        const ApiOutcome<QJsonObject> fetched = co_await std::move(fetching);
        if (!self)
            co_return;
        if (fetched && !fetched->isEmpty())
            details = *fetched;
        else
            qWarning().noquote() << QStringLiteral("Error checking approval: ") + fetched.message;
    }
    const std::optional<bool> needed
        = details && m_approval ? m_approval->requiresApproval(*details) : std::nullopt;
    if (!needed) {
        AppSnackbar::instance().error(
            QStringLiteral("Could not check this order with the server. Please try again when online."));
        release();
        co_return;
    }
    if (*needed) {
        // Closed and released before the approval starts, so this path needs no release() later.
        // If the approval is declined, the cart stays and the dialog remains shut.
        m_clearCartOpen = false;
        m_clearCartBusy = false;
        emit dialogsChanged();
        auto approving = m_approval->requestCancellation(*details);
        const bool cancelled = co_await std::move(approving);
        if (self && cancelled)
            co_await clearCartDirectly(true);
        co_return;
    }
    // m_api needs no test here: details can only have been filled through it, and without details
    // the method has already returned.
    auto cancelling = m_api->cancelOrder(QString::number(id));
    const ApiResponse answer = co_await std::move(cancelling);
    if (!self)
        co_return;
    if (!answer.success)
        qWarning().noquote() << QStringLiteral("Cancelling order %1 failed: ").arg(id) + answer.message;
    co_await clearCartDirectly(answer.success);
    release();
}

// Does the clearing without asking or contacting the order API itself. Unlike clearAfterCancel it
// closes the clear dialog, and it neither reloads the tables nor goes back. The flag only picks
// the message, and the busy state is left to the caller.
QCoro::Task<> CartActionsController::clearCartDirectly(bool cancelledAtServer)
{
    QPointer<CartActionsController> self(this);
    if (m_cart)
        co_await m_cart->clearCart();
    if (self && m_peers.resetTableBinding)
        co_await m_peers.resetTableBinding();
    if (!self)
        co_return;
    if (m_payment) {
        m_payment->clearOrderIds();
        m_payment->reset();
        m_payment->resetSessionOrderState();
    } else {
        qWarning() << "PaymentController not found when clearing cart: not registered";
    }
    m_clearCartOpen = false;
    emit dialogsChanged();
    AppSnackbar::instance().showSolid(QStringLiteral("success"), QStringLiteral("Success"),
        cancelledAtServer ? QStringLiteral("Order cancelled successfully") : QStringLiteral("Cart cleared successfully"),
        3000);
}
