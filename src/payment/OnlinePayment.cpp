// Online payments of PaymentController and the gateway collection around them.
#include "PaymentController.h"
#include "ClientOrderKey.h"
#include "OrderStates.h"
#include "PaymentLog.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "BoundedWait.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "CheckoutKeyStore.h"
#include "LocalOrderStore.h"
#include "ReceiptPaymentState.h"

#include <QDebug>

namespace {
using PaymentLog::log;
using PaymentLog::warn;
}

QCoro::Task<PaymentController::Outcome> PaymentController::initiatePayment()
{
    auto paying = handleOnlinePayment();
    const Outcome outcome = co_await std::move(paying);
    co_return outcome;
}

// Takes one of two ways. An online checkout of a bound draft updates that order at the back
// office, records the payment and prints; everything else goes through checkoutNewOrder(). Refused
// means that nothing was started or the cashier stopped it, Failed that an attempt broke off, and
// Placed that it went through.
QCoro::Task<PaymentController::Outcome> PaymentController::handleOnlinePayment()
{
    // The handle lives as long as this coroutine, through every wait, and is let go on each way
    // out. A null handle means the payment may not start.
    const std::shared_ptr<void> running = startPayment(QStringLiteral("online payment"));
    if (!running)
        co_return Outcome::Refused;
    QPointer<PaymentController> self(this);
    // A copy, so the choice of way and the order id come from the same binding even if the context
    // changes during a wait.
    const TableBinding table = m_services.context->tableBinding();
    const OrderPayloadRequest paid { true, PaymentMethod::MobileBanking, false };
    auto finishFlags = [this] {
        setSuppressSuccessNavigation(false);
        setPrintingHandledByCaller(false);
    };
    auto openSuccess = [this] {
        if (m_kitchen.openOrderSuccess)
            m_kitchen.openOrderSuccess();
    };
    // Made once, before the try: the recording below and the adoption after a failure must carry
    // the same number, or one payment would appear under two.
    const QString transactionNo = newTransactionNumber(QStringLiteral("ONLINE_"));
    // The text outlives the try because co_await is not allowed inside a catch block, and adopting
    // the order has to wait.
    QString error;
    try {
        if (!m_services.cart)
            throw std::runtime_error("the cart is not available");
        if (!cartHasLines(EmptyCartPaymentWarning))
            co_return Outcome::Refused;
        if (m_services.validateCheckout) {
            auto validating = m_services.validateCheckout();
            const bool valid = co_await std::move(validating);
            if (!self)
                co_return Outcome::Failed;
            if (!valid)
                co_return Outcome::Refused;
        }
        // A bound order whose payment waits in the queue: the cashier keeps
        // that one (sent as it was queued, nothing saved for the sync engine)
        // or withdraws it; an online payment beside it would pay the order twice.
        auto asking = askQueuedBeforeOnline(table);
        const std::optional<Outcome> ended = co_await std::move(asking);
        if (!self)
            co_return Outcome::Failed;
        if (ended)
            co_return *ended;
        clearOrderIds();
        setSelectedPaymentMethod(QStringLiteral("online"));
        // An isOffline hook that is not set counts as online.
        const bool offline = m_services.isOffline && m_services.isOffline();
        const bool boundDraft = table.hasServerOrder() && table.statusCode == OrderStatus::Draft;
        // Offline, a bound draft takes the local way below as well, since its update needs the
        // back office.
        if (!offline && boundDraft) {
            if (!m_services.api)
                throw std::runtime_error("The back-office client is not available");
            const qint64 boundId = table.orderId.trimmed().toLongLong();
            const CheckoutPayload payload = createOrderPayload(paid);
            auto updating = m_services.api->updateDraftOrder(boundId, payload.object().toVariantMap());
            const ApiOutcome<OrderResponse> updated = co_await std::move(updating);
            if (!self)
                co_return Outcome::Failed;
            if (!updated)
                throw std::runtime_error(updated.message.toStdString());
            setOrderSerialNo(updated->orderSerialNo);
            addOrderId(updated->id);
            // The amount collected, not the lines less the discount.
            auto recording = recordOnPlacedOrders(PaymentRecord {
                OrderPayloadBuilder::totalText(computeFinalTotal()), QStringLiteral("UPI"), transactionNo, {} });
            const bool recorded = co_await std::move(recording);
            if (!self || !recorded)
                co_return Outcome::Failed;
            auto reading = getOrderDataForPrint(updated->id);
            const std::optional<QJsonObject> data = co_await std::move(reading);
            if (!self)
                co_return Outcome::Failed;
            // Without order data the token and the bill are skipped, but the payment is already
            // recorded and the checkout still finishes.
            if (data) {
                syncTokenFromOrderData(*data);
                if (!m_printingHandledByCaller && m_services.printOrderReceipt) {
                    // A printer error is caught here; in the outer catch it would turn a recorded
                    // payment into a failed one.
                    try {
                        auto printing = m_services.printOrderReceipt(*data);
                        co_await std::move(printing);
                    } catch (const std::exception& e) {
                        warn(QStringLiteral("Printing the online payment's bill failed: ")
                            + QString::fromUtf8(e.what()));
                    }
                    if (!self)
                        co_return Outcome::Failed;
                }
            }
            finishPaidCart();
            if (!m_suppressSuccessNavigation) {
                AppSnackbar::instance().success(QStringLiteral("Online Payment Processed Successfully"));
                openSuccess();
            }
            // The flags are reset only after m_suppressSuccessNavigation has been read above.
            finishFlags();
            if (m_services.syncItemStocks)
                m_services.syncItemStocks();
            co_return Outcome::Placed;
        }
        // A new order, or a bound one that is not a draft: saved locally with
        // the paid payload (holding the bound id) and pushed by the sync engine.
        if (!m_ownedStore || !m_ownedStore->available()) {
            AppSnackbar::instance().error(QStringLiteral("Offline order service not available"));
            co_return Outcome::Failed;
        }
        auto checkout = checkoutNewOrder(paid, QStringLiteral("online"));
        const bool placed = co_await std::move(checkout);
        if (!self || !placed)
            co_return Outcome::Failed;
        if (!m_suppressSuccessNavigation) {
            if (offline)
                AppSnackbar::instance().warning(
                    QStringLiteral("Online payment order %1 created offline - will sync when online")
                        .arg(m_orderSerialNo));
            openSuccess();
        }
        finishFlags();
        co_return Outcome::Placed;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    warn(QStringLiteral("Error handling online payment: ") + error);
    // Logging needs only local text; from here on members are used, so the controller must still
    // exist.
    if (!self)
        co_return Outcome::Failed;
    // The back office made the order although the call failed: adopted and
    // paid once, never placed again.
    if (error.contains(QLatin1String("order_serial_no"))) {
        auto adopting = handleSuccessfulOrder(error,
            PaymentRecord { OrderPayloadBuilder::totalText(computeFinalTotal()), QStringLiteral("UPI"),
                transactionNo, QJsonArray() },
            false);
        const Outcome adopted = co_await std::move(adopting);
        co_return adopted;
    }
    AppSnackbar::instance().error(friendlyApiError(error));
    co_return Outcome::Failed;
}

// Answers true when upi_qr or payment_link is on. Being offline, having no client, a late answer
// and a failed one all give false, which leaves the caller with the standard online flow.
QCoro::Task<bool> PaymentController::gatewayCollectionAvailable()
{
    if (m_services.isOffline && m_services.isOffline())
        co_return false;
    if (!m_services.api)
        co_return false;
    auto asking = m_services.api->getPaymentOptions();
    auto bounded = boundedWait(std::move(asking), GatewayOptionsLimitMs, this);
    const std::optional<ApiResponse> answer = co_await std::move(bounded);
    if (!answer) {
        log(QStringLiteral("Payment options unavailable, using the standard Online flow: "
                           "TimeoutException after 0:00:04.000000: Future not completed"));
        co_return false;
    }
    if (!answer->success || !answer->data)
        co_return false;
    const QJsonObject options = answer->data->toObject();
    // toBool() takes only a JSON true; a missing key, 1 or "true" counts as off.
    co_return options.value(QStringLiteral("upi_qr")).toBool()
        || options.value(QStringLiteral("payment_link")).toBool();
}

// The question of askQueuedBeforeOnline() asked by itself, under its own startPayment() handle,
// which is let go on return. An empty answer means the online payment may go on; any outcome means
// it has ended.
QCoro::Task<std::optional<PaymentController::Outcome>> PaymentController::settleQueuedBeforeOnline()
{
    const std::shared_ptr<void> running = startPayment(QStringLiteral("online payment"));
    if (!running)
        co_return Outcome::Refused;
    auto asking = askQueuedBeforeOnline(m_services.context->tableBinding());
    const std::optional<Outcome> ended = co_await std::move(asking);
    co_return ended;
}

// Empty means go on with the online payment. An order with no server record, or a draft, has no
// question to ask. Otherwise "cancel" gives Refused, "keep" gives the outcome of payBoundOrder(),
// and any other choice lets the payment go on.
QCoro::Task<std::optional<PaymentController::Outcome>> PaymentController::askQueuedBeforeOnline(TableBinding table)
{
    if (!table.hasServerOrder() || table.statusCode == OrderStatus::Draft)
        co_return std::nullopt;
    QPointer<PaymentController> self(this);
    const qint64 boundId = table.orderId.trimmed().toLongLong();
    auto asking = m_queuedChoice->ask(boundId, OrderPayloadBuilder::totalText(computeFinalTotal()),
        QStringLiteral("ONLINE"), false, QStringLiteral("online"));
    const QString choice = co_await std::move(asking);
    // self is tested first: a controller destroyed while the question was open ends as a refusal.
    if (!self || choice == QLatin1String("cancel"))
        co_return Outcome::Refused;
    if (choice != QLatin1String("keep"))
        co_return std::nullopt;
    auto paying = payBoundOrder(true, boundId, choice);
    const Outcome outcome = co_await std::move(paying);
    co_return outcome;
}

// Reads the order whose id stands last in m_placedOrderIds; without placed ids the answer is empty
// and nothing is fetched.
QCoro::Task<std::optional<QJsonObject>> PaymentController::fetchPlacedOrderForCollection()
{
    if (m_placedOrderIds.isEmpty())
        co_return std::nullopt;
    auto reading = getOrderDataForPrint(m_placedOrderIds.last());
    std::optional<QJsonObject> data = co_await std::move(reading);
    co_return data;
}

// Records the given amount on an order that already exists, under a new number made with
// MANUAL_ONLINE_. An exception ends as Refused, not as an error for the caller; no member is used
// after the wait, so no check of the controller is needed.
QCoro::Task<MoneyOutcome> PaymentController::markOrderPaidOnlineManually(qint64 orderId, QString amount)
{
    try {
        const QString transactionNo
            = newTransactionNumber(QStringLiteral("MANUAL_ONLINE_"));
        auto recording = recordExistingOrderPayment(
            amount, orderId, QStringLiteral("ONLINE"), transactionNo, QJsonArray());
        const QVariantMap result = co_await std::move(recording);
        co_return MoneyAct::outcomeOf(result);
    } catch (const std::exception& e) {
        warn(QStringLiteral("Manual mark-as-paid failed: ") + QString::fromUtf8(e.what()));
    }
    co_return MoneyOutcome::Refused;
}

// Changes the state held here and records no payment. orderChanged comes last, so its receivers
// see the payment method and the receipt agree.
void PaymentController::markPlacedOrderPaid()
{
    m_selectedPaymentMethod = QStringLiteral("online");
    ReceiptPaymentState::markPaid(m_receiptSnapshot);
    emit orderChanged();
}
