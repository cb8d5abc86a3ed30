/*
 * Drives the payment card of the order page: paying, the payment link, and changing the method.
 * rebuild() copies the selected order into m_order and derives the card, its queued or refused row
 * and the watcher from it. A payment goes from payNow and choose through runRoute to singlePayment
 * or splitPayment, which ask m_queuedChoice before they hand over to recordPayment. m_paying bars
 * a second payment while one runs. Coroutines that use members after a co_await first test a
 * QPointer, because the section can be deleted while they wait.
 */
#include "OrderPaymentSection.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "ClientOrderKey.h"
#include "Clock.h"
#include "MoneyAct.h"
#include "OrderPaymentRows.h"
#include "OrderStates.h"
#include "OrdersController.h"
#include "QueuedPayments.h"
#include "ReceiptUtils.h"
#include "SplitPayment.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QScopeGuard>

namespace {
const QString kPaymentTag = QStringLiteral("[OrderDetails] ");

// The wording of one way to pay; done is the text of the success notice.
struct PaymentRoute {
    QString method; // sent as the payment method and the transaction prefix
    QString name; // "cash" as the log and the failure notice name it
    QString done;
};

// Keys are expected in lower case, and anything other than "card" and "online" counts as cash.
PaymentRoute paymentRoute(const QString& route)
{
    if (route == QLatin1String("card"))
        return { QStringLiteral("CARD"), QStringLiteral("card"), QStringLiteral("Card Payment Recorded Successfully") };
    if (route == QLatin1String("online"))
        return { QStringLiteral("ONLINE"), QStringLiteral("online"),
            QStringLiteral("Online Payment Recorded Successfully") };
    return { QStringLiteral("CASH"), QStringLiteral("cash"), QStringLiteral("Cash Payment Recorded Successfully") };
}

// The route of a payment as it was sent (a queued one keeps its own).
PaymentRoute paidRoute(const MoneyActEntry& act)
{
    // Lines mark a split. Its method names just the dominant line, so going by the method would
    // announce a plain cash or card payment.
    if (!act.lines.isEmpty())
        return { act.method, QStringLiteral("split"), QStringLiteral("Split Payment Recorded Successfully") };
    return paymentRoute(act.method.toLower());
}

void paymentRecordedNotice(const QString& message)
{
    AppSnackbar::instance().showNotice(QStringLiteral("Success"), message, QColor(QStringLiteral("#43A047")), 3000,
        true, AppSnackbar::glyphFor(QStringLiteral("success")));
}

// Asks for a check where the failure notice invites another try: the money may already be booked,
// and a second payment would collect it twice.
void paymentUnconfirmedNotice(const QString& name)
{
    AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Not confirmed"),
        QStringLiteral("The %1 payment may have been recorded. Check the order before collecting again.").arg(name),
        3000);
}

void paymentQueuedNotice(const QString& name)
{
    AppSnackbar::instance().showTitled(QStringLiteral("warning"), QStringLiteral("Payment queued"),
        QStringLiteral("The %1 payment is queued and will be sent when the back office can be reached").arg(name),
        3000);
}

void paymentFailedNotice(const QString& name)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"),
        QStringLiteral("Failed to process %1 payment. Please try again.").arg(name), 2000);
}
} // namespace

// The recorder and the queued choice read m_peers, because the parameter has been moved from by
// then. m_peers must therefore be declared before both in the class, and peers must not be null.
OrderPaymentSection::OrderPaymentSection(
    OrdersController* orders, std::shared_ptr<const OrderActionPeers> peers, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_peers(std::move(peers))
    , m_recorder(m_peers->store)
    , m_queuedChoice(new QueuedChoice(m_peers->store, [this](const QString& ref) { return withdraw(ref); }, this))
{
    connect(m_queuedChoice, &QueuedChoice::changed, this, &OrderPaymentSection::dialogsChanged);
    if (m_orders)
        connect(m_orders, &OrdersController::selectedOrderChanged, this, &OrderPaymentSection::rebuild);
    // Called by hand once, since the signal reports later changes of the selection and not the
    // order already selected.
    rebuild();
}

OrderPaymentSection::~OrderPaymentSection() = default;

QVariantList OrderPaymentSection::changeOptions() const
{
    // Both texts are narrow literals and are decoded as UTF-8, which the icons need. The codes are
    // the ones selectMethod takes and confirmChangeFlow sends.
    const auto option = [](int code, const char* label, const char* icon) {
        return QVariantMap { { QStringLiteral("code"), code }, { QStringLiteral("label"), QString::fromUtf8(label) },
            { QStringLiteral("icon"), QString::fromUtf8(icon) } };
    };
    return { option(1, "Cash", "\U0001F4B5"), option(2, "Card", "\U0001F4B3"),
        option(3, "Mobile Banking / UPI", "\U0001F4F1"), option(4, "Other", "\u22EF") };
}

// The card is made anew on each call, so a queued or refused row from an earlier state cannot
// linger. Callers run it after anything that may have changed the local queue or the ledger.
void OrderPaymentSection::rebuild()
{
    m_order = m_orders ? m_orders->selectedOrder() : std::nullopt;
    const QString symbol = m_peers->currencySymbol ? m_peers->currencySymbol() : AppConfig::currencySymbol();
    m_card = m_order ? OrderPaymentRows::card(*m_order, symbol) : QVariantMap {};
    // Kept for the watcher's notice: the display number, else the serial number, else an empty
    // text. It is left untouched when no order is selected.
    if (m_order)
        m_paidNumber = m_order->displayOrderNumber.value_or(m_order->orderSerialNo.value_or(QString()));
    // An unpaid order whose payment waits in the local queue says so, under
    // its status.
    if (m_order && m_order->id && m_peers->store
        && m_card.value(QStringLiteral("buttons")).toStringList().contains(QStringLiteral("Pay Now"))) {
        // Reached for an unpaid order with an id, as "Pay Now" is on the card of an unpaid order
        // and no other.
        const QVariantList waiting = QueuedPayments::forOrder(m_peers->store(), *m_order->id);
        if (!waiting.isEmpty()) {
            // The first waiting payment is the one shown, and its reference is the one that
            // Withdraw acts on.
            const QVariantMap update = waiting.first().toMap();
            const QString ref = update.value(QStringLiteral("transaction_no")).toString();
            QVariantList rows = m_card.value(QStringLiteral("rows")).toList();
            rows.insert(qMin<qsizetype>(1, rows.size()),
                QVariantMap { { QStringLiteral("label"), QStringLiteral("Payment Queued") },
                    { QStringLiteral("value"),
                        update.value(QStringLiteral("payment_method")).toString() + QStringLiteral(" · Ref ") + ref } });
            // value() handed out a copy, so the longer list has to be put back into the card.
            m_card.insert(QStringLiteral("rows"), rows);
            m_card.insert(QStringLiteral("queued"), ref);
            QStringList buttons = m_card.value(QStringLiteral("buttons")).toStringList();
            buttons.append(QStringLiteral("Withdraw"));
            m_card.insert(QStringLiteral("buttons"), buttons);
        } else if (const std::optional<MoneyActEntry> last = ledger().latest(*m_order->id);
                   last && last->state == MoneyActState::Refused) {
            // The back office said no to the last payment: told, and Pay Now is offered again.
            QVariantList rows = m_card.value(QStringLiteral("rows")).toList();
            // Looked for when nothing waits in the queue, so a card shows either a queued row or a
            // refused row, not both.
            rows.insert(qMin<qsizetype>(1, rows.size()),
                QVariantMap { { QStringLiteral("label"), QStringLiteral("Payment Refused") },
                    { QStringLiteral("value"),
                        last->method + QStringLiteral(" · ")
                            + (last->message.isEmpty() ? QStringLiteral("refused by the back office") : last->message) } });
            m_card.insert(QStringLiteral("rows"), rows);
            m_card.insert(QStringLiteral("refused"), last->key);
        }
    }
    // The watcher lives while the card shows an unpaid order with an id.
    if (m_card.value(QStringLiteral("watch")).toBool()) {
        // The watch flag is set just for an order with an id, so both dereferences hold.
        const QString id = QString::number(*m_order->id);
        if (m_watcher) {
            m_watcher->setOrderId(id);
        } else {
            QPointer<OrderPaymentSection> self(this);
            // The callback reads m_order when it fires, not the order the watcher was made for,
            // because setOrderId may have moved the watcher to another order since. The order can
            // also be gone by then, hence the three tests.
            m_watcher = new UnpaidPaymentWatcher(m_peers->api ? m_peers->api() : nullptr, id,
                [self] {
                    if (!self || !self->m_order || !self->m_order->id)
                        return;
                    self->reload(*self->m_order->id);
                    AppSnackbar::instance().success(QStringLiteral("Payment received online for order ") + self->m_paidNumber);
                },
                watchIntervalMs, this);
        }
    } else if (m_watcher) {
        // Reached when the order no longer shows as unpaid, has no id or is not selected any more.
        delete m_watcher.data();
    }
    emit cardChanged();
}

void OrderPaymentSection::reload(qint64 orderId)
{
    if (m_orders)
        m_orders->fetchOrderDetails(orderId); // not waited for
}

// Sends one payment and sees to all that follows it: closing, notice and reload. What is needed
// after the waits is held in locals, so these steps go on even if the section is deleted;
// rebuild() alone depends on self.
QCoro::Task<OrderPaymentSection::PaymentEnd> OrderPaymentSection::recordPayment(PaymentAct act, QString prefix)
{
    QPointer<OrderPaymentSection> self(this);
    QPointer<OrdersController> orders(m_orders);
    const std::shared_ptr<const OrderActionPeers> peers = m_peers;
    // Read before the first wait, because another order may be selected by the time the payment is
    // done.
    const bool dineIn = orders && orders->selectedOrder()
        && orders->selectedOrder()->orderType == OrderTypeCode::DineIn;
    MoneyActRequest request = MoneyActRecorder::payment(act.orderId, act.amountText, act.method, act.lines, peers->api);
    // The key is handed over as a function, so a number is made when the recorder asks for one. A
    // cash payment passes on the prefix "CASH_", a split "SPLIT_".
    request.makeKey = [prefix] { return newTransactionNumber(prefix + QLatin1Char('_')); };
    if (peers->queuePaymentUpdate)
        request.queue = m_recorder.paymentQueue(peers->queuePaymentUpdate);
    auto recording = m_recorder.record(std::move(request));
    const MoneyActEnd end = co_await std::move(recording);
    // A paid dine-in order is closed and its table freed; one queued stays
    // open until the sync engine sends it.
    if (end.outcome == MoneyOutcome::Done && dineIn) {
        if (ApiService* api = peers->api ? peers->api() : nullptr) {
            auto closing = api->updateOrderStatus(act.orderId, 13);
            const QVariantMap closed = co_await std::move(closing);
            // A failed close is logged and changes nothing else: the payment stands, so the
            // outcome stays Done and the sections are still reloaded.
            if (!closed.value(QStringLiteral("success")).toBool())
                qWarning().noquote() << kPaymentTag
                        + QStringLiteral("Payment recorded but failed to close order %1: %2")
                              .arg(act.orderId)
                              .arg(closed.value(QStringLiteral("message")).toString());
        }
        if (peers->reloadSections) {
            auto reloading = peers->reloadSections();
            co_await std::move(reloading);
        }
    }
    // The card shows the queue and the ledger as the act left them.
    if (self)
        rebuild();
    // Taken from end.act and not from act, because the payment that was sent can differ from the
    // one asked for when one was already waiting.
    const PaymentRoute r = paidRoute(end.act);
    // A payment queued the first time is told as the route's success; sent
    // again and still unanswered, it is told as waiting.
    if (end.outcome == MoneyOutcome::Done || (end.outcome == MoneyOutcome::Queued && !end.wasQueued))
        paymentRecordedNotice(r.done);
    else if (end.outcome == MoneyOutcome::Queued)
        paymentQueuedNotice(r.name);
    else if (end.outcome == MoneyOutcome::Unconfirmed)
        paymentUnconfirmedNotice(r.name);
    // The buttons rest until the page shows how the order now stands.
    if (orders && end.outcome != MoneyOutcome::Refused && end.outcome != MoneyOutcome::Unreachable) {
        // An unconfirmed payment reloads the order too, since it may have gone through. Waiting
        // here keeps m_paying set in the callers until the reload is over.
        auto reloading = orders->fetchOrderDetails(act.orderId);
        co_await std::move(reloading);
    }
    // A refused or unreachable payment has had no notice so far; the callers decide whether to
    // show one.
    co_return PaymentEnd { end.outcome, end.message };
}

// Made for each use, so it works on the store as the callback gives it at that moment.
MoneyLedger OrderPaymentSection::ledger() const
{
    return MoneyLedger(m_peers->store ? m_peers->store() : nullptr);
}

bool OrderPaymentSection::withdraw(const QString& ref)
{
    const bool withdrawn = QueuedChoice::withdrawQueued(m_peers->store ? m_peers->store() : nullptr, ref);
    // Runs whether or not the entry could be withdrawn, so the card shows the queue as it now is.
    rebuild();
    return withdrawn;
}

void OrderPaymentSection::withdrawQueued()
{
    // Empty unless the card shows a queued row. A running payment bars the withdrawal, as it may
    // be sending that very entry.
    const QString ref = m_card.value(QStringLiteral("queued")).toString();
    if (!ref.isEmpty() && !m_paying)
        withdraw(ref);
}

void OrderPaymentSection::answerQueuedChoice(const QString& answer)
{
    m_queuedChoice->answer(answer);
}

void OrderPaymentSection::setPaying(bool paying)
{
    if (m_paying == paying)
        return;
    m_paying = paying;
    emit busyChanged();
}

// ------------------------------------------------------------ Pay Now

void OrderPaymentSection::payNow()
{
    if (!m_order || m_paying || m_pickerOpen)
        return;
    // The payment goes by the order as it stood when the picker opened, even if rebuild() replaces
    // m_order while the user is choosing.
    m_pickerOrder = m_order;
    m_pickerOpen = true;
    emit dialogsChanged();
}

void OrderPaymentSection::closeMethodPicker()
{
    if (!m_pickerOpen)
        return;
    m_pickerOpen = false;
    emit dialogsChanged();
}

void OrderPaymentSection::choose(const QString& route)
{
    if (!m_pickerOpen || m_paying)
        return;
    // Not awaited, but the coroutine runs at once up to its first wait. The picker is therefore
    // closed and m_paying set before this call returns, and a second tap finds the way barred.
    chooseFlow(route);
}

// The route is taken by value, because a reference to the caller's string could dangle after the
// first wait.
QCoro::Task<> OrderPaymentSection::chooseFlow(QString route)
{
    m_pickerOpen = false;
    emit dialogsChanged();
    auto runs = runRoute(std::move(route));
    co_await std::move(runs);
}

QCoro::Task<> OrderPaymentSection::runRoute(QString route)
{
    if (m_paying || !m_pickerOrder)
        co_return;
    // A copy in the coroutine's own frame, which stays valid if the section goes away during a
    // wait.
    const OrderDetails order = *m_pickerOrder;
    QPointer<OrderPaymentSection> self(this);
    setPaying(true);
    // Clears m_paying on each way out, early returns included. It holds a QPointer because the
    // coroutine can outlive the section.
    const auto done = qScopeGuard([self] {
        if (self)
            self->setPaying(false);
    });
    if (route == QLatin1String("split")) {
        auto splitting = splitPayment(order);
        co_await std::move(splitting);
        co_return;
    }
    // The split route has left above and does not wait; the single routes send nothing until this
    // pause is over.
    co_await Clock::instance().sleep(dialogCloseMs);
    if (!self)
        co_return;
    const PaymentRoute r = paymentRoute(route);
    // Digits and the point only, so "₹1,250.00" is 1250; a total that does
    // not read records nothing.
    const std::optional<double> amount = OrderPaymentRows::payableTotal(order);
    // Starts out as a refusal, so a total that cannot be read takes the same path to the log and
    // the notice as a failed payment, with nothing sent.
    PaymentEnd end { MoneyOutcome::Refused,
        QStringLiteral("The total \"%1\" is not an amount").arg(order.totalCurrencyPrice.value_or(QString())) };
    if (amount) {
        auto paying = singlePayment(route, order.id.value_or(0), *amount);
        end = co_await std::move(paying);
        if (!self)
            co_return;
    }
    if (end.failed()) {
        qWarning().noquote() << kPaymentTag + QStringLiteral("Error handling %1 payment: ").arg(r.name) + end.message;
        paymentFailedNotice(r.name);
    }
}

// Shared by the picker's single routes and the link dialog's "paid" step. Route "card" with 1250
// becomes an act with the amount "1250.0", the method "CARD" and the same word as its number
// prefix.
QCoro::Task<OrderPaymentSection::PaymentEnd> OrderPaymentSection::singlePayment(
    QString route, qint64 orderId, double amount)
{
    const PaymentRoute r = paymentRoute(route);
    const PaymentAct act { orderId, OrderPaymentRows::amountText(amount), r.method };
    QPointer<OrderPaymentSection> self(this);
    auto asking = m_queuedChoice->ask(orderId, act.amountText, r.method, false, r.name);
    const QString choice = co_await std::move(asking);
    // The third field is set here and nowhere else, which tells a payment called off before
    // sending from one the back office refused.
    if (!self || choice == QLatin1String("cancel"))
        co_return PaymentEnd { MoneyOutcome::Refused, QStringLiteral("Nothing was sent"), true };
    auto recording = recordPayment(act, r.method);
    co_return co_await std::move(recording);
}

QCoro::Task<> OrderPaymentSection::splitPayment(OrderDetails order)
{
    // A split divides the rounded total, while the single routes use the plain one. With "₹250.00"
    // rounded from "₹249.60", a split covers 250 and a card payment 249.6.
    const std::optional<double> amount = OrderPaymentRows::splitTotal(order);
    const QString failureLog = QStringLiteral("Error handling split payment: ");
    if (!amount) {
        qWarning().noquote() << kPaymentTag + failureLog
                + QStringLiteral("the total \"%1\" is not an amount")
                      .arg(order.roundedTotalCurrencyPrice.value_or(order.totalCurrencyPrice.value_or(QString())));
        paymentFailedNotice(QStringLiteral("split"));
        co_return;
    }
    QPointer<OrderPaymentSection> self(this);
    auto asking = m_queuedChoice->ask(
        order.id.value_or(0), OrderPaymentRows::amountText(*amount), {}, true, QStringLiteral("split payment"));
    const QString choice = co_await std::move(asking);
    if (!self || choice == QLatin1String("cancel"))
        co_return;
    // Has neither method nor lines yet: it serves to find and resend a waiting payment. A new
    // division gets its own act further down.
    const PaymentAct act { order.id.value_or(0), OrderPaymentRows::amountText(*amount) };
    // Looked up after the question, because the answer may have withdrawn the entry from the
    // queue.
    if (QueuedPayments::find(m_peers->store ? m_peers->store() : nullptr, act.orderId, act.amountText)) {
        // The order's payment waits in the queue: no second division.
        auto resending = recordPayment(act, QStringLiteral("SPLIT"));
        const PaymentEnd end = co_await std::move(resending);
        if (self && end.failed()) {
            qWarning().noquote() << kPaymentTag + failureLog + end.message;
            paymentFailedNotice(QStringLiteral("split"));
        }
        co_return;
    }
    const QString symbol = m_peers->currencySymbol ? m_peers->currencySymbol() : AppConfig::currencySymbol();
    auto picking = pickSplitPayment(*amount, OrderPaymentRows::currencySymbol(order, symbol));
    const QList<SplitPaymentLine> lines = co_await std::move(picking);
    // An empty list means the dialog was not confirmed or the amount was not above zero; nothing
    // is sent and no notice appears.
    if (!self || lines.isEmpty())
        co_return;
    // The act has room for one method, so it names that of the dominant line, and the whole
    // division travels in the lines.
    PaymentAct split { act.orderId, act.amountText, SplitPayment::methodText(SplitPayment::dominant(lines)) };
    // The lines are part of the act: another division is another payment.
    for (const SplitPaymentLine& line : lines)
        split.lines.append(line.toJson());
    auto recording = recordPayment(split, QStringLiteral("SPLIT"));
    const PaymentEnd end = co_await std::move(recording);
    if (!self || !end.failed())
        co_return;
    qWarning().noquote() << kPaymentTag + failureLog + end.message;
    paymentFailedNotice(QStringLiteral("split"));
}

QCoro::Task<QList<SplitPaymentLine>> OrderPaymentSection::pickSplitPayment(double amount, QString currency)
{
    // There is nothing to divide, so no dialog opens and the caller sees the same empty list as
    // after a cancel.
    if (amount <= 0)
        co_return {};
    QPointer<OrderPaymentSection> self(this);
    auto* dialog = new SplitPaymentController({ QStringLiteral("cash"), QStringLiteral("card") }, amount, {},
        { QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("online") }, currency, this);
    m_split.replace(dialog);
    emit dialogsChanged();
    // Resumes when the dialog emits finished, whose argument is the answer. The dialog is a child
    // of the section, so self has to be tested before the dialog is touched again.
    const bool confirmed = co_await qCoro(dialog, &SplitPaymentController::finished);
    if (!self)
        co_return {};
    emit dialogsChanged();
    co_return confirmed ? dialog->result() : QList<SplitPaymentLine> {};
}

// ------------------------------------------------------------ Link / QR

void OrderPaymentSection::openPaymentLink()
{
    if (!m_order || !m_order->id || m_paying || linkOpen())
        return;
    const OrderDetails order = *m_order;
    const qint64 orderId = *order.id;
    const std::optional<orderdetails::User>& user = order.user;
    const bool walkIn = ReceiptUtils::isWalkInCustomer(user && user->name ? QVariant(*user->name) : QVariant(),
        user && user->email ? QVariant(*user->email) : QVariant());
    PaymentLinkSetup setup;
    setup.orderId = QString::number(orderId);
    // Falls back from the display number to the serial number and at last to the id, so the dialog
    // has a number to show in each case.
    setup.orderNumber = order.displayOrderNumber.value_or(order.orderSerialNo.value_or(setup.orderId));
    setup.amountText = order.totalCurrencyPrice.value_or(QString());
    // For a walk-in customer the phone and name stay unset in the setup.
    if (!walkIn) {
        setup.customerPhone = user->phone;
        setup.customerName = user->name;
    }
    QPointer<OrderPaymentSection> self(this);
    setup.onPaid = [self, orderId] {
        if (self)
            self->reload(orderId);
    };
    // The order is captured as it stood when the link was opened. Captures live in the lambda
    // object, not in the coroutine, so they are used before the co_await and not after it.
    setup.onMarkPaid = [self, order]() -> QCoro::Task<MoneyOutcome> {
        if (!self)
            co_return MoneyOutcome::Refused;
        auto marking = self->markPaidOnline(order);
        co_return co_await std::move(marking);
    };
    auto* dialog = new PaymentLinkController(m_peers->api ? m_peers->api() : nullptr, std::move(setup),
        m_peers->display, this);
    connect(dialog, &PaymentLinkController::closed, this, &OrderPaymentSection::dialogsChanged);
    m_link.replace(dialog);
    emit dialogsChanged();
    // Comes last, so that anything the dialog emits on starting finds it connected and stored in
    // m_link.
    dialog->start();
}

QCoro::Task<MoneyOutcome> OrderPaymentSection::markPaidOnline(OrderDetails order)
{
    // An open link dialog does not bar "Pay Now", so another payment may be running when the
    // dialog asks for this one.
    if (!order.id || m_paying)
        co_return MoneyOutcome::Refused;
    // An absent total is an empty text here and gives no amount, where payableTotal would give 0.
    const std::optional<double> amount = OrderPaymentRows::readAmount(order.totalCurrencyPrice.value_or(QString()));
    if (!amount) {
        qWarning().noquote() << kPaymentTag
                + QStringLiteral("Error handling online payment: the total \"%1\" is not an amount")
                      .arg(order.totalCurrencyPrice.value_or(QString()));
        co_return MoneyOutcome::Refused;
    }
    QPointer<OrderPaymentSection> self(this);
    setPaying(true);
    auto paying = singlePayment(QStringLiteral("online"), *order.id, *amount);
    const PaymentEnd end = co_await std::move(paying);
    if (self)
        self->setPaying(false);
    // A queued payment counts as taken. Other outcomes are logged, and the dialog learns of them
    // from the returned outcome, not from a failure notice here.
    if (end.outcome != MoneyOutcome::Done && end.outcome != MoneyOutcome::Queued)
        qWarning().noquote() << kPaymentTag + QStringLiteral("Error handling online payment: ") + end.message;
    co_return end.outcome;
}

// ------------------------------------------------------------ Change Method

void OrderPaymentSection::openChangeMethod()
{
    if (!m_order || m_changing || m_changeOpen)
        return;
    // One method code cannot stand for several lines. The limit of two is the one the card uses to
    // tell a split.
    if (m_order->paymentLines.size() >= 2) {
        AppSnackbar::instance().showNotice(QStringLiteral("Split Payment"),
            QStringLiteral("The payment method of a split payment cannot be changed"), QColor(QStringLiteral("#FB8C00")),
            2000, true, AppSnackbar::glyphFor(QStringLiteral("warning")));
        return;
    }
    m_changeOrder = m_order;
    // Starts on the order's present method, or on code 1, Cash, when it has none.
    m_changeSelection = int(m_order->posPaymentMethod.value_or(1));
    m_changeOpen = true;
    emit dialogsChanged();
}

void OrderPaymentSection::selectMethod(int code)
{
    if (!m_changeOpen || code == m_changeSelection)
        return;
    m_changeSelection = code;
    emit dialogsChanged();
}

void OrderPaymentSection::closeChangeMethod()
{
    if (!m_changeOpen)
        return;
    m_changeOpen = false;
    emit dialogsChanged();
}

void OrderPaymentSection::confirmChangeMethod()
{
    if (!m_changeOpen || m_changing || !m_changeOrder)
        return;
    m_changeOpen = false;
    // Set before the signals go out, so a confirm that comes in answer to them is turned away.
    m_changing = true;
    emit dialogsChanged();
    emit busyChanged();
    // The id and the code are passed by value, so the flow keeps them whatever is selected or
    // opened while it waits.
    confirmChangeFlow(m_changeOrder->id, m_changeSelection);
}

QCoro::Task<> OrderPaymentSection::confirmChangeFlow(std::optional<qint64> orderId, int code)
{
    QPointer<OrderPaymentSection> self(this);
    co_await Clock::instance().sleep(dialogCloseMs);
    if (!self)
        co_return;
    auto applying = applyPaymentMethodChange(orderId, code);
    co_await std::move(applying);
    if (!self)
        co_return;
    // Reached after a failed change as well, because applyPaymentMethodChange reports its errors
    // itself and returns normally.
    m_changing = false;
    emit busyChanged();
}

QCoro::Task<> OrderPaymentSection::applyPaymentMethodChange(std::optional<qint64> orderId, int code)
{
    ApiService* api = m_peers->api ? m_peers->api() : nullptr;
    // Both cases show the same notice and the log tells them apart; if both are missing, it names
    // the client.
    if (!api || !orderId) {
        qWarning().noquote() << kPaymentTag + QStringLiteral("Error changing payment method: ")
                + (api ? QStringLiteral("the order has no id") : QStringLiteral("no back-office client"));
        AppSnackbar::instance().showTitled(
            QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Failed to update payment method"), 3000);
        co_return;
    }
    // Held apart from the section: nothing after the wait reads a member, so the reload and the
    // notice follow even if the section is gone.
    QPointer<OrdersController> orders(m_orders);
    auto changing = api->changeOrderPaymentMethod(QString::number(*orderId), code);
    const ApiResponse response = co_await std::move(changing);
    // The back office's own words are shown, and the order is not reloaded.
    if (!response.success) {
        AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), response.message, 3000);
        co_return;
    }
    if (orders) {
        auto reloading = orders->fetchOrderDetails(*orderId);
        co_await std::move(reloading);
    }
    // Follows the awaited reload, so the notice does not run ahead of the refreshed order.
    AppSnackbar::instance().showTitled(
        QStringLiteral("success"), QStringLiteral("Done"), QStringLiteral("Payment method updated"), 2000);
}
