/*
 * Works out what the cart footer shows from the cart, the payment controller and the bound order
 * at each read, and stores only the card selection, the last tap and the dialog state. Changes in
 * the cart or payment arrive at refresh, whose signal makes QML read the properties again. Card
 * taps either set the selected method or lead to startSplit, which waits for its dialog and puts
 * the result in the payment controller. Questions work in a similar way: ask publishes the texts
 * and suspends until answerQuestion emits the reply. Neighbours are reached through optional
 * functions, each tested before it is called.
 */
#include "CartActionsController.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartButtonService.h"
#include "CartController.h"
#include "CartPanelController.h"
#include "CartPrintFlow.h"
#include "Clock.h"
#include "OrderStates.h"
#include "PosSettingsKeys.h"
#include "PrintModes.h"
#include "SplitPayment.h"

#include <QCoro/QCoroSignal>

#include <cmath>

qint64 LoadedOrderState::serverId() const
{
    bool ok = false;
    // Surrounding blanks are accepted, so " 42 " gives 42, while "A42" fails to parse and gives 0.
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
    // Without a service neighbour the cart is treated as takeaway, which also steers the button
    // configuration and the default payment method.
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
        // A line is new when its key is not among the original items; one such line is enough.
        if (!m_cart->originalItems().contains(CartController::getItemKey(line)))
            return true;
    }
    return false;
}

double CartActionsController::bill() const
{
    // Rounded the way money is collected, so the split is compared with the amount actually asked
    // for.
    return m_cart ? CartController::roundToCollected(m_cart->grandTotalWithOffers()) : 0;
}

bool CartActionsController::splitMatchesTotal() const
{
    if (!m_payment)
        return false;
    // For a bill of 100.00, three lines of 33.33 add up to 99.99 and are refused, being a whole
    // 0.01 short; a gap of 0.005 passes.
    double sum = 0;
    for (const SplitPaymentLine& line : m_payment->splitLines())
        sum += line.amount;
    // Half a paisa of binary rounding must not refuse a split that prints equal.
    return std::fabs(sum - bill()) < 0.01 - 1e-9;
}

QString CartActionsController::layout() const
{
    // Return mode is decided before the bound order is considered. A single line that is not a
    // return makes it an exchange, and an empty cart counts as a plain return.
    if (m_cart && m_cart->isReturnMode()) {
        for (const CartItem& line : m_cart->items()) {
            if (!line.isReturn)
                return QStringLiteral("exchange");
        }
        return QStringLiteral("return");
    }
    const LoadedOrderState order = bound();
    const CartButtonConfig config = buttonConfig(order);
    // The order matters: a complete configuration wins over a missing checkout, and only a cart
    // that may check out is tested for "running".
    if (config.complete)
        return QStringLiteral("complete");
    if (!config.checkout)
        return QStringLiteral("top");
    // An unpaid server order with a known status other than draft is running until a new line is
    // added, which moves the layout to "checkout".
    if (order.hasServerOrder() && order.paymentStatus != PaymentStatus::Paid
        && order.statusCode != 0 && order.statusCode != OrderStatus::Draft && !anyNewLine())
        return QStringLiteral("running");
    return QStringLiteral("checkout");
}

CartButtonConfig CartActionsController::buttonConfig(const LoadedOrderState& order) const
{
    // A status below 1 is passed on as no status at all, so the default 0 is not taken for a real
    // one.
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
    // QSR mode rules out due payment whatever the setting says; otherwise an unknown setting
    // counts as allowed.
    if (m_peers.isQsrMode && m_peers.isQsrMode())
        return false;
    const std::optional<bool> setting
        = m_peers.posSetting ? m_peers.posSetting(PosSettingsKeys::kDue) : std::nullopt;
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
    // Due is also hidden for a running order, even where the setting allows it.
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
        // A card in the split is always selected. Otherwise the chosen method decides, and with
        // neither a choice nor a split the default card is highlighted while m_selectedMethod
        // stays empty.
        const bool selected = line
            || (m_selectedMethod.isEmpty() ? split.isEmpty() && key == defaultPaymentMethod()
                                           : key == m_selectedMethod);
        // The tint puts an alpha of 24 hex, about 14%, before the colour digits: skipping the "#"
        // turns "#2E7D32" into "#242E7D32", which Qt reads as alpha, red, green, blue. The caption
        // is the split amount, or the key hint without one.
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
    // An unknown setting hides this button, the opposite of how the due setting is read.
    return m_peers.posSetting
        && m_peers.posSetting(PosSettingsKeys::kPlaceOrder).value_or(false);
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
    // Two different cards tapped within 350 ms ask for a split: cash at 1000 and card at 1300 open
    // one, card at 1350 does not. The same card twice is never a gesture.
    const bool gesture = !earlier.isEmpty() && earlier != key && m_lastTapAt
        && now - *m_lastTapAt < splitGestureMs;
    // Recorded before any return, so the next tap is compared with this one even if it started a
    // split.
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
    // A plain tap drops an existing split and selects the card. Without a split it toggles, and
    // tapping the selected card again goes back to the highlighted default.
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
    // Only an explicit choice joins the split; the card highlighted by default does not.
    if (current.isEmpty() && !m_selectedMethod.isEmpty())
        current << m_selectedMethod;
    // Four cases: nothing chosen yet selects the card, a further card opens the split with it
    // added, a card already in a split of two or more reopens that split, and the only chosen card
    // changes nothing.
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
    // Checked before the bill and the open dialog, so the warning shows even when no split could
    // be started.
    if (methods.contains(QStringLiteral("due"))) {
        AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Split Payment"),
            QStringLiteral("Due cannot be combined with other payment methods"), 2000);
        co_return;
    }
    // Read once when the dialog opens; splitMatchesTotal compares the lines with the current bill
    // later.
    const double total = bill();
    if (total <= 0 || !m_payment || splitOpen())
        co_return;
    // The controller may be destroyed while the dialog is open, and the guarded pointer shows that
    // after the wait.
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
        // The dialog is still alive here, because its slot keeps it until the next one opens. The
        // single method is then cleared so that only the split marks cards as selected.
        m_payment->setSplitLines(dialog->result());
        m_selectedMethod.clear();
        emit changed();
    }
}

void CartActionsController::warnSplitStale()
{
    // The old amounts belong to a different total, so they are dropped rather than adjusted.
    if (m_payment)
        m_payment->setSplitLines({});
    AppSnackbar::instance().showSolid(QStringLiteral("warning"), QStringLiteral("Bill total changed"),
        QStringLiteral("Please set the split payment again"), 2000);
    emit changed();
}

// ---------------------------------------------------------------- questions and notices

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
    // The answer counts as no when the controller has gone during the wait.
    QPointer<CartActionsController> self(this);
    m_question = { { QStringLiteral("title"), title },
        { QStringLiteral("message"), message }, { QStringLiteral("yes"), yes }, { QStringLiteral("no"), no } };
    emit dialogsChanged();
    const bool answer = co_await qCoro(this, &CartActionsController::questionAnswered);
    co_return self && answer;
}

void CartActionsController::answerQuestion(bool yes)
{
    // A second press finds no open question and is ignored, so one question gives one answer.
    if (m_question.isEmpty())
        return;
    // Cleared before the answer is emitted, because the resumed coroutine may ask its next
    // question, which a later clear would wipe.
    m_question.clear();
    emit dialogsChanged();
    emit questionAnswered(yes);
}

void CartActionsController::answerRefund(const QString& method)
{
    // As with questions, the dialog is marked closed before the waiting run hears the answer, and
    // repeated presses are ignored.
    if (!m_refundOpen)
        return;
    m_refundOpen = false;
    emit dialogsChanged();
    emit refundAnswered(method);
}
