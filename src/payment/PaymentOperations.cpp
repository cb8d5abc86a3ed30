// Cash and card payments of PaymentController: new orders through the
// local save, payments on orders the back office holds (queued when the
// network fails), the split, the cash drawer and the staff's error text.
#include "PaymentController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CheckoutCart.h"
#include "CheckoutContext.h"
#include "Clock.h"
#include "LocalOrderStore.h"
#include "OrderPayloadBuilder.h"
#include "SplitPayment.h"
#include "DatabaseService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QScopeGuard>

#include <cmath>

namespace {
void warn(const QString& line)
{
    qWarning().noquote() << QStringLiteral("[PaymentController] ") + line;
}

bool isNetworkFailure(const QString& message)
{
    const QString text = message.toLower();
    for (const char* word :
        { "socketexception", "connection", "host lookup", "network", "timeout", "timed out" }) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// "CASH", "CARD", or "UPI" for another dominant split method.
QString methodText(const SplitPaymentLine& line)
{
    if (line.method == QLatin1String("cash"))
        return QStringLiteral("CASH");
    if (line.method == QLatin1String("card"))
        return QStringLiteral("CARD");
    return QStringLiteral("UPI");
}
}

QString PaymentController::friendlyApiError(const QString& error)
{
    const QString fallback = QStringLiteral("Something went wrong. Please try again.");
    const qsizetype brace = error.indexOf(QLatin1Char('{'));
    if (brace < 0)
        return fallback;
    const QJsonObject answer = QJsonDocument::fromJson(error.mid(brace).toUtf8()).object();
    const QJsonValue errors = answer.value(QStringLiteral("errors"));
    if (errors.isObject()) {
        const QJsonObject map = errors.toObject();
        if (map.contains(QStringLiteral("address_id")))
            return QStringLiteral("Please select a customer with a delivery address");
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QJsonArray list = it.value().toArray();
            if (list.isEmpty())
                continue;
            const QString first = list.first().toVariant().toString();
            if (!first.startsWith(QLatin1String("validation.")))
                return first;
            break;
        }
    }
    const QString message = answer.value(QStringLiteral("message")).toString();
    if (!message.isEmpty() && !message.startsWith(QLatin1String("validation.")))
        return message;
    return fallback;
}

void PaymentController::scheduleCashDrawerOpen(qint64 delayMs)
{
    if (m_confirmedSplitLines.size() >= 2 && !SplitPayment::hasCash(m_confirmedSplitLines))
        return;
    if (!m_services.openCashDrawer)
        return;
    Clock::instance().schedule(delayMs, this, [open = m_services.openCashDrawer]() {
        [](std::function<QCoro::Task<bool>()> kick) -> QCoro::Task<> {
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

void PaymentController::finishPaidCart()
{
    captureReceiptDataFromCartInternal();
    m_finalTotal = computeFinalTotal();
    if (m_services.cart)
        m_services.cart->clearCart();
}

QCoro::Task<PaymentController::Outcome> PaymentController::pay(bool cash)
{
    const QString what = cash ? QStringLiteral("cash") : QStringLiteral("card");
    const std::shared_ptr<void> running = startPayment(what + QStringLiteral(" payment"));
    if (!running)
        co_return Outcome::Refused;
    QPointer<PaymentController> self(this);
    clearOrderIds();
    const TableBinding table = m_services.context->tableBinding();
    try {
        if (table.hasServerOrder() && table.paymentStatus == 5) {
            AppSnackbar::instance().warning(QStringLiteral("This order has already been paid."));
            co_return Outcome::Refused;
        }
        if (table.hasServerOrder() && table.statusCode != 34) {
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
        setSelectedPaymentMethod(split ? SplitPayment::dominant(m_confirmedSplitLines).method : what);
        const bool offline = m_services.isOffline && m_services.isOffline();
        // A bound draft is updated at the back office; a card taken offline
        // saves it locally instead (its payload keeps "order_id").
        if (table.hasServerOrder() && (cash || !offline)) {
            auto paying = payBoundDraft(cash, table.orderId.trimmed().toLongLong());
            const Outcome outcome = co_await std::move(paying);
            co_return outcome;
        }
        if (!m_ownedStore || !m_ownedStore->available()) {
            // Placing the order straight at the back office is not built here.
            AppSnackbar::instance().error(QStringLiteral("Offline order service not available"));
            co_return Outcome::Failed;
        }
        auto checkout = checkoutNewOrder(
            { true, cash ? PaymentMethod::Cash : PaymentMethod::Card }, m_selectedPaymentMethod);
        const bool placed = co_await std::move(checkout);
        if (!self || !placed)
            co_return Outcome::Failed;
        if (!cash && offline)
            AppSnackbar::instance().warning(
                QStringLiteral("Card order %1 created offline - will sync when online").arg(m_orderSerialNo));
        setSuppressSuccessNavigation(false);
        setPrintingHandledByCaller(false);
        if (cash)
            scheduleCashDrawerOpen();
        co_return Outcome::Placed;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        warn(QStringLiteral("Error handling %1 payment: %2").arg(what, error));
        if (self)
            AppSnackbar::instance().error(friendlyApiError(error));
    }
    co_return Outcome::Failed;
}

QCoro::Task<PaymentController::Outcome> PaymentController::payBoundOrder(bool cash, qint64 orderId)
{
    QPointer<PaymentController> self(this);
    const bool split = cash && m_confirmedSplitLines.size() >= 2;
    const QString method = !cash ? QStringLiteral("CARD")
        : split                  ? methodText(SplitPayment::dominant(m_confirmedSplitLines))
                                 : QStringLiteral("CASH");
    const QString transactionNo
        = (cash ? QStringLiteral("CASH_") : QStringLiteral("CARD_")) + QString::number(Clock::instance().epochMs());
    const QJsonArray payments
        = split ? SplitPayment::paymentsJson(m_confirmedSplitLines, transactionNo) : QJsonArray();
    // The amount collected, not the lines less the discount.
    const QString amount = OrderPayloadBuilder::totalText(computeFinalTotal());
    auto recording = recordExistingOrderPayment(amount, orderId, method, transactionNo, payments);
    const QVariantMap result = co_await std::move(recording);
    if (!self)
        co_return Outcome::Failed;
    if (!result.value(QStringLiteral("success")).toBool()) {
        const QString message = result.value(QStringLiteral("message")).toString();
        AppSnackbar::instance().error(
            message.isEmpty() ? QStringLiteral("Failed to record payment") : message);
        co_return Outcome::Failed;
    }
    setOrderSerialNo(m_services.context->tableBinding().orderNumber);
    addOrderId(orderId);
    setSelectedPaymentMethod(cash ? QStringLiteral("cash") : QStringLiteral("card"));
    finishPaidCart();
    if (!m_suppressSuccessNavigation)
        AppSnackbar::instance().success(cash ? QStringLiteral("Cash payment completed successfully!")
                                             : QStringLiteral("Card payment completed successfully!"));
    setSuppressSuccessNavigation(false);
    setPrintingHandledByCaller(false);
    if (cash)
        scheduleCashDrawerOpen();
    else if (m_services.syncItemStocks)
        QMetaObject::invokeMethod(this, [sync = m_services.syncItemStocks] { sync(); }, Qt::QueuedConnection);
    co_return Outcome::Placed;
}

QCoro::Task<PaymentController::Outcome> PaymentController::payBoundDraft(bool cash, qint64 orderId)
{
    QPointer<PaymentController> self(this);
    const QString transactionNo = (cash ? QStringLiteral("CASH_") : QStringLiteral("CARD_"))
        + QString::number(Clock::instance().epochMs());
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
    addOrderId(updated->id);
    const bool split = cash && m_confirmedSplitLines.size() >= 2;
    const QString method = !cash ? QStringLiteral("CARD")
        : split                  ? methodText(SplitPayment::dominant(m_confirmedSplitLines))
                                 : QStringLiteral("CASH");
    auto recording = m_services.api->updatePaymentStatus(OrderPayloadBuilder::totalText(computeFinalTotal()),
        m_placedOrderIds, method, QStringLiteral("success"), transactionNo,
        split ? SplitPayment::paymentsJson(m_confirmedSplitLines, transactionNo) : QJsonArray());
    const QVariantMap recorded = co_await std::move(recording);
    if (!self)
        co_return Outcome::Failed;
    if (!recorded.value(QStringLiteral("success")).toBool())
        throw std::runtime_error(recorded.value(QStringLiteral("message")).toString().toStdString());
    finishPaidCart();
    if (!m_suppressSuccessNavigation)
        AppSnackbar::instance().success(cash ? QStringLiteral("Cash Payment Recorded Successfully")
                                             : QStringLiteral("Card Payment Processed Successfully"));
    setSuppressSuccessNavigation(false);
    setPrintingHandledByCaller(false);
    if (cash)
        scheduleCashDrawerOpen();
    if (m_services.syncItemStocks)
        QMetaObject::invokeMethod(this, [sync = m_services.syncItemStocks] { sync(); }, Qt::QueuedConnection);
    co_return Outcome::Placed;
}

QCoro::Task<QVariantMap> PaymentController::recordExistingOrderPayment(
    QString amount, qint64 orderId, QString method, QString transactionNo, QJsonArray payments)
{
    QVariantMap answer { { QStringLiteral("success"), false },
        { QStringLiteral("message"), QStringLiteral("The back-office client is not available") } };
    if (m_services.api) {
        auto updating = m_services.api->updatePaymentStatus(
            amount, { orderId }, method, QStringLiteral("success"), transactionNo, payments);
        answer = co_await std::move(updating);
    }
    if (answer.value(QStringLiteral("success")).toBool())
        co_return answer;
    const QString message = answer.value(QStringLiteral("message")).toString();
    if (!isNetworkFailure(message) || !m_services.queuePaymentUpdate)
        co_return answer;
    QVariantMap update { { QStringLiteral("order_ids"), QVariantList { orderId } },
        { QStringLiteral("payment_status"), QStringLiteral("success") },
        { QStringLiteral("transaction_no"), transactionNo }, { QStringLiteral("amount"), amount },
        { QStringLiteral("payment_method"), method },
        { QStringLiteral("queued_at"), DatabaseService::isoLocal(Clock::instance().now()) } };
    if (!payments.isEmpty())
        update.insert(QStringLiteral("payments"), payments.toVariantList());
    if (!m_services.queuePaymentUpdate(update))
        co_return answer;
    co_return QVariantMap { { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("Payment queued (offline)") } };
}

QCoro::Task<bool> PaymentController::payConfirmedSplitIfAny()
{
    if (m_splitLines.size() < 2)
        co_return false;
    double sum = 0;
    for (const SplitPaymentLine& line : std::as_const(m_splitLines))
        sum += line.amount;
    if (std::fabs(sum - computeFinalTotal()) >= 0.01 - 1e-9) {
        m_splitLines.clear();
        AppSnackbar::instance().warning(
            QStringLiteral("Bill total changed — please set the split payment again"));
        co_return true;
    }
    m_confirmedSplitLines = m_splitLines;
    QPointer<PaymentController> self(this);
    auto reset = qScopeGuard([self] {
        if (self)
            self->m_confirmedSplitLines.clear();
    });
    auto paying = handleCashPayment();
    co_await std::move(paying);
    if (self && m_services.cart && m_services.cart->isEmpty())
        m_splitLines.clear();
    co_return true;
}
