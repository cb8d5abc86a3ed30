// What the cashier's taps on the pricing rows set off: the service charge
// waiver, the manual discount with its approval, the OTP check.
#include "PricingSectionController.h"

#include "AppSnackbar.h"

#include <QPointer>
#include <QRegularExpression>

namespace {
// Milliseconds, so each notice raised here asks for three seconds on screen.
constexpr qint64 kNoticeMs = 3000;

void notice(const QString& kind, const QString& title, const QString& message)
{
    AppSnackbar::instance().showSolid(kind, title, message, kNoticeMs);
}
}

// An unset canApplyDiscount and one that returns no value are treated alike: the change is refused
// and only a log line is written. A definite false is refused with a notice, and true passes
// silently.
bool PricingSectionController::allowedToChangeCharge() const
{
    const std::optional<bool> allowed = m_peers.canApplyDiscount ? m_peers.canApplyDiscount() : std::nullopt;
    if (!allowed) {
        qWarning().noquote() << QStringLiteral("[Pricing] no login service: service charge left as it is");
        return false;
    }
    if (!*allowed)
        notice(QStringLiteral("warning"), QStringLiteral("Not allowed"),
            QStringLiteral("Ask a manager to change the service charge."));
    return *allowed;
}

// Waiving on an existing order stops after opening the reason dialog; submitServiceChargeReason
// then carries the change on. Adding the charge back, or waiving it on a new order, goes straight
// to the cart with no reason.
QCoro::Task<> PricingSectionController::toggleServiceChargeTask(bool waive)
{
    if (!m_cart || !allowedToChangeCharge())
        co_return;
    // Only removing the charge of a server order needs a reason.
    if (waive && m_cart->editsExistingOrder()) {
        m_reasonDialogOpen = true;
        emit changed();
        co_return;
    }
    auto change = changeServiceCharge(std::nullopt, waive);
    co_await std::move(change);
}

bool PricingSectionController::submitServiceChargeReason(const QString& text)
{
    // The cut comes before the trim, so 300 characters become the first 255, and a text whose
    // first 255 characters are all spaces counts as blank.
    const QString reason = text.left(kReasonMaxLength).trimmed();
    if (!m_reasonDialogOpen || reason.isEmpty())
        return false;
    // The task starts running at once and repeats both checks, because it can also be called
    // directly. It closes the dialog before its first wait, so a second submit finds the flag
    // cleared and returns false.
    submitServiceChargeReasonTask(reason);
    return true;
}

QCoro::Task<> PricingSectionController::submitServiceChargeReasonTask(QString text)
{
    const QString reason = text.left(kReasonMaxLength).trimmed();
    if (!m_reasonDialogOpen || reason.isEmpty())
        co_return;
    m_reasonDialogOpen = false;
    emit changed();
    auto change = changeServiceCharge(reason, true);
    co_await std::move(change);
}

void PricingSectionController::cancelServiceChargeReason()
{
    m_reasonDialogOpen = false;
    emit changed();
}

// An exception is only logged, while an error returned by the cart is shown to the cashier. An
// empty error string still means failure and gets the fallback wording; no value means there is
// nothing to report.
QCoro::Task<> PricingSectionController::changeServiceCharge(std::optional<QString> reason, bool waive)
{
    QPointer<PricingSectionController> self(this);
    std::optional<QString> error;
    try {
        auto change = m_cart->changeServiceChargeOnOrder(std::move(reason), waive);
        error = co_await std::move(change);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Pricing] service charge change failed: ")
                + QString::fromUtf8(e.what());
        co_return;
    }
    if (error)
        notice(QStringLiteral("error"), QStringLiteral("Service charge"),
            error->isEmpty() ? QStringLiteral("Could not change the service charge") : *error);
}

void PricingSectionController::setDiscountText(const QString& text)
{
    if (m_cart)
        m_cart->validateAndSetDiscount(text);
}

void PricingSectionController::setDiscountType(const QString& type)
{
    if (m_cart)
        m_cart->setDiscountType(type);
}

void PricingSectionController::clearDiscount()
{
    if (m_cart)
        m_cart->clearDiscount();
}

// The checks run in a fixed order: value, offers, the user's own permission, then approval by OTP.
// Unlike the service charge, a missing login service does not end the attempt here but leads to
// the OTP path.
QCoro::Task<> PricingSectionController::applyDiscountTask()
{
    // A tap while a request is still running is dropped without a notice, so two requests never
    // overlap.
    if (!m_cart || m_approvalBusy)
        co_return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(m_cart->discountValue() > 0) || !m_cart->discountError().isEmpty()) {
        notice(QStringLiteral("error"), QStringLiteral("Invalid Discount"),
            QStringLiteral("Please enter a valid discount value."));
        co_return;
    }
    if (offerBlocksDiscount()) {
        notice(QStringLiteral("warning"), QStringLiteral("Offer Already Applied"),
            QStringLiteral("Remove the applied offer before adding a manual discount."));
        co_return;
    }
    if (m_peers.canApplyDiscount && m_peers.canApplyDiscount().value_or(false)) {
        m_cart->applyApprovedDiscount();
        co_return;
    }
    OtpApprovals* approvals = m_peers.approvals ? m_peers.approvals() : nullptr;
    if (!approvals) {
        notice(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to request discount approval: no approval service"));
        co_return;
    }
    DiscountApprovalAsk ask;
    ask.branchId = m_peers.branchId ? m_peers.branchId() : 0;
    for (const CartItem& line : m_cart->items())
        ask.cartItems.append(QJsonObject { { QStringLiteral("name"), line.name },
            { QStringLiteral("quantity"), line.quantity }, { QStringLiteral("price"), line.numericPrice() } });
    ask.discountType = m_cart->discountType();
    ask.discountAmount = m_cart->pendingDiscountAmount();
    ask.discountValue = m_cart->discountValue();
    ask.subtotal = m_cart->totalAmount();

    // The controller may be destroyed while the coroutine waits, so members may be touched after a
    // wait only once this guard has been tested.
    QPointer<PricingSectionController> self(this);
    m_approvalBusy = true;
    emit changed();
    std::optional<ApprovalRequest> request;
    try {
        auto asking = approvals->requestDiscountApproval(std::move(ask));
        request = co_await std::move(asking);
    } catch (const std::exception& e) {
        if (self) {
            m_approvalBusy = false;
            emit changed();
        }
        // Shown even when the controller is gone, since the notice uses the application-wide
        // snackbar and no member.
        notice(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to request discount approval: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;
    m_approvalBusy = false;
    const QPair<QString, double> asked { m_cart->discountType(), m_cart->discountValue() };
    emit changed();
    // No request and no exception ends the attempt quietly: nothing is applied and no notice is
    // raised here.
    if (!request)
        co_return;
    auto confirming = approvals->confirm(*request, QStringLiteral("apply_discount"));
    const bool verified = co_await std::move(confirming);
    // The manager approved this type and value, not one typed since.
    if (self && verified && m_cart && asked == qMakePair(m_cart->discountType(), m_cart->discountValue()))
        m_cart->applyApprovedDiscount();
}

