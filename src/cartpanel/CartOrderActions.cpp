// Actions on the order the cart has loaded: complete it, send its e-bill,
// reprint it, or start a return or an exchange.
#include "CartActionsController.h"

#include "ApiService.h"
#include "CartController.h"
#include "CartPanelController.h"
#include "CartPrintFlow.h"

#include <QDebug>

#include <QCoro/QCoroSignal>

QCoro::Task<> CartActionsController::handleCompleteOrder()
{
    // A copy taken before the first wait: the cart may load another order while the dialog is
    // open, and the request must still go to the order that was confirmed.
    const LoadedOrderState order = bound();
    if (order.orderId.isEmpty()) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("No order ID found"));
        co_return;
    }
    // The coroutine can outlive the controller while it waits, so self is tested after each
    // co_await before a member is touched.
    QPointer<CartActionsController> self(this);
    const bool yes = co_await ask(QStringLiteral("Complete Order"),
        QStringLiteral("Are you sure you want to mark this order as delivered?"), QStringLiteral("Confirm"),
        QStringLiteral("Cancel"));
    if (!self || !yes)
        co_return;
    setProgress(true);
    // Preset to failure, so without an API service the run ends in the error branch with the
    // default text.
    QVariantMap answer { { QStringLiteral("success"), false } };
    if (m_api) {
        auto updating = m_api->updateOrderStatus(order.serverId(), 13);
        answer = co_await std::move(updating);
    }
    if (!self)
        co_return;
    setProgress(false);
    if (answer.value(QStringLiteral("success")).toBool()) {
        // The table status follows a successful answer only; after a failure it stays as it was.
        if (m_peers.setTableStatus)
            m_peers.setTableStatus(QStringLiteral("Delivered"));
        titled(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("Order marked as delivered successfully"));
    } else {
        // A message in the answer wins over the fixed text, which covers an answer without one.
        const QString message = answer.value(QStringLiteral("message")).toString();
        titled(QStringLiteral("error"), QStringLiteral("Error"),
            message.isEmpty() ? QStringLiteral("Failed to complete order") : message);
    }
}

QCoro::Task<> CartActionsController::handleEBill()
{
    const LoadedOrderState order = bound();
    if (order.orderId.isEmpty()) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("No order ID found"));
        co_return;
    }
    QPointer<CartActionsController> self(this);
    // Unlike completing an order, sending the bill asks for no confirmation. Progress is switched
    // off again once the answer is in, before the result is shown.
    setProgress(true);
    QVariantMap answer { { QStringLiteral("success"), false } };
    if (m_api) {
        auto sending = m_api->sendBill(order.serverId());
        answer = co_await std::move(sending);
    }
    if (!self)
        co_return;
    setProgress(false);
    // Read before the branch because both results prefer the text of the answer: an empty message
    // gives "Bill sent successfully" or "Failed to send bill".
    const QString message = answer.value(QStringLiteral("message")).toString();
    if (answer.value(QStringLiteral("success")).toBool())
        titled(QStringLiteral("success"), QStringLiteral("Success"),
            message.isEmpty() ? QStringLiteral("Bill sent successfully") : message);
    else
        titled(QStringLiteral("error"), QStringLiteral("Error"),
            message.isEmpty() ? QStringLiteral("Failed to send bill") : message);
}

// Works in two stages: get the order's details, then print them. The details come from the API
// first and from the local copy when that brings nothing; an error is shown only when both sources
// fail or the print itself does.
QCoro::Task<> CartActionsController::handleRePrint()
{
    const LoadedOrderState order = bound();
    if (order.orderId.isEmpty()) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("No order ID found"));
        co_return;
    }
    QPointer<CartActionsController> self(this);
    setProgress(true);
    // Stays empty after a failed fetch and also without an API service, so both cases lead to the
    // local copy below.
    std::optional<QJsonObject> details;
    if (m_api) {
        auto fetching = m_api->getOrderDetails(order.serverId());
        const ApiOutcome<QJsonObject> live = co_await std::move(fetching);
        if (!self)
            co_return;
        if (live)
            details = *live;
        else
            qWarning().noquote() << QStringLiteral("Reprint: live order fetch failed, trying the local copy: ")
                    + live.message;
    }
    if (!details && m_peers.localOrderDataForPrint) {
        auto reading = m_peers.localOrderDataForPrint(order.serverId());
        details = co_await std::move(reading);
        if (!self)
            co_return;
    }
    // Progress covers the fetching only; the printing below runs without it.
    setProgress(false);
    if (!details) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Failed to fetch order details"));
        co_return;
    }
    const OrderPrintServices& services = m_print->services();
    // Preset to a failure, so that a missing printBill service is reported through the same error
    // branch as a failed print.
    BillPrintOutcome printed = BillPrintOutcome::failed(QStringLiteral("No printer configured"));
    if (services.printBill) {
        auto printing = services.printBill(details->toVariantMap());
        printed = co_await std::move(printing);
        if (!self)
            co_return;
    }
    // Any other kind of outcome ends quietly here. The log gets the raw error, the message the
    // text that exceptionText makes of it.
    if (printed.kind == BillPrintOutcome::Kind::failed) {
        qWarning().noquote() << QStringLiteral("Error reprinting receipt: ") + printed.error;
        titled(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to reprint receipt: ") + CartPrintFlow::exceptionText(printed.error));
    }
}

// Handles both cases: a return first asks how to refund, while an exchange skips that dialog and
// is submitted with "store_credit".
QCoro::Task<> CartActionsController::processReturn(bool exchange)
{
    QPointer<CartActionsController> self(this);
    QString refund = QStringLiteral("store_credit");
    if (!exchange) {
        // Set before the signal, so that whoever reads the state on dialogsChanged finds the
        // dialog open.
        m_refundOpen = true;
        emit dialogsChanged();
        // Suspends until refundAnswered is emitted and takes its argument as the refund method. An
        // empty answer ends the run with nothing submitted.
        refund = co_await qCoro(this, &CartActionsController::refundAnswered);
        if (!self || refund.isEmpty())
            co_return;
    }
    if (!m_peers.submitReturn) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Returns are not available"));
        co_return;
    }
    auto submitting = m_peers.submitReturn(exchange ? QStringLiteral("exchange") : QStringLiteral("return"), refund);
    const bool done = co_await std::move(submitting);
    // self comes first because m_peers belongs to the controller. When done is false nothing more
    // is shown from here.
    if (self && done && m_peers.showReturnSuccess)
        m_peers.showReturnSuccess(exchange);
}
