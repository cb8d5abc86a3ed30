// The payment run of the cart panel: a print mode pressed, the payment taken
// and the bill printed, the dine-in progressive KOT, and Mark as paid.
#include "CartActionsController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "CartPanelController.h"
#include "CartPrintFlow.h"
#include "Clock.h"
#include "ReceiptUtils.h"
#include "PrintModes.h"
#include "SplitPayment.h"

#include <QDebug>

using Outcome = PaymentController::Outcome;

namespace {
// Shown when a background print has not finished within printBoundMs.
const QString kPrinterSilent = QStringLiteral(
    "The printer did not respond. The order is saved - please check the printer and reprint from Orders.");

// Reads a field that may arrive as text or as a number. Fifteen significant digits keep long
// numbers out of exponent form: 919876543210 stays as it is, where the default six digits would
// give "9.19877e+11". Null, missing and other types give an empty string, which the callers take
// as the sign to use their fallback.
QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

// A payment whose operation is not wired on this terminal.
QCoro::Task<Outcome> unavailable(QString what)
{
    // Returns the same task type as the real operations, so a caller can choose between the two in
    // one conditional expression and handle Failed as usual.
    qWarning().noquote() << QStringLiteral("[CartActions] ") + what + QStringLiteral(" is not wired");
    AppSnackbar::instance().error(QStringLiteral("This payment method is not available"));
    co_return Outcome::Failed;
}
}

void CartActionsController::payflow(qint64 startedAt, const QString& step) const
{
    // The offset comes from the monotonic clock: a run started at 5000 that logs at 5120 prints
    // "+120ms".
    qInfo().noquote() << QStringLiteral("[PAYFLOW +%1ms] ").arg(Clock::instance().monotonicMs() - startedAt) + step;
}

void CartActionsController::pressPrintMode(const QString& mode)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    pressFlow(mode);
}

// Decides which flow a press leads to. The mode is taken by value because the coroutine frame
// outlives the caller's reference. m_busyMode is tested but not set here, so two presses can both
// wait for the table; the flows below test it again, and the second press then stops there.
QCoro::Task<> CartActionsController::pressFlow(QString mode)
{
    if (!m_busyMode.isEmpty())
        co_return;
    QPointer<CartActionsController> self(this);
    if (m_peers.ensureTableSelected) {
        auto ensuring = m_peers.ensureTableSelected();
        const bool ready = co_await std::move(ensuring);
        if (!self || !ready)
            co_return;
    }
    // A dine-in KOT takes no payment and has its own flow; "kot" for other services goes through
    // doPaymentAndPrint.
    if (mode == QLatin1String("kot") && service() == QLatin1String("DINEIN")) {
        co_await doDineInProgressiveKot();
        co_return;
    }
    // An unset callback or an address of blanks counts as missing. The run ends after opening the
    // selection, so the mode has to be pressed again once an address is chosen.
    if (service() == QLatin1String("DELIVERY")
        && (!m_peers.deliveryAddress || m_peers.deliveryAddress().trimmed().isEmpty())) {
        if (m_peers.openAddressSelection)
            m_peers.openAddressSelection();
        co_return;
    }
    co_await doPaymentAndPrint(mode);
}

// Runs one payment from checks to clean-up: choose the method, mark the panel busy, prepare the
// payment controller, pay, then print, confirm and clear if the order was placed. Returns true
// only when this run placed an order and the controller was still there to see it.
QCoro::Task<bool> CartActionsController::doPaymentAndPrint(QString mode)
{
    // Tested again because pressFlow may have waited since its own check.
    if (!m_busyMode.isEmpty() || !m_payment)
        co_return false;
    // A tap that lands after the last payment emptied the cart pays nothing.
    if (m_cart && m_cart->items().isEmpty())
        co_return false;
    QPointer<CartActionsController> self(this);
    // Tracked apart from self, since either object can go while the payment is awaited and the
    // clean-up needs this one.
    QPointer<PaymentController> payment(m_payment);
    const bool unpaidKot = PrintModes::kotPlacesUnpaidOrder(mode, service());
    const QList<SplitPaymentLine> split = m_payment->splitLines();
    // A single line is no split, and an unpaid KOT ignores the split lines altogether.
    const bool isSplit = !unpaidKot && split.size() > 1;
    // Refused before any state is set, so there is nothing to undo.
    if (isSplit && !splitMatchesTotal()) {
        warnSplitStale();
        co_return false;
    }
    QString method;
    if (unpaidKot)
        method = QStringLiteral("due");
    else if (isSplit)
        method = QStringLiteral("cash");
    else if (!m_selectedMethod.isEmpty())
        method = m_selectedMethod;
    else
        method = m_selectedMethod = defaultPaymentMethod();
    // Set before the first wait of this method, which is what locks out a second press.
    m_busyMode = mode;
    emit changed();
    const qint64 started = Clock::instance().monotonicMs();
    payflow(started, QStringLiteral("start mode=") + mode);
    // These settings belong to this run alone. Whatever is set here has to be reset after the try
    // block, or the next payment would inherit it.
    m_payment->setSuppressSuccessNavigation(true);
    m_payment->setPrintingHandledByCaller(true);
    if (isSplit)
        m_payment->setConfirmedSplitLines(split);
    bool placed = false;
    try {
        payflow(started, QStringLiteral("payment handler starting (method=%1)").arg(method));
        // An unpaid KOT goes straight to handleDueBill with the SaveFirst route instead of through
        // pay(), whose due branch uses the payDue callback.
        auto paying = unpaidKot ? m_payment->handleDueBill(PaymentController::DueRoute::SaveFirst)
                                : pay(method, isSplit);
        const Outcome outcome = co_await std::move(paying);
        payflow(started, QStringLiteral("payment handler returned"));
        // Only this payment's own result counts: a serial number left from
        // an earlier order must never print or clear anything.
        placed = self && payment && outcome == Outcome::Placed;
        // The order of steps matters: the print has to start and the confirmation has to read the
        // total and serial number before clearOrderState() runs, because both describe the order
        // that is then cleared.
        if (placed) {
            const QString printMode = printModeFor(mode, m_peers.outletType ? m_peers.outletType() : QString());
            if (printMode == QLatin1String("none")) {
                payflow(started, QStringLiteral("no printing requested (place order)"));
            } else {
                payflow(started, QStringLiteral("print job starting in background (mode=%1)").arg(printMode));
                startBackgroundPrint(printMode);
            }
            if (m_peers.showOrderConfirmation)
                m_peers.showOrderConfirmation(
                    (m_peers.currency ? m_peers.currency() : AppConfig::currencySymbol())
                        + QString::number(payment->finalTotal(), 'f', 2),
                    payment->orderSerialNo());
            payflow(started, QStringLiteral("clearing cart state"));
            co_await clearOrderState();
            payflow(started, QStringLiteral("cart state cleared"));
            // Tested once more, as the controller may have gone during the clearing.
            if (self && m_peers.refreshOrders)
                m_peers.refreshOrders();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ _doPaymentAndPrint error: ") + QString::fromUtf8(e.what());
    }
    // Reached after success, failure and a caught exception alike, and even when the controller is
    // gone but the payment controller lives on. The split lines are dropped only for a placed
    // order, so a failed attempt can be repeated with the same split.
    if (payment) {
        payment->setSuppressSuccessNavigation(false);
        payment->setPrintingHandledByCaller(false);
        payment->setConfirmedSplitLines({});
        if (placed)
            payment->setSplitLines({});
    }
    if (!self)
        co_return placed;
    m_busyMode.clear();
    // The choice is dropped after a failure too, so the next press falls back to the default
    // method unless one is picked again.
    m_selectedMethod.clear();
    payflow(started, QStringLiteral("done - releasing button"));
    emit changed();
    co_return placed;
}

// Routes the payment by method; whatever is not cash, card or online is handled as a due bill. The
// split flag matters for online only, where it rules out the gateway.
QCoro::Task<Outcome> CartActionsController::pay(QString method, bool split)
{
    if (method == QLatin1String("cash")) {
        auto paying = m_payment->handleCashPayment();
        co_return co_await std::move(paying);
    }
    if (method == QLatin1String("card")) {
        auto paying = m_payment->handleCardPayment();
        co_return co_await std::move(paying);
    }
    if (method == QLatin1String("online")) {
        QPointer<CartActionsController> self(this);
        bool gateway = false;
        // Without the callback, or for a split, gateway stays false and payOnline takes the
        // payment.
        if (!split && m_peers.gatewayCollectionAvailable) {
            auto asking = m_peers.gatewayCollectionAvailable();
            gateway = co_await std::move(asking);
            if (!self)
                co_return Outcome::Failed;
        }
        if (gateway) {
            // A payment of the bound order waiting in the queue is kept or
            // withdrawn first: a link beside it would collect the order twice.
            auto settling = m_payment->settleQueuedBeforeOnline();
            const std::optional<Outcome> ended = co_await std::move(settling);
            if (!self)
                co_return Outcome::Failed;
            // A value means the queued payment has settled the matter and is the result of this
            // run; an empty optional lets the gateway collection go ahead.
            if (ended)
                co_return *ended;
            auto collecting = collectOnlineThroughGateway();
            co_return co_await std::move(collecting);
        }
        auto paying = m_peers.payOnline ? m_peers.payOnline() : unavailable(QStringLiteral("Online payment"));
        co_return co_await std::move(paying);
    }
    auto paying = m_peers.payDue ? m_peers.payDue() : unavailable(QStringLiteral("Due bill"));
    co_return co_await std::move(paying);
}

// Places the order as due first and then shows a payment link for it. The result is that of the
// placing, not of the collection: an order whose link stays unpaid still returns Placed, so the
// caller prints and clears as usual.
QCoro::Task<Outcome> CartActionsController::collectOnlineThroughGateway()
{
    QPointer<CartActionsController> self(this);
    if (m_peers.beginPlacingOrder)
        m_peers.beginPlacingOrder();
    auto placing = m_peers.payDue ? m_peers.payDue() : unavailable(QStringLiteral("Due bill"));
    const Outcome outcome = co_await std::move(placing);
    if (!self || !m_payment)
        co_return outcome;
    // The link needs an order id, so a placing without one ends here too. This is the one path on
    // which endPlacingOrder is called in this method.
    if (outcome != Outcome::Placed || m_payment->orderIds().isEmpty()) {
        if (m_peers.endPlacingOrder)
            m_peers.endPlacingOrder();
        co_return outcome;
    }
    std::optional<QJsonObject> order;
    if (m_peers.fetchPlacedOrderForCollection) {
        auto fetching = m_peers.fetchPlacedOrderForCollection();
        order = co_await std::move(fetching);
        if (!self || !m_payment)
            co_return outcome;
    }
    // A failed or unwired fetch becomes an empty object, so each lookup below yields an empty text
    // and falls back to the payment controller's own values.
    const QJsonObject data = order.value_or(QJsonObject());
    const QJsonObject customer = data.value(QStringLiteral("user")).toObject();
    const bool walkIn = ReceiptUtils::isWalkInCustomer(
        customer.value(QStringLiteral("name")).toString(), customer.value(QStringLiteral("email")).toString());
    const QString phone = jsonText(customer.value(QStringLiteral("phone")));
    QString amount = jsonText(data.value(QStringLiteral("total_currency_price")));
    if (amount.isEmpty())
        amount = QString::number(m_payment->finalTotal(), 'f', 2);
    // Tries the display number, then the serial number of the fetched order, then the serial
    // number the payment controller holds.
    QString number = jsonText(data.value(QStringLiteral("display_order_number")));
    if (number.isEmpty())
        number = jsonText(data.value(QStringLiteral("order_serial_no")));
    if (number.isEmpty())
        number = m_payment->orderSerialNo();
    const qint64 orderId = m_payment->orderIds().last();
    // The flag tells a real total of 0 from a missing one: "0" parses and is used, while an empty
    // text fails and finalTotal() takes its place.
    bool totalOk = false;
    const double total = jsonText(data.value(QStringLiteral("total"))).toDouble(&totalOk);
    const QString totalText = OrderPayloadBuilder::totalText(totalOk ? total : m_payment->finalTotal());

    PaymentLinkSetup setup;
    setup.orderId = QString::number(orderId);
    setup.orderNumber = number;
    setup.amountText = amount;
    // A walk-in customer gets no phone number even if the order data carries one.
    if (!walkIn && !phone.isEmpty())
        setup.customerPhone = phone;
    // The buttons hold a guarded pointer, so a press after the print flow is gone does nothing.
    QPointer<CartPrintFlow> print(m_print);
    setup.actions << PaymentLinkAction { QStringLiteral("Print Bill"), QStringLiteral("\U0001F9FE"),
        [print]() -> QCoro::Task<> {
            if (print)
                co_await print->printReceipt();
        } };
    // Retail gets the bill button alone.
    if (!isRetail())
        setup.actions << PaymentLinkAction { QStringLiteral("Print KOT"), QStringLiteral("\U0001F373"),
            [print]() -> QCoro::Task<> {
                if (print)
                    co_await print->printKOT();
            } };
    setup.onPaid = m_peers.markPlacedOrderPaid;
    // The callback, id and total are copied into the action, which therefore depends neither on
    // this controller nor on a later order.
    const auto markManually = m_peers.markOrderPaidOnlineManually;
    setup.onMarkPaid = [markManually, orderId, totalText]() -> QCoro::Task<MoneyOutcome> {
        if (!markManually)
            co_return MoneyOutcome::Refused;
        auto marking = markManually(orderId, totalText);
        co_return co_await std::move(marking);
    };
    auto* dialog = new PaymentLinkController(m_api, std::move(setup), m_peers.display, this);
    // Replaced before the signal, so that listeners find the new dialog when they react to it.
    m_link.replace(dialog);
    emit dialogsChanged();
    dialog->start();
    // The dialog may be destroyed while its result is awaited, and queued() is read from it
    // afterwards.
    QPointer<PaymentLinkController> shown(dialog);
    auto waiting = dialog->result();
    const bool paid = co_await std::move(waiting);
    if (!self)
        co_return outcome;
    emit dialogsChanged();
    // Three endings: paid sets the method to "online", a queued payment and an unpaid order each
    // show a warning. The order is placed in all three.
    if (paid && m_payment)
        m_payment->setSelectedPaymentMethod(QStringLiteral("online"));
    else if (shown && shown->queued())
        AppSnackbar::instance().warning(QStringLiteral("Payment queued (offline)"));
    else
        AppSnackbar::instance().warning(QStringLiteral("Order saved as unpaid. Collect the payment later from Orders."));
    co_return outcome;
}

void CartActionsController::startBackgroundPrint(const QString& mode)
{
    // The print takes its order data before it first waits, so the order
    // state can be cleared right after it starts; the bound only ends the
    // waiting, never the print.
    const auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine frame, whereas captures would die with the temporary lambda at the end of this
    // statement, while the print may still be waiting.
    [](QPointer<CartPrintFlow> flow, QString mode, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            // Any mode other than "bill_kot" and "kot" prints the receipt. An exception is logged
            // and still counts as done, so the warning below is left for a print that is still
            // pending when the time is up.
            if (flow && mode == QLatin1String("bill_kot"))
                co_await flow->printBoth();
            else if (flow && mode == QLatin1String("kot"))
                co_await flow->printKOT();
            else if (flow)
                co_await flow->printReceipt();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("[PAYFLOW] background print failed: ") + QString::fromUtf8(e.what());
        }
        *done = true;
    }(m_print, mode, done);
    // The flag is shared by the print and the timer, so it stays valid whichever of them ends
    // last.
    Clock::instance().schedule(printBoundMs, nullptr, [done] {
        if (!*done)
            AppSnackbar::instance().warning(kPrinterSilent);
    });
}

QCoro::Task<> CartActionsController::clearOrderState()
{
    // Without the callback the order state stays as it is and just a log line is written; the
    // callers go on either way.
    if (m_peers.clearAllData) {
        auto clearing = m_peers.clearAllData();
        co_await std::move(clearing);
    } else {
        qWarning() << "[CartActions] no order-state clearing is wired";
    }
}

// Sends the new lines of a dine-in order to the kitchen and prints them, with no payment. The
// steps are fire, print, clear, go to the menu, refresh; if firing reports false, the rest is
// skipped and the order stays loaded.
QCoro::Task<> CartActionsController::doDineInProgressiveKot()
{
    if (!m_busyMode.isEmpty())
        co_return;
    QPointer<CartActionsController> self(this);
    m_busyMode = QStringLiteral("kot");
    emit changed();
    // Collected before the firing, which may change the kitchen status of the lines. A line
    // without a status or with 0 is new: of three lines with none, 0 and 1, the first two are
    // taken.
    QList<CartItem> newLines;
    if (m_cart) {
        for (const CartItem& line : m_cart->items()) {
            if (!line.kitchenStatus || *line.kitchenStatus == 0)
                newLines << line;
        }
    }
    try {
        bool fired = false;
        if (m_peers.dineInProgressiveKot) {
            auto firing = m_peers.dineInProgressiveKot();
            fired = co_await std::move(firing);
        }
        if (self && fired) {
            if (newLines.isEmpty())
                qInfo() << "[CartActions] all items were already sent to the kitchen";
            // Awaited, unlike the background print after a payment. An exception from it skips the
            // clearing, so the order stays in the cart.
            co_await m_print->printKOT(newLines);
            if (self) {
                co_await clearOrderState();
                if (self && m_peers.goToMenu)
                    m_peers.goToMenu();
                if (self && m_peers.refreshOrders)
                    m_peers.refreshOrders();
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ _doDineInProgressiveKOT error: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_busyMode.clear();
    emit changed();
}

// Records a payment for an order through the markAsPaid callback, then clears the cart as after a
// sale. Nothing is printed here.
QCoro::Task<> CartActionsController::doMarkAsPaid()
{
    if (!m_busyMode.isEmpty() || !m_payment)
        co_return;
    QPointer<CartActionsController> self(this);
    const QList<SplitPaymentLine> split = m_payment->splitLines();
    QString method = m_selectedMethod;
    if (split.size() > 1) {
        if (!splitMatchesTotal()) {
            warnSplitStale();
            co_return;
        }
        // The callback takes a single method, so the dominant one stands for the split; the lines
        // themselves are passed on through setConfirmedSplitLines.
        method = SplitPayment::dominant(split).method;
    }
    // No default is filled in as in doPaymentAndPrint: the cashier has to name how the money came
    // in, and "due" is no such answer.
    if (method.isEmpty() || method == QLatin1String("due")) {
        AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Select Payment Method"),
            QStringLiteral("Please select Cash, Card or Online"), 2000);
        co_return;
    }
    // Shares the busy flag with the print modes, so neither flow can start while the other runs.
    m_busyMode = QStringLiteral("save");
    emit changed();
    if (split.size() > 1)
        m_payment->setConfirmedSplitLines(split);
    bool recorded = false;
    try {
        auto marking = m_peers.markAsPaid ? m_peers.markAsPaid(method) : unavailable(QStringLiteral("Mark as paid"));
        const Outcome outcome = co_await std::move(marking);
        // "Already paid" only warns: the order is done either way.
        recorded = outcome != Outcome::Failed;
        if (self && recorded) {
            co_await clearOrderState();
            if (self && m_peers.goToMenu)
                m_peers.goToMenu();
            if (self && m_peers.refreshOrders)
                m_peers.refreshOrders();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("_doMarkAsPaid error: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Also reached after a failure or a caught exception, so the buttons are released. The split
    // lines survive unless the payment was recorded, which leaves them ready for another attempt.
    m_busyMode.clear();
    m_selectedMethod.clear();
    if (m_payment) {
        m_payment->setConfirmedSplitLines({});
        if (recorded)
            m_payment->setSplitLines({});
    }
    emit changed();
}
