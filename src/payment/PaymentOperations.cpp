// Cash and card payments of PaymentController: new orders through the
// local save, payments on orders the back office holds (queued when the
// network fails), the split, the cash drawer and the staff's error text.
#include "PaymentController.h"
#include "ClientOrderKey.h"
#include "OrderStates.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "CheckoutKeyStore.h"
#include "Clock.h"
#include "LocalOrderStore.h"
#include "MoneyAct.h"
#include "MoneyActRecorder.h"
#include "OrderPayloadBuilder.h"
#include "SplitPayment.h"
#include "DatabaseService.h"

#include <QCborMap>
#include <QDebug>
#include <QJsonDocument>
#include <QScopeGuard>

#include <cmath>

namespace {
using PaymentLog::warn;
using PaymentLog::log;

// True when the back office recorded the payment; otherwise its refusal is shown.
bool recordedOrShown(const QVariantMap& result)
{
    // A queued payment passes here too: recordExistingOrderPayment reports it with success true,
    // and payBoundOrder tells it apart by MoneyAct::outcomeOf.
    if (result.value(QStringLiteral("success")).toBool())
        return true;
    // A time-out or an unreadable 2xx: the retry, under the same number,
    // waits until the order has been looked at.
    if (MoneyAct::outcomeOf(result) == MoneyOutcome::Unconfirmed) {
        AppSnackbar::instance().error(
            MoneyAct::kMayHaveBeenRecorded);
        return false;
    }
    const QString message = result.value(QStringLiteral("message")).toString();
    AppSnackbar::instance().error(message.isEmpty() ? QStringLiteral("Failed to record payment") : message);
    return false;
}

// A split goes through the cash path, so its number starts with CASH_ whatever its dominant line
// is.
QString transactionNumber(bool cash)
{
    return newTransactionNumber(cash ? QStringLiteral("CASH_") : QStringLiteral("CARD_"));
}
}

// Reads the JSON that starts at the first brace of the error and picks one text to show: the
// address hint, then the first field error, then "message", then the fallback. For 'failed:
// {"errors":{"phone":["Too short"]}}' it returns "Too short". Errors thrown in these sources with
// plain words hold no brace, so the staff see the fallback while the log has the detail.
QString PaymentController::friendlyApiError(const QString& error)
{
    const QString fallback = QStringLiteral("Something went wrong. Please try again.");
    const qsizetype brace = error.indexOf(QLatin1Char('{'));
    if (brace < 0)
        return fallback;
    // Text that does not parse becomes an empty object, which finds no errors and no message below
    // and so ends in the fallback.
    const QJsonObject answer = QJsonDocument::fromJson(error.mid(brace).toUtf8()).object();
    const QJsonValue errors = answer.value(QStringLiteral("errors"));
    if (errors.isObject()) {
        const QJsonObject map = errors.toObject();
        // Tested before the loop, so this hint wins even when other fields failed as well.
        if (map.contains(QStringLiteral("address_id")))
            return QStringLiteral("Please select a customer with a delivery address");
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QJsonArray list = it.value().toArray();
            if (list.isEmpty())
                continue;
            const QString first = list.first().toVariant().toString();
            if (!first.startsWith(QLatin1String("validation.")))
                return first;
            // The first non-empty list decides. When its text is a bare "validation." key, later
            // fields are not tried and the answer's "message" gets its turn.
            break;
        }
    }
    const QString message = answer.value(QStringLiteral("message")).toString();
    if (!message.isEmpty() && !message.startsWith(QLatin1String("validation.")))
        return message;
    return fallback;
}

// Leaves the drawer shut for a split of two or more lines without cash. The lines are looked at
// when the opening is scheduled, not when it fires, so this must be called before
// payConfirmedSplitIfAny clears m_confirmedSplitLines.
void PaymentController::scheduleCashDrawerOpen(qint64 delayMs)
{
    if (m_confirmedSplitLines.size() >= 2 && !SplitPayment::hasCash(m_confirmedSplitLines))
        return;
    if (!m_services.openCashDrawer)
        return;
    // The callable is handed to the inner coroutine as a parameter, which is copied into the
    // coroutine's own frame. A capture would live in the closure object, which may be gone before
    // the awaited opening ends.
    Clock::instance().schedule(delayMs, this, [open = m_services.openCashDrawer]() {
        [](std::function<QCoro::Task<bool>()> kick) -> QCoro::Task<> {
            // Nobody awaits this task, so an exception has to be caught here to be seen at all.
            try {
                auto opening = kick();
                co_await std::move(opening);
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("Error opening cash drawer: ")
                        + QString::fromUtf8(e.what());
            }
        }(open);
    });
}

// Also the way a split is paid: payConfirmedSplitIfAny fills m_confirmedSplitLines and then calls
// this.
QCoro::Task<PaymentController::Outcome> PaymentController::handleCashPayment()
{
    auto paying = pay(true);
    const Outcome outcome = co_await std::move(paying);
    co_return outcome;
}

QCoro::Task<PaymentController::Outcome> PaymentController::handleCardPayment()
{
    auto paying = pay(false);
    const Outcome outcome = co_await std::move(paying);
    co_return outcome;
}

// Run once the payment is recorded or queued. Until then the cart has to keep its lines, as a
// retry builds its payload and amount anew.
void PaymentController::finishPaidCart()
{
    // The receipt data and the final total are taken while the cart still holds its lines;
    // clearing it comes last.
    captureReceiptDataFromCartInternal();
    m_finalTotal = computeFinalTotal();
    if (m_services.cart)
        m_services.cart->clearCart();
}

// Works from the live total and the confirmed split lines, so it has to be called before
// finishPaidCart. Cash with two or more confirmed lines gives the dominant line's method and the
// list of payments; cash with none or one gives "CASH" and an empty list; a card gives "CARD" and
// an empty list.
PaymentController::PaymentRecord PaymentController::paymentRecord(bool cash, QString transactionNo) const
{
    // A split is paid in cash: its dominant line names the method.
    const bool split = cash && m_confirmedSplitLines.size() >= 2;
    PaymentRecord record;
    // The amount collected, not the lines less the discount.
    record.amount = OrderPayloadBuilder::totalText(computeFinalTotal());
    record.method = !cash ? QStringLiteral("CARD")
        : split           ? SplitPayment::methodText(SplitPayment::dominant(m_confirmedSplitLines))
                          : QStringLiteral("CASH");
    record.payments = split ? SplitPayment::paymentsJson(m_confirmedSplitLines, transactionNo) : QJsonArray();
    // Moved last, because paymentsJson above still needs the number.
    record.transactionNo = std::move(transactionNo);
    return record;
}

// Has three ends: true when the payment is recorded, an exception when it failed, which pay turns
// into the staff's message, and false when the outcome is unknown and has already been shown.
// Callers must add the placed order's id first, since an empty list would name the act by order 0.
QCoro::Task<bool> PaymentController::recordOnPlacedOrders(PaymentRecord record)
{
    QPointer<PaymentController> self(this);
    // A copy, so that the request keeps its orders even if m_placedOrderIds changes while the
    // answer is awaited.
    const QList<qint64> orderIds = m_placedOrderIds;
    const MoneyActRecorder recorder(m_services.store);
    MoneyActRequest request = MoneyActRecorder::payment(
        orderIds.value(0), record.amount, record.method, record.payments, {});
    // The act is named by its first order; the update names every order placed.
    request.send = [api = QPointer<ApiService>(m_services.api), orderIds](
                       MoneyActEntry act) -> QCoro::Task<QVariantMap> {
        // The client may be gone by the time the recorder sends; a failed result is returned then,
        // in the same shape as a refusal.
        if (!api)
            co_return QVariantMap { { QStringLiteral("success"), false },
                { QStringLiteral("message"), QStringLiteral("The back-office client is not available") } };
        co_return co_await api->updatePaymentStatus(
            act.amount, orderIds, act.method, QStringLiteral("success"), act.key, act.lines);
    };
    // The caller's number becomes the act's key, the same one that was passed to the split's
    // payment lines.
    request.makeKey = [transactionNo = record.transactionNo] { return transactionNo; };
    auto recording = recorder.record(std::move(request));
    const MoneyActEnd end = co_await std::move(recording);
    if (end.outcome == MoneyOutcome::Done)
        co_return true;
    // Neither the order nor its payment is queued here: a failure is shown
    // as the checkout shows any, an unknown outcome as one.
    if (end.outcome != MoneyOutcome::Unconfirmed)
        throw std::runtime_error(end.message.toStdString());
    // Called for the message it shows; the outcome is already known, so its return value is not
    // needed.
    if (self)
        recordedOrShown(end.result);
    co_return false;
}

// Missing order data ends this quietly. payBoundOrder and payBoundDraft call it after the payment
// was recorded or queued, so there is nothing left to undo.
QCoro::Task<void> PaymentController::fetchOrderDataForPrint(qint64 orderId)
{
    QPointer<PaymentController> self(this);
    auto fetching = getOrderDataForPrint(orderId);
    const std::optional<QJsonObject> orderData = co_await std::move(fetching);
    if (!self || !orderData)
        co_return;
    syncTokenFromOrderData(*orderData);
    co_await printOrderReceipt(*orderData);
}

// An empty text shows no message but still opens the success screen. With navigation suppressed,
// neither the message nor the screen appears.
void PaymentController::finishSuccess(const QString& successText, bool queued)
{
    if (!m_suppressSuccessNavigation) {
        if (!successText.isEmpty() && queued)
            AppSnackbar::instance().warning(successText);
        else if (!successText.isEmpty())
            AppSnackbar::instance().success(successText);
        if (m_kitchen.openOrderSuccess)
            m_kitchen.openOrderSuccess();
    }
    // Both flags serve one successful payment and are reset here, so callers have to read
    // m_printingHandledByCaller before they call this.
    setSuppressSuccessNavigation(false);
    setPrintingHandledByCaller(false);
}

// Prints nothing and just logs the order's number, though the payment paths still await it as a
// step of their own.
QCoro::Task<void> PaymentController::printOrderReceipt(QJsonObject orderData)
{
    log(QStringLiteral("Automatic printing is off - order %1 is printed from the cart panel or the success screen")
            .arg(orderData.value(QStringLiteral("order_serial_no")).toVariant().toString()));
    co_return;
}

bool PaymentController::isDineInOrder() const
{
    return m_services.context->selectedService() == QLatin1String("DINEIN");
}

QCoro::Task<void> PaymentController::closeDineInOrderIfApplicable(qint64 orderId)
{
    if (!isDineInOrder())
        co_return;
    QPointer<PaymentController> self(this);
    if (m_services.api) {
        auto closing = m_services.api->updateOrderStatus(orderId, 13);
        const QVariantMap closed = co_await std::move(closing);
        if (!self)
            co_return;
        // A refusal to close the order is logged and no more: the payment is recorded by now, and
        // the table is still freed below.
        if (!closed.value(QStringLiteral("success")).toBool())
            warn(QStringLiteral("Payment recorded but failed to close order: ")
                + closed.value(QStringLiteral("message")).toString());
    }
    auto freeing = freeDineInTableLocallyIfApplicable();
    co_await std::move(freeing);
}

// Problems are logged instead of thrown, because this runs after the payment was recorded or
// queued and must not make it look failed.
QCoro::Task<void> PaymentController::freeDineInTableLocallyIfApplicable()
{
    if (!isDineInOrder())
        co_return;
    const Services::Neighbours& n = m_services.neighbours;
    try {
        bool whole = false;
        // Only a whole number can be marked free: " 12 " gives table 12, while "A5" or an empty
        // text skips the marking. The tables are reloaded in either case.
        const qint64 table = m_services.context->tableBinding().tableNumber.trimmed().toLongLong(&whole);
        if (whole && n.markTableFree && !n.markTableFree(table))
            warn(QStringLiteral("Could not mark table %1 free locally").arg(table));
        if (m_kitchen.reloadSectionTables)
            m_kitchen.reloadSectionTables();
    } catch (const std::exception& e) {
        warn(QStringLiteral("Error freeing the table locally: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

// Chooses the path for both methods. A bound order past the draft stage goes to payBoundOrder and
// a bound draft to payBoundDraft, except for a card taken offline. Everything else goes through
// the local store, or through placeDirectly when there is no store and the payment is cash.
// Refused means that no payment was sent; Failed covers the rest.
QCoro::Task<PaymentController::Outcome> PaymentController::pay(bool cash)
{
    const QString what = cash ? QStringLiteral("cash") : QStringLiteral("card");
    // Kept in the coroutine's frame, so it is let go on whichever path pay ends. A null one means
    // that this payment may not start.
    const std::shared_ptr<void> running = startPayment(what + QStringLiteral(" payment"));
    if (!running)
        co_return Outcome::Refused;
    // The controller can be destroyed while a call is awaited, so self is tested after an await
    // before members are used again.
    QPointer<PaymentController> self(this);
    // Done before any path adds an id, so that recordOnPlacedOrders names this payment's orders
    // and not those of the one before.
    clearOrderIds();
    // A copy, so the choices below rest on one state of the table even if the binding changes
    // during an await.
    const TableBinding table = m_services.context->tableBinding();
    // C++ allows no co_await inside a catch handler, so the text is kept here and the recovery
    // runs after the try block.
    QString failure;
    try {
        if (table.hasServerOrder() && table.paymentStatus == PaymentStatus::Paid) {
            AppSnackbar::instance().warning(QStringLiteral("This order has already been paid."));
            co_return Outcome::Refused;
        }
        if (!cartHasLines(EmptyCartPaymentWarning))
            co_return Outcome::Refused;
        if (table.hasServerOrder() && table.statusCode != OrderStatus::Draft) {
            bool ok = false;
            const qint64 orderId = table.orderId.trimmed().toLongLong(&ok);
            if (!ok)
                throw std::runtime_error("bound order id is not a whole number");
            auto paying = payBoundOrder(cash, orderId);
            const Outcome outcome = co_await std::move(paying);
            co_return outcome;
        }
        // Orders the back office already holds are not validated again.
        if (m_services.validateCheckout && !table.hasServerOrder()) {
            auto validating = m_services.validateCheckout();
            const bool valid = co_await std::move(validating);
            if (!self)
                co_return Outcome::Failed;
            if (!valid)
                co_return Outcome::Refused;
        }
        const bool split = m_confirmedSplitLines.size() >= 2;
        // Has to come before checkoutNewOrder, which is handed m_selectedPaymentMethod. A split
        // takes the name of its dominant line.
        setSelectedPaymentMethod(split ? SplitPayment::dominant(m_confirmedSplitLines).method : what);
        // Without an isOffline callable the terminal counts as online. For a bound draft this
        // matters to cards alone: cash goes to payBoundDraft either way, a card only when online.
        const bool offline = m_services.isOffline && m_services.isOffline();
        // A bound draft is updated at the back office; a card taken offline
        // saves it locally instead (its payload keeps "order_id").
        if (table.hasServerOrder() && (cash || !offline)) {
            auto paying = payBoundDraft(cash, table.orderId.trimmed().toLongLong());
            const Outcome outcome = co_await std::move(paying);
            co_return outcome;
        }
        if (!m_ownedStore || !m_ownedStore->available()) {
            if (!cash) {
                AppSnackbar::instance().error(QStringLiteral("Offline order service not available"));
                co_return Outcome::Failed;
            }
            // Without a usable local store, cash can still be placed straight at the back office;
            // a card has already ended above with an error.
            auto placing = placeDirectly();
            const Outcome outcome = co_await std::move(placing);
            co_return outcome;
        }
        auto checkout = checkoutNewOrder(
            { true, cash ? PaymentMethod::Cash : PaymentMethod::Card }, m_selectedPaymentMethod);
        const bool placed = co_await std::move(checkout);
        if (!self || !placed)
            co_return Outcome::Failed;
        if (!cash && offline)
            AppSnackbar::instance().warning(
                QStringLiteral("Card order %1 created offline - will sync when online").arg(m_orderSerialNo));
        // The empty text adds no success message, so the offline warning above stands alone; the
        // screen change and the flag reset still happen.
        finishSuccess(QString());
        if (cash)
            scheduleCashDrawerOpen();
        co_return Outcome::Placed;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        warn(QStringLiteral("Error handling %1 payment: %2").arg(what, failure));
    }
    if (!self)
        co_return Outcome::Failed;
    // A failed answer that names an order_serial_no speaks of an order that exists. It is adopted
    // and paid, as placing the cart once more could make a second order.
    if (failure.contains(QLatin1String("order_serial_no"))) {
        auto recovering = handleSuccessfulOrder(failure, paymentRecord(cash, transactionNumber(cash)), cash);
        const Outcome outcome = co_await std::move(recovering);
        co_return outcome;
    }
    AppSnackbar::instance().error(friendlyApiError(failure));
    co_return Outcome::Failed;
}

// Places the cart at the back office, records the payment and then finishes the cart, in that
// order. A failure before finishPaidCart leaves the cart as it was, ready for another try.
QCoro::Task<PaymentController::Outcome> PaymentController::placeDirectly()
{
    QPointer<PaymentController> self(this);
    // Built before the order is sent, so the amount and the number stay fixed during the wait, and
    // the recovery below pays under that same number.
    const PaymentRecord record = paymentRecord(true, transactionNumber(true));
    if (!m_services.api)
        throw std::runtime_error("The back-office client is not available");
    CheckoutPayload payload = createOrderPayload({ true, PaymentMethod::Cash });
    // The cart's own key: a retry after a lost answer is the same order.
    if (m_checkoutKeys)
        payload.insert(QStringLiteral("client_order_key"), m_checkoutKeys->keyForCheckout());
    QVariantMap body = payload.object().toVariantMap();
    auto placing = isDineInOrder() ? m_services.api->placeDiningOrder(body)
                                   : m_services.api->placeDeliveryAndTakeAwayOrder(body);
    const ApiOutcome<DiningOrderResponse> placed = co_await std::move(placing);
    if (!self)
        co_return Outcome::Failed;
    if (!placed) {
        // Handled here rather than by pay, so that the record made above is used again instead of
        // one with a new number.
        if (placed.message.contains(QLatin1String("order_serial_no"))) {
            auto recovering = handleSuccessfulOrder(placed.message, record, true);
            const Outcome outcome = co_await std::move(recovering);
            co_return outcome;
        }
        throw std::runtime_error(placed.message.toStdString());
    }
    setOrderSerialNo(placed->orderSerialNo);
    if (!placed->id)
        co_return Outcome::Failed;
    const qint64 orderId = *placed->id;
    addOrderId(orderId);
    // Throws when the payment definitely failed, and pay's handler shows the reason; false means
    // that the unknown outcome was already shown.
    auto recording = recordOnPlacedOrders(record);
    const bool recorded = co_await std::move(recording);
    if (!self || !recorded)
        co_return Outcome::Failed;
    std::optional<QJsonObject> orderData;
    // An answer that carries the order itself saves a second request for it.
    if (!placed->responseData.isEmpty())
        orderData = placed->responseData;
    else {
        auto fetching = getOrderDataForPrint(orderId);
        orderData = co_await std::move(fetching);
        if (!self)
            co_return Outcome::Failed;
    }
    if (orderData) {
        syncTokenFromOrderData(*orderData);
        if (!m_printingHandledByCaller) {
            co_await printOrderReceipt(*orderData);
            if (!self)
                co_return Outcome::Failed;
        }
    }
    finishPaidCart();
    finishSuccess(QStringLiteral("Cash Payment Recorded Successfully"));
    scheduleCashDrawerOpen();
    // Queued, the sync runs from the event loop after this step has returned. The callable is
    // captured by copy, and Qt drops the call if the controller is destroyed first.
    if (m_services.syncItemStocks)
        QMetaObject::invokeMethod(this, [sync = m_services.syncItemStocks] { sync(); }, Qt::QueuedConnection);
    co_return Outcome::Placed;
}

// Takes over an order that was made although its call failed, reading it from the error text. With
// a payment it records that, finishes the cart and opens the success screen; without one it just
// adopts the order and leaves the cart alone. Text that yields no order or no whole id ends in
// Failed with the original error shown.
QCoro::Task<PaymentController::Outcome> PaymentController::handleSuccessfulOrder(
    QString error, std::optional<PaymentRecord> payment, bool cash)
{
    QPointer<PaymentController> self(this);
    try {
        // "Exception: " is 11 characters long, so the rest starts right at the JSON. Without that
        // prefix the whole text must be JSON: other leading words make the parse fail, and the
        // empty data throws below.
        const qsizetype at = error.indexOf(QLatin1String("Exception: "));
        const QString answerText = at < 0 ? error : error.mid(at + 11);
        const QJsonObject answer = QJsonDocument::fromJson(answerText.toUtf8()).object();
        const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
        if (data.isEmpty())
            throw std::runtime_error("the failed answer holds no order");
        const QString serial = data.value(QStringLiteral("order_serial_no")).toVariant().toString();
        // "id" wins when both are there; "order_id" is the substitute.
        const QJsonValue idValue = data.contains(QStringLiteral("id")) ? data.value(QStringLiteral("id"))
                                                                       : data.value(QStringLiteral("order_id"));
        bool whole = false;
        // Going through text accepts both 57 and "57"; a missing id becomes an empty text and
        // fails the whole-number test.
        const qint64 orderId = idValue.toVariant().toString().toLongLong(&whole);
        if (!whole)
            throw std::runtime_error("the failed answer holds no order id");
        // The order exists: it is adopted, never placed again under a new key.
        log(QStringLiteral("Order %1 was made although the call failed - adopting it").arg(serial));
        if (!serial.isEmpty())
            setOrderSerialNo(serial);
        addOrderId(orderId);
        if (payment) {
            auto recording = recordExistingOrderPayment(
                payment->amount, orderId, payment->method, payment->transactionNo, payment->payments);
            const QVariantMap recorded = co_await std::move(recording);
            // On a refusal the adopted id and number stay set and the cart keeps its lines.
            if (!self || !recordedOrShown(recorded))
                co_return Outcome::Failed;
            finishPaidCart();
            finishSuccess(QString());
            if (cash)
                scheduleCashDrawerOpen();
        }
        co_await printOrderReceipt(data);
        if (!self)
            co_return Outcome::Failed;
        if (m_services.neighbours.resetCustomer)
            m_services.neighbours.resetCustomer();
        co_return Outcome::Placed;
    } catch (const std::exception& e) {
        warn(QStringLiteral("Error handling successful order: ") + QString::fromUtf8(e.what()));
        // Shows the call's original error; what went wrong while reading it is in the log.
        if (self)
            AppSnackbar::instance().error(friendlyApiError(error));
    }
    co_return Outcome::Failed;
}

// Needs a cart, which payBoundOrder tests before calling. A false result has already been shown to
// the staff and must stop the payment.
QCoro::Task<bool> PaymentController::addNewLinesToBoundOrder(qint64 orderId)
{
    QPointer<PaymentController> self(this);
    try {
        if (!m_services.api)
            throw std::runtime_error("The back-office client is not available");
        // The method is Cash here even when a card pays: this call is about the lines, and the
        // real method travels with the payment that follows.
        CheckoutPayload payload = createOrderPayload({ true, PaymentMethod::Cash });
        // The items are set as JSON text in a string, taken from the cart, in place of what the
        // payload was built with.
        payload.insert(QStringLiteral("items"),
            QString::fromUtf8(m_services.cart->orderPayloadItemsJson(false)));
        auto adding = m_services.api->addItemToDiningOrder(orderId, payload.object().toVariantMap());
        const ApiOutcome<OrderResponse> added = co_await std::move(adding);
        if (!self)
            co_return false;
        if (!added)
            throw std::runtime_error(added.message.toStdString());
        // Once accepted, the lines count as original, so a retry after a failed payment does not
        // send them a second time.
        m_services.cart->enterLinesAsOriginal(true);
        co_return true;
    } catch (const std::exception& e) {
        warn(QStringLiteral("Adding new lines to order %1 failed: %2").arg(orderId).arg(QString::fromUtf8(e.what())));
    }
    if (self)
        AppSnackbar::instance().error(QStringLiteral("Failed to add new items to order"));
    co_return false;
}

// The new number is an offer: transactionFor answers with the one to use for this order, which
// lets a retry go out under its earlier number. payBoundOrder calls forgetTransaction when a
// different number is wanted.
QString PaymentController::boundTransactionNumber(bool cash, qint64 orderId)
{
    if (!m_checkoutKeys)
        return transactionNumber(cash);
    return m_checkoutKeys->transactionFor(orderId, transactionNumber(cash));
}

// A non-empty answered is a choice already made ("keep", "withdraw" or "cancel") and skips the
// question. The steps are: send new lines, settle a queued payment, record, then finish the cart.
QCoro::Task<PaymentController::Outcome> PaymentController::payBoundOrder(bool cash, qint64 orderId, QString answered)
{
    QPointer<PaymentController> self(this);
    // New lines go to the order before it is paid, on any service: a paid
    // cart must never lose lines the back office has not seen.
    const bool dineInOpen
        = isDineInOrder() && m_services.context->tableBinding().statusCode == OrderStatus::Accept;
    // A discount on an accepted dine-in order also sends the update, even when no line is new, so
    // that it goes ahead of the payment.
    if (m_services.cart
        && (m_services.cart->hasLinesBeyondOriginal()
            || (dineInOpen && m_services.cart->figures().discountAmount > 0))) {
        auto adding = addNewLinesToBoundOrder(orderId);
        const bool added = co_await std::move(adding);
        if (!self || !added)
            co_return Outcome::Failed;
    }
    // Made after the new lines were accepted, and before the question, which needs its amount and
    // method.
    PaymentRecord record = paymentRecord(cash, boundTransactionNumber(cash, orderId));
    // Another method than the queued payment's: the cashier keeps that one
    // (sent again as it was queued) or withdraws it, and the new method is
    // sent under a number of its own; nothing is sent else.
    const bool split = !record.payments.isEmpty();
    const QString name = split ? QStringLiteral("split payment") : cash ? QStringLiteral("cash") : QStringLiteral("card");
    QString choice = answered;
    if (choice.isEmpty()) {
        auto asking = m_queuedChoice->ask(orderId, record.amount, record.method, split, name);
        choice = co_await std::move(asking);
    }
    // Answers other than cancel, keep and withdraw simply go on with the record as it was made
    // above.
    if (!self || choice == QLatin1String("cancel"))
        co_return Outcome::Refused;
    // Kept, the queued payment is what is sent: the screen names its
    // method, and its cash was taken when it was queued.
    const bool kept = choice == QLatin1String("keep");
    // If queued cash is kept after the cashier pressed card, this is true: the screen says cash
    // although cash itself is false.
    const bool sentCash = kept ? m_queuedChoice->keptCash() : cash;
    if (choice == QLatin1String("withdraw")) {
        // Forgotten first, as transactionFor could otherwise hand back the withdrawn payment's
        // number to the new one.
        if (m_checkoutKeys)
            m_checkoutKeys->forgetTransaction();
        record = paymentRecord(cash, boundTransactionNumber(cash, orderId));
    }
    auto recording = recordExistingOrderPayment(
        record.amount, orderId, record.method, record.transactionNo, record.payments);
    const QVariantMap result = co_await std::move(recording);
    if (!self || !recordedOrShown(result))
        co_return Outcome::Failed;
    // recordedOrShown lets queued payments through as successes, so they are told apart here for
    // the wording and the warning colour of the message.
    const bool queued = MoneyAct::outcomeOf(result) == MoneyOutcome::Queued;
    setOrderSerialNo(m_services.context->tableBinding().orderNumber);
    addOrderId(orderId);
    setSelectedPaymentMethod(sentCash ? QStringLiteral("cash") : QStringLiteral("card"));
    if (!m_printingHandledByCaller) {
        // A failed fetch is logged and passed over: the payment is in, and the cart still has to
        // be finished.
        try {
            auto fetching = fetchOrderDataForPrint(orderId);
            co_await std::move(fetching);
            if (!self)
                co_return Outcome::Failed;
        } catch (const std::exception& e) {
            warn(QStringLiteral("Order data for printing failed: ") + QString::fromUtf8(e.what()));
        }
    }
    finishPaidCart();
    // Queued, it is not paid yet: the screen says so.
    finishSuccess(queued ? result.value(QStringLiteral("message")).toString()
            : sentCash   ? QStringLiteral("Cash payment completed successfully!")
                         : QStringLiteral("Card payment completed successfully!"),
        queued);
    // Kept cash went into the drawer when it was queued, so the drawer does not open for it again.
    if (cash && !kept)
        scheduleCashDrawerOpen();
    else if (m_services.syncItemStocks)
        QMetaObject::invokeMethod(this, [sync = m_services.syncItemStocks] { sync(); }, Qt::QueuedConnection);
    co_return Outcome::Placed;
}

// Updates the draft with the cart's present content, then records the payment on the order the
// update returned. An update that fails throws, so nothing is paid on an outdated draft, and pay
// shows the reason or adopts the order named in it.
QCoro::Task<PaymentController::Outcome> PaymentController::payBoundDraft(bool cash, qint64 orderId)
{
    QPointer<PaymentController> self(this);
    const QString transactionNo = boundTransactionNumber(cash, orderId);
    if (!m_services.api)
        throw std::runtime_error("The back-office client is not available");
    const CheckoutPayload payload
        = createOrderPayload({ true, cash ? PaymentMethod::Cash : PaymentMethod::Card });
    auto updating = m_services.api->updateDraftOrder(orderId, payload.object().toVariantMap());
    const ApiOutcome<OrderResponse> updated = co_await std::move(updating);
    if (!self)
        co_return Outcome::Failed;
    if (!updated)
        throw std::runtime_error(updated.message.toStdString());
    setOrderSerialNo(updated->orderSerialNo);
    // The id from the answer is used from here on, for the payment as well as for the print data.
    addOrderId(updated->id);
    const PaymentRecord record = paymentRecord(cash, transactionNo);
    auto recording = recordOnPlacedOrders(record);
    const bool recorded = co_await std::move(recording);
    if (!self || !recorded)
        co_return Outcome::Failed;
    if (!m_printingHandledByCaller) {
        auto fetching = fetchOrderDataForPrint(updated->id);
        co_await std::move(fetching);
        if (!self)
            co_return Outcome::Failed;
    }
    finishPaidCart();
    finishSuccess(cash ? QStringLiteral("Cash Payment Recorded Successfully")
                       : QStringLiteral("Card Payment Processed Successfully"));
    if (cash)
        scheduleCashDrawerOpen();
    if (m_services.syncItemStocks)
        QMetaObject::invokeMethod(this, [sync = m_services.syncItemStocks] { sync(); }, Qt::QueuedConnection);
    co_return Outcome::Placed;
}

// Records a payment on an order the back office holds and settles the table to match: recorded,
// the dine-in order is closed and its table freed; queued, just the table is freed; failed or
// unknown, both stay as they are. The caller gets a result map and shows any refusal itself.
QCoro::Task<QVariantMap> PaymentController::recordExistingOrderPayment(
    QString amount, qint64 orderId, QString method, QString transactionNo, QJsonArray payments)
{
    QPointer<PaymentController> self(this);
    const MoneyActRecorder recorder(m_services.store);
    // The client is looked up through a QPointer when it is needed, so a destroyed one comes out
    // as null and not as a dangling pointer.
    MoneyActRequest request = MoneyActRecorder::payment(
        orderId, amount, method, payments, [api = QPointer<ApiService>(m_services.api)] { return api.data(); });
    request.makeKey = [transactionNo] { return transactionNo; };
    // Without a queue callable the request has no way to be queued, and a network failure comes
    // back as a failure.
    if (m_services.queuePaymentUpdate)
        request.queue = recorder.paymentQueue(m_services.queuePaymentUpdate);
    auto recording = recorder.record(std::move(request));
    const MoneyActEnd end = co_await std::move(recording);
    if (!self)
        co_return end.result;
    if (end.outcome == MoneyOutcome::Done) {
        auto closing = closeDineInOrderIfApplicable(orderId);
        co_await std::move(closing);
        co_return end.result;
    }
    if (end.outcome != MoneyOutcome::Queued)
        co_return end.result;
    // Queued, the table is free here; the sync engine closes the order when
    // the payment lands.
    auto freeing = freeDineInTableLocallyIfApplicable();
    co_await std::move(freeing);
    // Success is true so that recordedOrShown accepts it; the kQueued mark is what lets
    // payBoundOrder show the message as a warning.
    co_return QVariantMap { { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("Payment queued (offline)") }, { MoneyAct::kQueued, true } };
}

// True means that the split was dealt with here, even if it was turned down or its payment failed,
// so the caller must not start another payment. False means that fewer than two lines are set and
// the usual payment applies.
QCoro::Task<bool> PaymentController::payConfirmedSplitIfAny()
{
    if (m_splitLines.size() < 2)
        co_return false;
    double sum = 0;
    for (const SplitPaymentLine& line : std::as_const(m_splitLines))
        sum += line.amount;
    // One cent off counts as a changed total. The 1e-9 absorbs floating-point error: a true cent
    // computed as 0.00999999999 is still caught, while a stray 0.004 passes.
    if (std::fabs(sum - computeFinalTotal()) >= 0.01 - 1e-9) {
        m_splitLines.clear();
        AppSnackbar::instance().warning(
            QStringLiteral("Bill total changed — please set the split payment again"));
        co_return true;
    }
    // From here on pay, paymentRecord and scheduleCashDrawerOpen treat the cash payment as a
    // split.
    m_confirmedSplitLines = m_splitLines;
    QPointer<PaymentController> self(this);
    // Clears the confirmed lines on every way out, exceptions included; left behind, they would
    // turn the next plain cash payment into a split.
    auto reset = qScopeGuard([self] {
        if (self)
            self->m_confirmedSplitLines.clear();
    });
    auto paying = handleCashPayment();
    co_await std::move(paying);
    // The empty cart is the sign of success, as the outcome itself is not looked at. After a
    // failure the cart is still full and the split stays set for another try.
    if (self && m_services.cart && m_services.cart->isEmpty())
        m_splitLines.clear();
    co_return true;
}
