#include "CartActionsController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartButtonService.h"
#include "CartController.h"
#include "CartPanelController.h"
#include "CartPrintFlow.h"
#include "Clock.h"
#include "KotPrintMap.h"
#include "OrderStates.h"
#include "ReceiptUtils.h"
#include "PrintModes.h"
#include "SplitPayment.h"

#include <QDebug>
#include <QJsonArray>

#include <QCoro/QCoroSignal>

#include <cmath>

using Outcome = PaymentController::Outcome;

namespace {
const QString kPrinterSilent = QStringLiteral(
    "The printer did not respond. The order is saved - please check the printer and reprint from Orders.");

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
    qWarning().noquote() << QStringLiteral("[CartActions] ") + what + QStringLiteral(" is not wired");
    AppSnackbar::instance().error(QStringLiteral("This payment method is not available"));
    co_return Outcome::Failed;
}
}

qint64 LoadedOrderState::serverId() const
{
    bool ok = false;
    const qint64 id = orderId.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

CartActionsController::CartActionsController(CartController* cart, PaymentController* payment,
    ApiService* api, OrderCancelApproval* approval, CartActionPeers peers, OrderPrintServices print,
    QObject* parent)
    : QObject(parent)
    , m_cart(cart)
    , m_payment(payment)
    , m_api(api)
    , m_approval(approval)
    , m_peers(std::move(peers))
    , m_print(new CartPrintFlow(std::move(print), this))
{
    if (m_cart) {
        connect(m_cart, &CartController::itemsChanged, this, &CartActionsController::refresh);
        connect(m_cart, &CartController::cartChanged, this, &CartActionsController::refresh);
    }
    if (m_payment)
        connect(m_payment, &PaymentController::orderChanged, this, &CartActionsController::refresh);
}

CartActionsController::~CartActionsController() = default;

// ---------------------------------------------------------------- reading

LoadedOrderState CartActionsController::bound() const
{
    return m_peers.boundOrder ? m_peers.boundOrder() : LoadedOrderState();
}

QString CartActionsController::service() const
{
    return m_peers.selectedService ? m_peers.selectedService() : QStringLiteral("TAKEAWAY");
}

bool CartActionsController::isRetail() const
{
    return m_peers.outletType
        && CartPanelController::retailOutletTypes.contains(m_peers.outletType().toLower());
}

bool CartActionsController::anyNewLine() const
{
    if (!m_cart)
        return false;
    for (const CartItem& line : m_cart->items()) {
        if (!m_cart->originalItems().contains(CartController::getItemKey(line)))
            return true;
    }
    return false;
}

double CartActionsController::bill() const
{
    return m_cart ? CartController::roundToCollected(m_cart->grandTotalWithOffers()) : 0;
}

bool CartActionsController::splitMatchesTotal() const
{
    if (!m_payment)
        return false;
    double sum = 0;
    for (const SplitPaymentLine& line : m_payment->splitLines())
        sum += line.amount;
    // Half a paisa of binary rounding must not refuse a split that prints equal.
    return std::fabs(sum - bill()) < 0.01 - 1e-9;
}

QString CartActionsController::layout() const
{
    if (m_cart && m_cart->isReturnMode()) {
        for (const CartItem& line : m_cart->items()) {
            if (!line.isReturn)
                return QStringLiteral("exchange");
        }
        return QStringLiteral("return");
    }
    const LoadedOrderState order = bound();
    const CartButtonConfig config = buttonConfig(order);
    if (config.complete)
        return QStringLiteral("complete");
    if (!config.checkout)
        return QStringLiteral("top");
    if (order.hasServerOrder() && order.paymentStatus != PaymentStatus::Paid
        && order.statusCode != 0 && order.statusCode != OrderStatus::Draft && !anyNewLine())
        return QStringLiteral("running");
    return QStringLiteral("checkout");
}

CartButtonConfig CartActionsController::buttonConfig(const LoadedOrderState& order) const
{
    return CartButtonService::getButtonConfig(order.delivered,
        order.paymentStatus == PaymentStatus::Paid,
        order.statusCode >= 1 ? std::optional<int>(order.statusCode) : std::nullopt, service());
}

bool CartActionsController::showRePrint() const
{
    return buttonConfig(bound()).rePrint;
}

bool CartActionsController::showEBill() const
{
    return buttonConfig(bound()).eBill;
}

bool CartActionsController::returnEnabled() const
{
    if (!m_cart)
        return false;
    for (const CartItem& line : m_cart->items()) {
        if (line.isReturn)
            return true;
    }
    return false;
}

bool CartActionsController::dueAvailable() const
{
    if (m_peers.isQsrMode && m_peers.isQsrMode())
        return false;
    const std::optional<bool> setting
        = m_peers.posSetting ? m_peers.posSetting(QStringLiteral("show_due_button")) : std::nullopt;
    return setting.value_or(true);
}

QString CartActionsController::defaultPaymentMethod() const
{
    return PrintModes::defaultPaymentMethod(dueAvailable(), service());
}

QVariantList CartActionsController::cards() const
{
    struct Card {
        const char* key;
        const char* label;
        const char* hint;
        const char* colour;
    };
    static const Card all[] = { { "cash", "Cash", "F7", "#2E7D32" }, { "online", "Online", "F8", "#3949AB" },
        { "card", "Card", "F9", "#EF6C00" }, { "due", "Due", "F10", "#FFA000" } };
    const QList<SplitPaymentLine> split = m_payment ? m_payment->splitLines() : QList<SplitPaymentLine>();
    const bool withDue = dueAvailable() && layout() != QLatin1String("running");
    const QString currency = m_peers.currency ? m_peers.currency() : AppConfig::currencySymbol();
    QVariantList out;
    for (const Card& card : all) {
        const QString key = QLatin1String(card.key);
        if (key == QLatin1String("due") && !withDue)
            continue;
        const SplitPaymentLine* line = nullptr;
        for (const SplitPaymentLine& l : split) {
            if (l.method == key) {
                line = &l;
                break;
            }
        }
        const bool selected = line
            || (m_selectedMethod.isEmpty() ? split.isEmpty() && key == defaultPaymentMethod()
                                           : key == m_selectedMethod);
        out << QVariantMap { { QStringLiteral("key"), key }, { QStringLiteral("label"), QLatin1String(card.label) },
            { QStringLiteral("colour"), QLatin1String(card.colour) },
            { QStringLiteral("tint"), QStringLiteral("#24") + QLatin1String(card.colour + 1) },
            { QStringLiteral("selected"), selected },
            { QStringLiteral("caption"),
                line ? currency + QString::number(line->amount, 'f', 2) : QString::fromLatin1(card.hint) } };
    }
    return out;
}

bool CartActionsController::showKotModes() const
{
    if (isRetail())
        return false;
    const std::optional<QList<PrinterPurpose>> purposes
        = m_peers.connectedPrinterPurposes ? m_peers.connectedPrinterPurposes() : std::nullopt;
    return PrintModes::kotButtonsAvailable(service() == QLatin1String("DINEIN"),
        m_peers.isRestaurantOrBar && m_peers.isRestaurantOrBar(), purposes);
}

bool CartActionsController::showPlaceOrder() const
{
    return m_peers.posSetting
        && m_peers.posSetting(QStringLiteral("show_place_order_button")).value_or(false);
}

QString CartActionsController::printModeFor(const QString& mode, const QString& outletType)
{
    if (mode == QLatin1String("none"))
        return mode;
    return CartPanelController::retailOutletTypes.contains(outletType.toLower()) ? QStringLiteral("bill") : mode;
}

// ---------------------------------------------------------------- cards

void CartActionsController::tapCard(const QString& key, int modifiers)
{
    const qint64 now = Clock::instance().monotonicMs();
    const QString earlier = m_lastTapMethod;
    const bool gesture = !earlier.isEmpty() && earlier != key && m_lastTapAt
        && now - *m_lastTapAt < splitGestureMs;
    m_lastTapAt = now;
    m_lastTapMethod = key;
    if (gesture) {
        startSplit({ earlier, key });
        return;
    }
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) {
        addToSplit(key);
        return;
    }
    if (m_payment && !m_payment->splitLines().isEmpty()) {
        m_payment->setSplitLines({});
        m_selectedMethod = key;
    } else {
        m_selectedMethod = m_selectedMethod == key ? QString() : key;
    }
    emit changed();
}

void CartActionsController::longPressCard(const QString& key)
{
    addToSplit(key);
}

void CartActionsController::addToSplit(const QString& key)
{
    QStringList current;
    if (m_payment) {
        for (const SplitPaymentLine& line : m_payment->splitLines())
            current << line.method;
    }
    if (current.isEmpty() && !m_selectedMethod.isEmpty())
        current << m_selectedMethod;
    if (current.isEmpty()) {
        m_selectedMethod = key;
        emit changed();
    } else if (!current.contains(key)) {
        startSplit(current << key);
    } else if (current.size() >= 2) {
        startSplit(current);
    }
}

QCoro::Task<> CartActionsController::startSplit(QStringList methods)
{
    if (methods.contains(QStringLiteral("due"))) {
        AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Split Payment"),
            QStringLiteral("Due cannot be combined with other payment methods"), 2000);
        co_return;
    }
    const double total = bill();
    if (total <= 0 || !m_payment || splitOpen())
        co_return;
    QPointer<CartActionsController> self(this);
    auto* dialog = new SplitPaymentController(methods, total, m_payment->splitLines(), {},
        m_peers.currency ? m_peers.currency() : AppConfig::currencySymbol(), this);
    m_split.replace(dialog);
    emit dialogsChanged();
    const bool confirmed = co_await qCoro(dialog, &SplitPaymentController::finished);
    if (!self)
        co_return;
    emit dialogsChanged();
    if (confirmed && m_payment) {
        m_payment->setSplitLines(dialog->result());
        m_selectedMethod.clear();
        emit changed();
    }
}

void CartActionsController::warnSplitStale()
{
    if (m_payment)
        m_payment->setSplitLines({});
    AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Bill total changed"),
        QStringLiteral("Please set the split payment again"), 2000);
    emit changed();
}

// ---------------------------------------------------------------- payment run

void CartActionsController::payflow(qint64 startedAt, const QString& step) const
{
    qInfo().noquote() << QStringLiteral("[PAYFLOW +%1ms] ").arg(Clock::instance().monotonicMs() - startedAt) + step;
}

void CartActionsController::pressPrintMode(const QString& mode)
{
    pressFlow(mode);
}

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
    if (mode == QLatin1String("kot") && service() == QLatin1String("DINEIN")) {
        co_await doDineInProgressiveKot();
        co_return;
    }
    if (service() == QLatin1String("DELIVERY")
        && (!m_peers.deliveryAddress || m_peers.deliveryAddress().trimmed().isEmpty())) {
        if (m_peers.openAddressSelection)
            m_peers.openAddressSelection();
        co_return;
    }
    co_await doPaymentAndPrint(mode);
}

QCoro::Task<bool> CartActionsController::doPaymentAndPrint(QString mode)
{
    if (!m_busyMode.isEmpty() || !m_payment)
        co_return false;
    // A tap that lands after the last payment emptied the cart pays nothing.
    if (m_cart && m_cart->items().isEmpty())
        co_return false;
    QPointer<CartActionsController> self(this);
    QPointer<PaymentController> payment(m_payment);
    const bool unpaidKot = PrintModes::kotPlacesUnpaidOrder(mode, service());
    const QList<SplitPaymentLine> split = m_payment->splitLines();
    const bool isSplit = !unpaidKot && split.size() > 1;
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
    m_busyMode = mode;
    emit changed();
    const qint64 started = Clock::instance().monotonicMs();
    payflow(started, QStringLiteral("start mode=") + mode);
    m_payment->setSuppressSuccessNavigation(true);
    m_payment->setPrintingHandledByCaller(true);
    if (isSplit)
        m_payment->setConfirmedSplitLines(split);
    bool placed = false;
    try {
        payflow(started, QStringLiteral("payment handler starting (method=%1)").arg(method));
        auto paying = unpaidKot ? m_payment->handleDueBill(PaymentController::DueRoute::SaveFirst)
                                : pay(method, isSplit);
        const Outcome outcome = co_await std::move(paying);
        payflow(started, QStringLiteral("payment handler returned"));
        // Only this payment's own result counts: a serial number left from
        // an earlier order must never print or clear anything.
        placed = self && payment && outcome == Outcome::Placed;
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
            if (self && m_peers.refreshOrders)
                m_peers.refreshOrders();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("❌ _doPaymentAndPrint error: ") + QString::fromUtf8(e.what());
    }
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
    m_selectedMethod.clear();
    payflow(started, QStringLiteral("done - releasing button"));
    emit changed();
    co_return placed;
}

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
        if (!split && m_peers.gatewayCollectionAvailable) {
            auto asking = m_peers.gatewayCollectionAvailable();
            gateway = co_await std::move(asking);
            if (!self)
                co_return Outcome::Failed;
        }
        if (gateway) {
            auto collecting = collectOnlineThroughGateway();
            co_return co_await std::move(collecting);
        }
        auto paying = m_peers.payOnline ? m_peers.payOnline() : unavailable(QStringLiteral("Online payment"));
        co_return co_await std::move(paying);
    }
    auto paying = m_peers.payDue ? m_peers.payDue() : unavailable(QStringLiteral("Due bill"));
    co_return co_await std::move(paying);
}

QCoro::Task<Outcome> CartActionsController::collectOnlineThroughGateway()
{
    QPointer<CartActionsController> self(this);
    if (m_peers.beginPlacingOrder)
        m_peers.beginPlacingOrder();
    auto placing = m_peers.payDue ? m_peers.payDue() : unavailable(QStringLiteral("Due bill"));
    const Outcome outcome = co_await std::move(placing);
    if (!self || !m_payment)
        co_return outcome;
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
    const QJsonObject data = order.value_or(QJsonObject());
    const QJsonObject customer = data.value(QStringLiteral("user")).toObject();
    const bool walkIn = ReceiptUtils::isWalkInCustomer(
        customer.value(QStringLiteral("name")).toString(), customer.value(QStringLiteral("email")).toString());
    const QString phone = jsonText(customer.value(QStringLiteral("phone")));
    QString amount = jsonText(data.value(QStringLiteral("total_currency_price")));
    if (amount.isEmpty())
        amount = QString::number(m_payment->finalTotal(), 'f', 2);
    QString number = jsonText(data.value(QStringLiteral("display_order_number")));
    if (number.isEmpty())
        number = jsonText(data.value(QStringLiteral("order_serial_no")));
    if (number.isEmpty())
        number = m_payment->orderSerialNo();
    const qint64 orderId = m_payment->orderIds().last();
    bool totalOk = false;
    const double total = jsonText(data.value(QStringLiteral("total"))).toDouble(&totalOk);
    const QString totalText = OrderPayloadBuilder::totalText(totalOk ? total : m_payment->finalTotal());

    PaymentLinkSetup setup;
    setup.orderId = QString::number(orderId);
    setup.orderNumber = number;
    setup.amountText = amount;
    if (!walkIn && !phone.isEmpty())
        setup.customerPhone = phone;
    QPointer<CartPrintFlow> print(m_print);
    setup.actions << PaymentLinkAction { QStringLiteral("Print Bill"), QStringLiteral("\U0001F9FE"),
        [print]() -> QCoro::Task<> {
            if (print)
                co_await print->printReceipt();
        } };
    if (!isRetail())
        setup.actions << PaymentLinkAction { QStringLiteral("Print KOT"), QStringLiteral("\U0001F373"),
            [print]() -> QCoro::Task<> {
                if (print)
                    co_await print->printKOT();
            } };
    setup.onPaid = m_peers.markPlacedOrderPaid;
    const auto markManually = m_peers.markOrderPaidOnlineManually;
    setup.onMarkPaid = [markManually, orderId, totalText]() -> QCoro::Task<bool> {
        if (!markManually)
            co_return false;
        auto marking = markManually(orderId, totalText);
        co_return co_await std::move(marking);
    };
    auto* dialog = new PaymentLinkController(m_api, std::move(setup), m_peers.display, this);
    m_link.replace(dialog);
    emit dialogsChanged();
    dialog->start();
    auto waiting = dialog->result();
    const bool paid = co_await std::move(waiting);
    if (!self)
        co_return outcome;
    emit dialogsChanged();
    if (paid && m_payment)
        m_payment->setSelectedPaymentMethod(QStringLiteral("online"));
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
    [](QPointer<CartPrintFlow> flow, QString mode, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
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
    Clock::instance().schedule(printBoundMs, nullptr, [done] {
        if (!*done)
            AppSnackbar::instance().warning(kPrinterSilent);
    });
}

QCoro::Task<> CartActionsController::clearOrderState()
{
    if (m_peers.clearAllData) {
        auto clearing = m_peers.clearAllData();
        co_await std::move(clearing);
    } else {
        qWarning() << "[CartActions] no order-state clearing is wired";
    }
}

QCoro::Task<> CartActionsController::doDineInProgressiveKot()
{
    if (!m_busyMode.isEmpty())
        co_return;
    QPointer<CartActionsController> self(this);
    m_busyMode = QStringLiteral("kot");
    emit changed();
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

// ---------------------------------------------------------------- loaded order

void CartActionsController::titled(const QString& kind, const QString& title, const QString& message, qint64 ms)
{
    AppSnackbar::instance().showTitled(kind, title, message, ms);
}

void CartActionsController::setProgress(bool on)
{
    if (m_progress == on)
        return;
    m_progress = on;
    emit dialogsChanged();
}

QCoro::Task<bool> CartActionsController::ask(QString title, QString message, QString yes, QString no)
{
    QPointer<CartActionsController> self(this);
    m_question = { { QStringLiteral("title"), title },
        { QStringLiteral("message"), message }, { QStringLiteral("yes"), yes }, { QStringLiteral("no"), no } };
    emit dialogsChanged();
    const bool answer = co_await qCoro(this, &CartActionsController::questionAnswered);
    co_return self && answer;
}

void CartActionsController::answerQuestion(bool yes)
{
    if (m_question.isEmpty())
        return;
    m_question.clear();
    emit dialogsChanged();
    emit questionAnswered(yes);
}

void CartActionsController::answerRefund(const QString& method)
{
    if (!m_refundOpen)
        return;
    m_refundOpen = false;
    emit dialogsChanged();
    emit refundAnswered(method);
}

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
        method = SplitPayment::dominant(split).method;
    }
    if (method.isEmpty() || method == QLatin1String("due")) {
        AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Select Payment Method"),
            QStringLiteral("Please select Cash, Card or Online"), 2000);
        co_return;
    }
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
    m_busyMode.clear();
    m_selectedMethod.clear();
    if (m_payment) {
        m_payment->setConfirmedSplitLines({});
        if (recorded)
            m_payment->setSplitLines({});
    }
    emit changed();
}

QCoro::Task<> CartActionsController::handleCompleteOrder()
{
    const LoadedOrderState order = bound();
    if (order.orderId.isEmpty()) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("No order ID found"));
        co_return;
    }
    QPointer<CartActionsController> self(this);
    const bool yes = co_await ask(QStringLiteral("Complete Order"),
        QStringLiteral("Are you sure you want to mark this order as delivered?"), QStringLiteral("Confirm"),
        QStringLiteral("Cancel"));
    if (!self || !yes)
        co_return;
    setProgress(true);
    QVariantMap answer { { QStringLiteral("success"), false } };
    if (m_api) {
        auto updating = m_api->updateOrderStatus(order.serverId(), 13);
        answer = co_await std::move(updating);
    }
    if (!self)
        co_return;
    setProgress(false);
    if (answer.value(QStringLiteral("success")).toBool()) {
        if (m_peers.setTableStatus)
            m_peers.setTableStatus(QStringLiteral("Delivered"));
        titled(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("Order marked as delivered successfully"));
    } else {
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
    setProgress(true);
    QVariantMap answer { { QStringLiteral("success"), false } };
    if (m_api) {
        auto sending = m_api->sendBill(order.serverId());
        answer = co_await std::move(sending);
    }
    if (!self)
        co_return;
    setProgress(false);
    const QString message = answer.value(QStringLiteral("message")).toString();
    if (answer.value(QStringLiteral("success")).toBool())
        titled(QStringLiteral("success"), QStringLiteral("Success"),
            message.isEmpty() ? QStringLiteral("Bill sent successfully") : message);
    else
        titled(QStringLiteral("error"), QStringLiteral("Error"),
            message.isEmpty() ? QStringLiteral("Failed to send bill") : message);
}

QCoro::Task<> CartActionsController::handleRePrint()
{
    const LoadedOrderState order = bound();
    if (order.orderId.isEmpty()) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("No order ID found"));
        co_return;
    }
    QPointer<CartActionsController> self(this);
    setProgress(true);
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
    setProgress(false);
    if (!details) {
        titled(QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Failed to fetch order details"));
        co_return;
    }
    const OrderPrintServices& services = m_print->services();
    BillPrintOutcome printed = BillPrintOutcome::failed(QStringLiteral("No printer configured"));
    if (services.printBill) {
        auto printing = services.printBill(details->toVariantMap());
        printed = co_await std::move(printing);
        if (!self)
            co_return;
    }
    if (printed.kind == BillPrintOutcome::Kind::failed) {
        qWarning().noquote() << QStringLiteral("Error reprinting receipt: ") + printed.error;
        titled(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to reprint receipt: ") + CartPrintFlow::exceptionText(printed.error));
    }
}

QCoro::Task<> CartActionsController::processReturn(bool exchange)
{
    QPointer<CartActionsController> self(this);
    QString refund = QStringLiteral("store_credit");
    if (!exchange) {
        m_refundOpen = true;
        emit dialogsChanged();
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
    if (self && done && m_peers.showReturnSuccess)
        m_peers.showReturnSuccess(exchange);
}

// ---------------------------------------------------------------- cancelling

QCoro::Task<> CartActionsController::handleCancelOrder()
{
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
        const std::optional<bool> needed = m_approval ? m_approval->requiresApproval(*details) : std::nullopt;
        if (!needed) {
            AppSnackbar::instance().error(
                QStringLiteral("Could not check whether a manager must approve this cancellation. Please try again."));
            co_return;
        }
        if (*needed) {
            auto approving = m_approval->requestCancellation(*details);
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

QCoro::Task<> CartActionsController::clearAfterCancel(bool serverOrder)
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
    m_clearCartBound = !bound().orderNumber.isEmpty();
    m_clearCartOpen = true;
    m_clearCartBusy = false;
    emit dialogsChanged();
}

void CartActionsController::dismissClearCart()
{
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
        m_clearCartOpen = false;
        m_clearCartBusy = false;
        emit dialogsChanged();
        auto approving = m_approval->requestCancellation(*details);
        const bool cancelled = co_await std::move(approving);
        if (self && cancelled)
            co_await clearCartDirectly(true);
        co_return;
    }
    auto cancelling = m_api->cancelOrder(QString::number(id));
    const ApiResponse answer = co_await std::move(cancelling);
    if (!self)
        co_return;
    if (!answer.success)
        qWarning().noquote() << QStringLiteral("Cancelling order %1 failed: ").arg(id) + answer.message;
    co_await clearCartDirectly(answer.success);
    release();
}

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
