/*
 * Turns the events of the checkout client into payment status updates for the back office.
 * expectGatewayResult takes a snapshot of the orders, and the three handlers drop their event
 * while no snapshot is held, so it has to run before the gateway reports. A success goes through
 * the money ledger and clears the snapshot once the act is done; a failure is sent straight to the
 * API and leaves the snapshot in place.
 */
#include "PaymentService.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CheckoutCart.h"
#include "ClientOrderKey.h"
#include "DatabaseService.h"
#include "MoneyActRecorder.h"
#include "OrderPayloadBuilder.h"
#include "PaymentCheckout.h"
#include "PaymentController.h"
#include "ServiceRegistry.h"

#include <QDebug>

namespace {
void serviceLog(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[PaymentService] ") + line;
}

// A missing key and a null value both become empty text, so the handlers need only one emptiness
// test.
QString textOf(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}
}

PaymentService::PaymentService(PaymentController* payment, ApiService* api, CheckoutCart* cart,
    PaymentCheckout* checkout, QObject* parent)
    : QObject(parent)
    , m_payment(payment)
    , m_api(api)
    , m_cart(cart)
    , m_checkout(checkout)
{
}

PaymentService::~PaymentService() = default;

void PaymentService::onInit()
{
    if (!m_checkout)
        return;
    // The listeners are stored in the checkout client and may outlive this object; the guarded
    // pointer turns a late event into a no-op.
    QPointer<PaymentService> self(this);
    m_checkout->on(PaymentCheckout::Success, [self](const QVariantMap& response) {
        if (self)
            self->handlePaymentSuccess(response);
    });
    m_checkout->on(PaymentCheckout::Error, [self](const QVariantMap& response) {
        if (self)
            self->handlePaymentError(response);
    });
    m_checkout->on(PaymentCheckout::ExternalWallet, [self](const QVariantMap& response) {
        if (self)
            self->handleExternalWallet(response);
    });
}

void PaymentService::onClose()
{
    // m_checkout is a plain pointer, so the checkout client must still exist when this runs.
    if (m_checkout)
        m_checkout->clear();
}

void PaymentService::startPayment()
{
    if (!m_payment)
        return;
    // The controller is passed as a parameter, not captured: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement. The task is dropped, so the coroutine goes on by itself.
    [](QPointer<PaymentController> payment) -> QCoro::Task<> {
        auto paying = payment->handleOnlinePayment();
        co_await std::move(paying);
    }(m_payment);
}

void PaymentService::expectGatewayResult()
{
    if (!m_payment)
        return;
    // A second call replaces the earlier snapshot and draws a new transaction number.
    m_pending = Pending { m_payment->orderIds(), OrderPayloadBuilder::totalText(m_payment->finalTotal()),
        newTransactionNumber(QStringLiteral("ONLINE_")) };
}

// Takes the response by value because the coroutine can outlive the listener call that owns the
// map.
QCoro::Task<void> PaymentService::handlePaymentSuccess(QVariantMap response)
{
    const QString paymentId = textOf(response.value(QStringLiteral("paymentId")));
    if (!m_pending) {
        serviceLog(QStringLiteral("Payment success ignored: no gateway payment is pending"));
        co_return;
    }
    serviceLog(QStringLiteral("Payment Success: ") + paymentId);
    QPointer<PaymentService> self(this);
    // A copy, since m_pending can be replaced, or this object destroyed, while the recording is
    // awaited.
    const Pending payment = *m_pending;
    try {
        if (!m_api)
            throw std::runtime_error("The back-office client is not available");
        // The gateway took the money: its payment id is the act's key, so the
        // update of a report that comes again is a repeat the back office
        // knows, and an answer that never came leaves the act open in the
        // ledger. Not queued: the payment queue's replay closes its orders as
        // delivered, which an order just paid online is not.
        MoneyActRequest request;
        request.act = QStringLiteral("gateway|") + paymentId;
        // Orders 41 and 42 give orderId 41 plus the full list; order 41 alone gives just orderId.
        // With no orders, value(0) yields 0.
        request.orderId = payment.orderIds.value(0);
        if (payment.orderIds.size() > 1)
            request.orderIds = payment.orderIds;
        request.amount = payment.amount;
        request.method = QStringLiteral("ONLINE");
        request.makeKey = [paymentId] { return paymentId; };
        request.send = [api = QPointer<ApiService>(m_api), orderIds = payment.orderIds](
                           MoneyActEntry act) -> QCoro::Task<QVariantMap> {
            // The lost client is reported as an unsuccessful answer, in the shape of a back-office
            // reply, instead of as an exception.
            if (!api)
                co_return QVariantMap { { QStringLiteral("success"), false },
                    { QStringLiteral("message"), QStringLiteral("The back-office client is not available") } };
            co_return co_await api->updatePaymentStatus(
                act.amount, orderIds, act.method, QStringLiteral("success"), act.key);
        };
        std::function<DatabaseService*()> lookup
            = store ? store : [] { return ServiceRegistry::instance().find<DatabaseService>(); };
        auto recording = MoneyActRecorder(std::move(lookup)).record(std::move(request));
        const MoneyActEnd end = co_await std::move(recording);
        // Members may be touched after the await only if the service still exists.
        if (!self)
            co_return;
        // Leaving through the catch keeps m_pending set, so a repeated success report is accepted
        // again and runs under the same key.
        if (end.outcome != MoneyOutcome::Done)
            throw std::runtime_error(end.message.toStdString());
        // From here on a repeat of this report finds nothing pending and is ignored.
        m_pending.reset();
        if (m_cart)
            m_cart->clearCart();
        AppSnackbar::instance().showSolid(
            QStringLiteral("success"), QStringLiteral("Success"), QStringLiteral("Payment Successful"), NoticeMs);
        if (openOrderSuccess)
            openOrderSuccess();
        if (m_payment)
            m_payment->reset();
    } catch (const std::exception& e) {
        serviceLog(QStringLiteral("Error handling payment success: ") + QString::fromUtf8(e.what()));
        if (self)
            AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Error"),
                QStringLiteral("Payment recorded but status update failed. Please contact support."), WarningMs);
    }
}

void PaymentService::handlePaymentError(const QVariantMap& response)
{
    // The snapshot is not cleared on an error, so a later success within the same checkout is
    // still recorded for these orders.
    if (!m_pending) {
        serviceLog(QStringLiteral("Payment error ignored: no gateway payment is pending"));
        return;
    }
    QString message = textOf(response.value(QStringLiteral("message")));
    if (message.isEmpty())
        message = QStringLiteral("Unknown error occurred");
    const QString code = textOf(response.value(QStringLiteral("code")));
    serviceLog(QStringLiteral("Payment Error: ") + message
        + (code.isEmpty() ? QString() : QStringLiteral(" (code ") + code + QLatin1Char(')')));
    AppSnackbar::instance().showSolid(
        QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Payment Failed: ") + message, NoticeMs);
    // Not awaited: the coroutine gets its own copy of the snapshot and runs on after this handler
    // returns.
    updateFailedPayment(*m_pending);
}

// No guard on this object is needed after the await, because what follows uses no members.
QCoro::Task<void> PaymentService::updateFailedPayment(Pending payment)
{
    if (!m_api)
        co_return;
    try {
        // The payment's own transaction number; the gateway's code is in the log.
        auto updating = m_api->updatePaymentStatus(payment.amount, payment.orderIds,
            QStringLiteral("ONLINE"), QStringLiteral("failed"), payment.transactionNo);
        co_await std::move(updating);
    } catch (const std::exception& e) {
        serviceLog(QStringLiteral("Error updating failed payment status: ") + QString::fromUtf8(e.what()));
    }
}

void PaymentService::handleExternalWallet(const QVariantMap& response)
{
    // A wallet choice is only shown to the user; the payment stays pending until a success is
    // recorded.
    if (!m_pending) {
        serviceLog(QStringLiteral("External wallet event ignored: no gateway payment is pending"));
        return;
    }
    QString wallet = textOf(response.value(QStringLiteral("walletName")));
    if (wallet.isEmpty())
        wallet = QStringLiteral("Unknown wallet");
    AppSnackbar::instance().showSolid(QStringLiteral("info"), QStringLiteral("Info"),
        QStringLiteral("External Wallet Selected: ") + wallet, NoticeMs);
}
