// Held orders of PaymentController: the cart parked as a draft (status 34),
// online within 5 s or in the local order store, or a bound draft updated.
#include "PaymentController.h"
#include "OrderStates.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "BoundedWait.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "CheckoutKeyStore.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "LocalOrderStore.h"
#include "OfflineTokens.h"

#include <QDebug>
#include <QPointer>

#include <memory>

namespace {
using PaymentLog::warn;
using PaymentLog::log;

// A new hold and the update of a bound draft both build their payload from this one request, so
// the two stay alike.
const OrderPayloadRequest DraftRequest { false, PaymentMethod::Other, true };
}

// Resets the checkout step by step, skipping hooks that are not set. A std::exception is logged
// and not passed on, so the caller's co_await ends normally although the steps after the throwing
// one have not run.
QCoro::Task<void> PaymentController::clearAllData(bool refreshOrders)
{
    m_confirmedSplitLines.clear();
    m_splitLines.clear();
    QPointer<PaymentController> self(this);
    // n refers into this controller's own m_services, so after the wait for the cart it may be
    // used only once self is known to be alive.
    const Services::Neighbours& n = m_services.neighbours;
    try {
        if (m_kitchen.resetBinding)
            m_kitchen.resetBinding();
        if (n.resetOrderType)
            n.resetOrderType();
        if (n.clearPhoneField)
            n.clearPhoneField();
        if (n.clearOffers)
            n.clearOffers();
        else
            log(QStringLiteral("OffersController not registered - offers not cleared"));
        if (m_services.cart) {
            auto clearing = m_services.cart->clearAllData();
            co_await std::move(clearing);
            if (!self)
                co_return;
        }
        if (n.resetCustomer)
            n.resetCustomer();
        m_placedOrderIds.clear();
        m_selectedPaymentMethod.clear();
        m_finalTotal = 0;
        m_receiptSnapshot.reset();
        m_unfiredItemIds.clear();
        m_tokens->clearLastGenerated();
        if (refreshOrders) {
            if (n.refreshOrders)
                n.refreshOrders();
            else
                log(QStringLiteral("OrdersController not registered - orders not refreshed"));
        }
        // Emitted last, so listeners that read the controller find its order state already reset.
        emit orderChanged();
    } catch (const std::exception& e) {
        warn(QStringLiteral("Error clearing data: ") + QString::fromUtf8(e.what()));
    }
}

// Takes one of three paths: a table with a server order has that order updated, a controller that
// is offline or has no API saves locally, and otherwise the order is posted under a time limit,
// with the local store as fallback when it runs out.
QCoro::Task<PaymentController::Outcome> PaymentController::handlePayLater(bool keepCartOpen)
{
    // A null token refuses the hold. Otherwise the token lives in this coroutine's frame and so
    // covers every wait below until the coroutine returns.
    const std::shared_ptr<void> running = startPayment(QStringLiteral("hold"));
    if (!running)
        co_return Outcome::Refused;
    const TableBinding table = m_services.context->tableBinding();
    if (table.hasServerOrder() && table.paymentStatus == PaymentStatus::Paid) {
        AppSnackbar::instance().warning(QStringLiteral("This order has already been paid."));
        co_return Outcome::Refused;
    }
    // A bound order is updated even when the cart holds nothing new.
    if (table.hasServerOrder()) {
        auto updating = handlePayLater2();
        const Outcome outcome = co_await std::move(updating);
        co_return outcome;
    }
    if (!cartHasLines(QStringLiteral("Please add items to cart before holding the order")))
        co_return Outcome::Refused;
    QPointer<PaymentController> self(this);
    clearOrderIds();
    CheckoutPayload payload = createOrderPayload(DraftRequest);
    // One key for the online attempt and a local copy after its time-out:
    // a late success and the local copy are one order.
    payload.insert(QStringLiteral("client_order_key"),
        m_checkoutKeys ? m_checkoutKeys->keyForCheckout() : newClientOrderKey());
    // A missing isOffline callback counts as online, while a missing API leads to the local store
    // just as being offline does.
    const bool offline = m_services.isOffline && m_services.isOffline();
    if (offline || !m_services.api) {
        auto saving = holdLocally(payload, keepCartOpen);
        const Outcome outcome = co_await std::move(saving);
        co_return outcome;
    }
    // The request keeps its own copy of the payload alive past our limit.
    const bool dineIn = m_services.context->selectedService() == QLatin1String("DINEIN");
    auto sent = std::make_shared<QVariantMap>(payload.object().toVariantMap());
    // The lambda captures nothing and takes what it needs as parameters: these are copied into the
    // coroutine frame, whereas captures would die with the temporary closure at the end of this
    // statement.
    auto placing = [](ApiService* api, std::shared_ptr<QVariantMap> body,
                       bool dine) -> QCoro::Task<ApiOutcome<DiningOrderResponse>> {
        if (dine) {
            auto call = api->placeDiningOrder(*body);
            ApiOutcome<DiningOrderResponse> answer = co_await std::move(call);
            co_return answer;
        }
        auto call = api->placeDeliveryAndTakeAwayOrder(*body);
        ApiOutcome<DiningOrderResponse> answer = co_await std::move(call);
        co_return answer;
    }(m_services.api, sent, dineIn);
    auto bounded = boundedWait(std::move(placing), HoldPlaceLimitMs, this);
    const std::optional<ApiOutcome<DiningOrderResponse>> placed = co_await std::move(bounded);
    if (!self)
        co_return Outcome::Failed;
    // Two layers are unpacked from here on: an empty optional means the wait ran out, and a filled
    // one holds the API's own success or failure. A refusal by the API therefore makes no local
    // copy.
    if (!placed) {
        warn(QStringLiteral("Holding the order took longer than 5 s - saved locally"));
        auto saving = holdLocally(payload, keepCartOpen);
        const Outcome outcome = co_await std::move(saving);
        co_return outcome;
    }
    if (!*placed) {
        // A failure whose text contains order_serial_no is handled as a placed order, with that
        // text passed on; other failures are shown and the cart stays as it was.
        if (placed->message.contains(QLatin1String("order_serial_no"))) {
            auto recovering = handleSuccessfulOrder(placed->message, std::nullopt, false);
            const Outcome outcome = co_await std::move(recovering);
            co_return outcome;
        }
        AppSnackbar::instance().error(friendlyApiError(placed->message));
        co_return Outcome::Failed;
    }
    if ((*placed)->isExistingOrder && m_kitchen.reloadSectionTables)
        m_kitchen.reloadSectionTables();
    setOrderSerialNo((*placed)->orderSerialNo);
    if (!(*placed)->id)
        co_return Outcome::Failed;
    addOrderId(*(*placed)->id);
    // The held order's lines are now the back office's: later KOTs and
    // payments treat them as existing lines.
    if (m_kitchen.updateBindingOrderId)
        m_kitchen.updateBindingOrderId(QString::number(*(*placed)->id));
    if (m_kitchen.updateBindingOrderNumber)
        m_kitchen.updateBindingOrderNumber((*placed)->orderSerialNo);
    m_services.cart->enterLinesAsOriginal(false);
    if (m_kitchen.reloadSectionTables)
        m_kitchen.reloadSectionTables();
    if (keepCartOpen) {
        AppSnackbar::instance().info(QStringLiteral("Appointment order created"));
        co_return Outcome::Placed;
    }
    AppSnackbar::instance().info(QStringLiteral("Order has been put on hold"));
    // The hold stays the running act until the cart is cleared: a second
    // press meanwhile would post the same cart as another order.
    Clock::instance().schedule(HoldClearDelayMs, this, [this, running] {
        // The unnamed parameter keeps the running token alive until clearAllData has finished,
        // because the coroutine frame owns a copy of it.
        [](QPointer<PaymentController> controller, std::shared_ptr<void>) -> QCoro::Task<void> {
            if (controller)
                co_await controller->clearAllData();
        }(this, running);
    });
    co_return Outcome::Placed;
}

// Stores the payload it is given, including its client_order_key, and asks for a sync only once
// the save has succeeded. If the store is unavailable or the save fails, an error is shown and the
// cart is left alone.
QCoro::Task<PaymentController::Outcome> PaymentController::holdLocally(
    CheckoutPayload payload, bool keepCartOpen)
{
    if (!m_ownedStore || !m_ownedStore->available()) {
        AppSnackbar::instance().error(QStringLiteral("Order service not available"));
        co_return Outcome::Failed;
    }
    QPointer<PaymentController> self(this);
    auto saving = saveCartOrder(payload, false);
    const BoxResult<OfflineOrder> saved = co_await std::move(saving);
    if (!self)
        co_return Outcome::Failed;
    if (!saved) {
        AppSnackbar::instance().error(friendlyApiError(saved.error));
        co_return Outcome::Failed;
    }
    stampLocalOrderNumber(*saved, payload);
    setOrderSerialNo(saved->localOrderNumber);
    requestOrderSync();
    if (!keepCartOpen) {
        // The cashier sees that the cart went somewhere.
        AppSnackbar::instance().info(QStringLiteral("Order has been put on hold"));
        // Clearing is awaited here, not scheduled, so the token held by the waiting handlePayLater
        // lasts until it is done.
        auto clearing = clearAllData();
        co_await std::move(clearing);
    }
    co_return Outcome::Placed;
}

// Writes the current cart into the draft the table is bound to. The order id already names the
// order, so no client_order_key is added.
QCoro::Task<PaymentController::Outcome> PaymentController::handlePayLater2()
{
    QPointer<PaymentController> self(this);
    const TableBinding table = m_services.context->tableBinding();
    bool ok = false;
    // An id of " 42 " gives 42, while "A42" leaves ok false and ends with an error before anything
    // is sent.
    const qint64 orderId = table.orderId.trimmed().toLongLong(&ok);
    if (!ok || !m_services.api) {
        AppSnackbar::instance().error(friendlyApiError(QString()));
        co_return Outcome::Failed;
    }
    const CheckoutPayload payload = createOrderPayload(DraftRequest);
    auto updating = m_services.api->updateDraftOrder(orderId, payload.object().toVariantMap());
    const ApiOutcome<OrderResponse> answer = co_await std::move(updating);
    if (!self)
        co_return Outcome::Failed;
    if (!answer) {
        AppSnackbar::instance().error(friendlyApiError(answer.message));
        co_return Outcome::Failed;
    }
    setOrderSerialNo(answer->orderSerialNo);
    addOrderId(answer->id);
    if (m_kitchen.reloadSectionTables)
        m_kitchen.reloadSectionTables();
    if (m_services.cart)
        m_services.cart->clearCart();
    // With success navigation suppressed only the cart has been emptied: no message, no menu, and
    // the rest of the checkout state is kept.
    if (!m_suppressSuccessNavigation) {
        AppSnackbar::instance().info(
            QStringLiteral("Order #%1 has been saved as draft").arg(answer->orderSerialNo));
        if (m_services.neighbours.openMenu)
            m_services.neighbours.openMenu();
        clearAllData();
    }
    co_return Outcome::Placed;
}
