/*
 * Sends e-bills and refunds for the selected order and reports how each ended. A press on the page
 * starts the e-bill directly, while a refund passes through askRefund(), answerRefund() and
 * processRefund() in that order. The two busy flags are set before the first wait and stop
 * repeated presses. This object or the orders controller may be gone when an answer arrives, so
 * after a wait the coroutines reach both only through QPointers. A refund goes through
 * MoneyActRecorder, and its outcome decides the notice, the marking of the order and the reload.
 */
#include "OrderBillActions.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "ClientOrderKey.h"
#include "MoneyAct.h"
#include "MoneyActRecorder.h"
#include "MoneyLedger.h"
#include "OrderDetailsPage.h"
#include "OrderPageHeader.h"
#include "OrdersController.h"
#include "ReceiptUtils.h"

#include <QDebug>
#include <QScopeGuard>

namespace {
void billNotice(const QString& title, const QString& message, const char* colour, bool top, qint64 ms = 3000)
{
    // The glyph hangs on the exact title: "Error" gets the error glyph, and other titles,
    // "Success" and "Not confirmed" among them, get the info one.
    AppSnackbar::instance().showNotice(title, message, QColor(QString::fromLatin1(colour)), ms, top,
        AppSnackbar::glyphFor(title == QLatin1String("Error") ? QStringLiteral("error") : QStringLiteral("info")));
}
} // namespace

OrderBillActions::OrderBillActions(
    OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_peers(std::move(peers))
{
}

void OrderBillActions::attach(OrderDetailsPage* page)
{
    connect(page, &OrderDetailsPage::actionRequested, this, [this](const QString& name) {
        if (name == QLatin1String("e-Bill"))
            sendEBill();
        else if (name == QLatin1String("Process Refund"))
            askRefund();
    });
}

void OrderBillActions::sendEBill()
{
    // eBill() does not test the flag itself, so calls should come through here. A QCoro task
    // starts running at once, so the flag is already set when eBill() first waits and returns.
    if (!m_sendingBill)
        eBill();
}

QCoro::Task<> OrderBillActions::eBill()
{
    const std::optional<OrderDetails> order = m_orders ? m_orders->selectedOrder() : std::nullopt;
    if (!order || !order->id) {
        billNotice(QStringLiteral("Error"), QStringLiteral("No order details available"), "#E53935", false);
        co_return;
    }
    const auto& user = order->user;
    if (ReceiptUtils::isWalkInCustomer(user && user->name ? QVariant(*user->name) : QVariant(),
            user && user->email ? QVariant(*user->email) : QVariant())) {
        billNotice(QStringLiteral("Info"), QStringLiteral("e-Bill is not available for walk-in customers"), "#FB8C00",
            false, 2000);
        co_return;
    }
    ApiService* api = m_peers->api ? m_peers->api() : nullptr;
    if (!api) {
        qWarning().noquote() << QStringLiteral("[OrderDetails] Error sending e-bill: no back-office client");
        billNotice(QStringLiteral("Error"), QStringLiteral("Failed to send e-bill: no back-office client"), "#E53935",
            false);
        co_return;
    }
    QPointer<OrderBillActions> self(this);
    m_sendingBill = true;
    emit busyChanged();
    auto sending = api->sendBill(*order->id);
    const QVariantMap answer = co_await std::move(sending);
    // The button is released before the notice. The notice does not need this object and is shown
    // even if it is gone.
    if (self) {
        self->m_sendingBill = false;
        emit self->busyChanged();
    }
    const QString message = answer.value(QStringLiteral("message")).toString();
    // An answer without "success" reads as false and so is told as an error, with whatever text
    // "message" holds.
    if (answer.value(QStringLiteral("success")).toBool())
        billNotice(QStringLiteral("Success"), message, "#43A047", false);
    else
        billNotice(QStringLiteral("Error"), message, "#FB8C00", false);
}

void OrderBillActions::askRefund()
{
    const std::optional<OrderDetails>& order = m_orders ? m_orders->selectedOrder() : std::nullopt;
    // Only while the page offers it: a refunded order is not refunded again.
    if (m_refunding || m_confirmOpen || !order
        || !OrderPageHeader::headerButtons(&*order).contains(QStringLiteral("Process Refund")))
        return;
    // The id is kept from the moment of asking, so a "yes" refunds the order the question was
    // about, even if the selection has changed since.
    m_refundOrderId = order->id;
    m_confirmOpen = true;
    emit refundConfirmChanged();
}

void OrderBillActions::answerRefund(bool yes)
{
    // The dialog may report its closing after a button has already answered. The first answer
    // clears the flag, so a second one does nothing.
    if (!m_confirmOpen)
        return;
    m_confirmOpen = false;
    emit refundConfirmChanged();
    if (yes && !m_refunding)
        processRefund(m_refundOrderId.value_or(0));
}

QCoro::Task<> OrderBillActions::processRefund(qint64 orderId)
{
    ApiService* api = m_peers->api ? m_peers->api() : nullptr;
    if (!api || m_refunding) {
        if (!api)
            billNotice(QStringLiteral("Error"), QStringLiteral("No back-office client"), "#E53935", true);
        co_return;
    }
    QPointer<OrderBillActions> self(this);
    QPointer<OrdersController> orders(m_orders);
    m_refunding = true;
    emit busyChanged();
    // The refund rests until the page shows the order as the refund left it.
    const auto done = qScopeGuard([self] {
        // This also covers the early return after a refusal, and an exception. This object may not
        // have outlived the waits, hence the test.
        if (self) {
            self->m_refunding = false;
            emit self->busyChanged();
        }
    });
    // One key per order's refund, reused until the order reads as refunded:
    // a refund the back office took is never sent as a new one.
    const std::function<DatabaseService*()> store = m_peers->store;
    QString taken;
    // Only a latest entry in the Taken state lends its key. With no entry, or one in another
    // state, the key stays empty and makeKey falls to newClientOrderKey.
    if (const std::optional<MoneyActEntry> last
        = MoneyLedger(store ? store() : nullptr).latest(orderId, QStringLiteral("refund"));
        last && last->state == MoneyActState::Taken)
        taken = last->key;
    MoneyActRequest request;
    request.kind = QStringLiteral("refund");
    // Order 42 gives "refund|42", the same text at each attempt for that order.
    request.act = QStringLiteral("refund|") + QString::number(orderId);
    request.orderId = orderId;
    request.makeKey = taken.isEmpty() ? std::function<QString()>(newClientOrderKey)
                                      : std::function<QString()>([taken] { return taken; });
    // The key sent is read from the act the recorder hands in; the request makes none of its own.
    request.send = [api = QPointer<ApiService>(api), orderId](MoneyActEntry act) {
        return MoneyActRecorder::resultOf(api->processRefund(QString::number(orderId), act.key));
    };
    auto refunding = MoneyActRecorder(store).record(std::move(request));
    const MoneyActEnd end = co_await std::move(refunding);
    const MoneyOutcome outcome = end.outcome;
    // Only a confirmed refund marks the order, and this comes before the reload, so the page need
    // not wait for the fresh copy.
    if (outcome == MoneyOutcome::Done && orders)
        orders->markSelectedRefunded(orderId);
    // These two outcomes leave the order as it was: it is neither marked nor reloaded.
    if (outcome == MoneyOutcome::Refused || outcome == MoneyOutcome::Unreachable) {
        billNotice(QStringLiteral("Error"), end.message, "#FB8C00", true);
        co_return;
    }
    if (outcome == MoneyOutcome::Done)
        billNotice(QStringLiteral("Refund Initiated"), QStringLiteral("Refund has been initiated successfully"),
            "#1E88E5", true);
    else
        billNotice(QStringLiteral("Not confirmed"),
            QStringLiteral("The refund may have been initiated. Check the order before refunding again."), "#FB8C00",
            true);
    // Both a confirmed and an unclear refund reload the order, so the user can see what the back
    // office holds. The refund stays busy during this wait, which keeps the button resting.
    if (orders) {
        auto reloading = orders->fetchOrderDetails(orderId);
        co_await std::move(reloading);
    }
}
