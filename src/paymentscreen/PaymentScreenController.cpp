/*
 * Presents the cart for reading and drives one payment from button press to success screen. The
 * getters compute their texts afresh from the cart and payment controllers and give empty or zero
 * results once those are gone. select sets the payment type, orderNow starts placeOrder, and the
 * busy flag together with the type decides whether a press is accepted. The payment itself is done
 * by PaymentController; this class waits for its outcome and moves on only when the order was
 * placed.
 */
#include "PaymentScreenController.h"

#include "AppConfig.h"
#include "AppSnackbar.h"
#include "CartController.h"
#include "CartLineView.h"
#include "ContactController.h"
#include "OrderDetailsRecords.h"
#include "PaymentController.h"
#include "QueuedChoice.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <exception>

PaymentScreenController::PaymentScreenController(CartController* cart, PaymentController* payment,
    ContactController* contact, PaymentScreenPeers peers, QObject* parent)
    : QObject(parent)
    , m_cart(cart)
    , m_payment(payment)
    , m_contact(contact)
    , m_peers(std::move(peers))
{
    // Passes the cart's signal on as this object's own, which is what makes the bound lines, taxes
    // and totals be read again.
    if (m_cart)
        connect(m_cart, &CartController::cartChanged, this, &PaymentScreenController::cartChanged);
}

PaymentScreenController::~PaymentScreenController()
{
    // Nobody is left to answer: the press ends, nothing is sent.
    if (m_busy && m_payment && m_payment->queuedChoice()->isOpen())
        m_payment->queuedChoice()->answer(QStringLiteral("cancel"));
}

QObject* PaymentScreenController::queuedChoice() const
{
    return m_payment ? m_payment->queuedChoice() : nullptr;
}

// Tests for empty first so that a blank field gets its own message. An empty result means the
// number is accepted.
QString PaymentScreenController::phoneError(const QString& phone)
{
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    if (phone.isEmpty())
        return QStringLiteral("Please enter a mobile number");
    if (!tenDigits.match(phone).hasMatch())
        return QStringLiteral("Please enter a valid 10-digit mobile number");
    return {};
}

bool PaymentScreenController::isEmpty() const
{
    return !m_cart || m_cart->lineCount() == 0;
}

// Builds display-ready rows, so the view needs no formatting of its own; "key" is the cart's own
// item key.
QVariantList PaymentScreenController::lines() const
{
    QVariantList out;
    if (!m_cart)
        return out;
    for (const CartItem& line : m_cart->items())
        out.append(QVariantMap { { QStringLiteral("key"), CartController::getItemKey(line) },
            { QStringLiteral("quantityText"), CartLineView::itemsViewQuantity(line.quantity) },
            { QStringLiteral("name"), line.name },
            { QStringLiteral("amountText"), line.formattedTotalPrice() },
            { QStringLiteral("hasSummary"), !line.customizations.isEmpty() },
            { QStringLiteral("summary"), CartLineView::itemsViewSummary(line.customizations) } });
    return out;
}

QString PaymentScreenController::itemCountText() const
{
    return QString::number(m_cart ? m_cart->lineCount() : 0) + QStringLiteral(" Items");
}

QString PaymentScreenController::subtotalText() const
{
    return CartItem::currencyText(m_cart ? m_cart->subtotal() : 0);
}

QVariantList PaymentScreenController::taxRows() const
{
    // The cart's own taxes, as the order will be charged.
    QVariantList rows;
    if (!m_cart)
        return rows;
    for (const QJsonValue& entry : m_cart->taxBreakdown()) {
        const QJsonObject tax = entry.toObject();
        const QJsonValue type = tax.value(QLatin1String("tax_type"));
        // The tax type is handed over only when it is a JSON number; otherwise the rate is
        // formatted without one. An empty rate text drops the brackets from the label.
        const QString rate = orderdetails::rateText(tax.value(QLatin1String("tax_rate")),
            type.isDouble() ? std::optional<qint64>(type.toInteger()) : std::nullopt);
        const QString name = tax.value(QLatin1String("tax_name")).toString();
        rows.append(QVariantMap {
            { QStringLiteral("label"), rate.isEmpty() ? name : name + QStringLiteral(" (") + rate + QLatin1Char(')') },
            { QStringLiteral("amount"), CartItem::currencyText(tax.value(QLatin1String("tax_amount")).toDouble()) } });
    }
    return rows;
}

QString PaymentScreenController::totalText() const
{
    return CartItem::currencyText(m_payment ? m_payment->computeFinalTotal() : 0);
}

void PaymentScreenController::select(const QString& type)
{
    static const QStringList known { QStringLiteral("none"), QStringLiteral("cash"),
        QStringLiteral("online"), QStringLiteral("card") };
    // An unknown type clears the choice instead of keeping the old one, which also makes canOrder
    // false.
    const QString next = known.contains(type) ? type : QStringLiteral("none");
    if (next == m_selectedType)
        return;
    m_selectedType = next;
    emit selectionChanged();
}

void PaymentScreenController::showError(const QString& message)
{
    AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"), message, 2000);
}

void PaymentScreenController::orderNow()
{
    // The controller is passed as a parameter, not captured: a coroutine keeps its parameters in
    // its frame, while the captures of this temporary lambda would be gone after the first
    // suspension.
    [](PaymentScreenController* self) -> QCoro::Task<> { co_await self->placeOrder(); }(this);
}

QCoro::Task<> PaymentScreenController::placeOrder()
{
    // Also stops a second press while the first is still waiting, because canOrder is false when
    // busy.
    if (!canOrder() || !m_payment)
        co_return;
    // The ten-digit rule reads the number as typed; blanks around it fail.
    const QString error = phoneError(m_contact ? m_contact->mobileInput() : QString());
    if (!error.isEmpty()) {
        showError(error);
        co_return;
    }
    // The screen or the payment controller may be destroyed while the payment is awaited, so both
    // are held through guarded pointers and tested again afterwards.
    QPointer<PaymentScreenController> self(this);
    QPointer<PaymentController> payment(m_payment);
    // Copied so that the handler chosen belongs to the selection at the time of the press.
    const QString type = m_selectedType;
    m_busy = true;
    emit selectionChanged();
    PaymentController::Outcome outcome = PaymentController::Outcome::Failed;
    try {
        // "online" needs no test of its own, since "none" was refused above and select admits no
        // other type.
        outcome = type == QLatin1String("cash") ? co_await payment->handleCashPayment()
            : type == QLatin1String("card")     ? co_await payment->handleCardPayment()
                                                : co_await payment->handleOnlinePayment();
    } catch (const std::exception&) {
        // An exception leaves the outcome at Failed. showError is static, so it can run even when
        // the screen has gone.
        showError(QStringLiteral("Failed to process order. Please try again."));
    }
    if (!self)
        co_return;
    // Cleared after success, refusal and exception alike; otherwise the button would stay
    // disabled.
    m_busy = false;
    emit selectionChanged();
    // A refused or failed payment keeps the cashier here, with the
    // handler's own notice.
    if (outcome != PaymentController::Outcome::Placed || !payment)
        co_return;
    payment->setOrderSerialNo(payment->orderSerialNo());
    if (m_peers.openOrderSuccess)
        m_peers.openOrderSuccess();
}
