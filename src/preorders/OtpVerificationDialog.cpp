/*
 * Runs the entry of a one-time code from the first digit to the outcome that result() hands to its
 * waiter. Typing fills m_digits, and the last box starts verifyTask once canVerify allows it; an
 * accepted code first brings the cart in line and then finishes with true. Refusals update the
 * attempts and empty the boxes, and expiry closes the dialog after a short delay. All endings go
 * through finish(), and m_finished then stops later input and late answers from changing anything.
 * The properties except the focus are refreshed through the single signal changed().
 */
#include "OtpVerificationDialog.h"

#include "AppSnackbar.h"
#include "CartController.h"
#include "CartReconciliation.h"
#include "Clock.h"
#include "OrderApprovalController.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"

#include <QPointer>
#include <QRegularExpression>

#include <QCoro/QCoroSignal>

OtpVerificationDialog::OtpVerificationDialog(ApprovalRequest request, QString requestType, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_requestType(std::move(requestType))
    , m_digits(kDigits, QString())
    , m_countdown(new ClockTimer(this))
{
    m_attemptsRemaining = int(m_request.attemptsRemaining);
    const qint64 left = Clock::instance().now().secsTo(m_request.expiresAt);
    // Bounded to -1..300: an expiry 900 seconds away starts at 300, one that passed 40 seconds ago
    // gives -1. The latter counts as expired at once, and startCountdown leaves the timer off.
    m_remainingSeconds = int(qBound(qint64(-1), left, qint64(kMaxSeconds)));
    m_countdown->setInterval(1000);
    connect(m_countdown, &ClockTimer::timeout, this, &OtpVerificationDialog::tick);
    startCountdown();
}

OtpVerificationDialog::~OtpVerificationDialog()
{
    // Whoever still waits gets no approval.
    if (!m_finished)
        finish(false);
}

OrderApprovalController* OtpVerificationDialog::approvals()
{
    return ServiceRegistry::instance().find<OrderApprovalController>();
}

QString OtpVerificationDialog::sentViaText() const
{
    return QStringLiteral("via ") + m_request.otpSentVia.join(QStringLiteral(" & "));
}

QString OtpVerificationDialog::countdownText() const
{
    if (isExpired())
        return QStringLiteral("Expired");
    // Minutes and seconds are each padded to two digits: 125 seconds give "02:05".
    return QStringLiteral("%1:%2")
        .arg(m_remainingSeconds / 60, 2, 10, QLatin1Char('0'))
        .arg(m_remainingSeconds % 60, 2, 10, QLatin1Char('0'));
}

bool OtpVerificationDialog::canVerify() const
{
    // Each box holds at most one digit, so a joined length of six means that no box is empty.
    return !m_isVerifying && !isExpired() && otpCode().size() == kDigits && m_attemptsRemaining > 0;
}

QCoro::Task<bool> OtpVerificationDialog::result()
{
    // The signal finished is not repeated, so a caller that asks after the end must get the stored
    // result; waiting then would not return.
    if (m_finished)
        co_return m_result;
    const bool approved = co_await qCoro(this, &OtpVerificationDialog::finished);
    co_return approved;
}

void OtpVerificationDialog::startCountdown()
{
    // Also called after a successful resend while the timer may still run, hence the stop before
    // the start.
    m_countdown->stop();
    if (m_remainingSeconds > 0)
        m_countdown->start();
}

void OtpVerificationDialog::tick()
{
    --m_remainingSeconds;
    // At 0 the timer stops and canVerify and canResend turn false, but the dialog itself stays
    // open.
    if (m_remainingSeconds <= 0)
        m_countdown->stop();
    emit changed();
}

void OtpVerificationDialog::setFocus(int index)
{
    m_focusIndex = index;
    emit focusRequested();
}

void OtpVerificationDialog::focusBox(int index)
{
    // Only records which box has the focus; unlike setFocus it does not emit focusRequested.
    if (index >= 0 && index < kDigits)
        m_focusIndex = index;
}

void OtpVerificationDialog::clearBoxes()
{
    m_digits = QStringList(kDigits, QString());
    emit changed();
    setFocus(0);
}

// Keeps the first digit of the text, so "a7b9" becomes "7". A new digit moves the focus on, an
// emptied box moves it back, and a digit in the last box submits the code if the others are
// filled. Filling an earlier gap last does not submit by itself.
void OtpVerificationDialog::typeDigit(int index, const QString& text)
{
    if (m_finished || index < 0 || index >= kDigits)
        return;
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    const QString digit = QString(text).remove(nonDigit).left(1);
    if (digit == m_digits[index]) {
        emit changed(); // the box shows what it holds, not what was typed
        return;
    }
    m_digits[index] = digit;
    emit changed();
    if (digit.isEmpty()) {
        if (index > 0)
            setFocus(index - 1);
    } else if (index < kDigits - 1) {
        setFocus(index + 1);
    } else if (canVerify()) {
        verify();
    }
}

bool OtpVerificationDialog::backspace(int index)
{
    // False leaves the key to the box itself, as when it still holds a digit. With box 3 empty and
    // an 8 in box 2, backspace(3) clears box 2, focuses it and returns true. Box 0 has nothing
    // before it.
    if (m_finished || index <= 0 || index >= kDigits || !m_digits[index].isEmpty())
        return false;
    m_digits[index - 1].clear();
    emit changed();
    setFocus(index - 1);
    return true;
}

void OtpVerificationDialog::verify()
{
    verifyTask();
}

QCoro::Task<> OtpVerificationDialog::verifyTask()
{
    if (m_finished)
        co_return;
    if (otpCode().size() != kDigits) {
        AppSnackbar::instance().showSolid(
            QStringLiteral("error"), QStringLiteral("Error"), QStringLiteral("Please enter complete OTP"), kNoticeMs);
        co_return;
    }
    OrderApprovalController* controller = approvals();
    QPointer<OtpVerificationDialog> self(this);
    // While this is set, close() does nothing and canVerify is false, so typing cannot start a
    // second verification.
    m_isVerifying = true;
    emit changed();
    std::optional<QJsonObject> answer;
    if (controller) {
        auto verifying = controller->verifyOtpAndCancel(m_request.approvalRequestId, otpCode());
        answer = co_await std::move(verifying);
    } else {
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"),
            QStringLiteral("Failed to verify OTP: approvals are not available"), kNoticeMs);
    }
    // A late answer changes nothing in a dialog already closed.
    if (!self || m_finished)
        co_return;
    m_isVerifying = false;
    emit changed();
    if (answer && answer->value(QStringLiteral("success")) == QJsonValue(true)) {
        // The cart is brought in line before finish(), because finish() wakes whoever awaits
        // result(), and they must find the cart already updated.
        reconcile(*answer);
        finish(true);
        co_return;
    }
    // The count changes only if the answer carries one; otherwise the last known number stays.
    if (answer && answer->contains(QStringLiteral("attempts_remaining"))) {
        m_attemptsRemaining = answer->value(QStringLiteral("attempts_remaining")).toInt();
        emit changed();
    }
    if (answer && answer->value(QStringLiteral("expired")) == QJsonValue(true)) {
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("OTP Expired"),
            QStringLiteral("Please request a new approval"), kNoticeMs);
        closeLater();
        co_return;
    }
    // Reached after a refusal without expiry and also when no answer came, so the manager can type
    // again from the first box.
    clearBoxes();
}

void OtpVerificationDialog::reconcile(const QJsonObject& answer)
{
    const QJsonValue order = answer.value(QStringLiteral("updated_order"));
    auto* cart = ServiceRegistry::instance().find<CartController>();
    if (!order.isObject() || !cart)
        return;
    // For these two request types the order's status is not looked at: what the kitchen was sent
    // has to stay recorded, which the plain sync does not promise.
    if (m_requestType == QLatin1String("remove_item") || m_requestType == QLatin1String("reduce_quantity")) {
        CartReconciliation::syncPreservingKot(*cart, order.toObject());
        return;
    }
    // A cancelled or rejected order: the caller clears the cart itself.
    const int status = answer.value(QStringLiteral("order_status")).toInt();
    if (status == OrderStatus::Canceled || status == OrderStatus::Rejected)
        return;
    CartReconciliation::syncWithOrder(*cart, order.toObject());
}

void OtpVerificationDialog::resend()
{
    resendTask();
}

QCoro::Task<> OtpVerificationDialog::resendTask()
{
    OrderApprovalController* controller = approvals();
    if (m_finished || isExpired() || !controller)
        co_return;
    QPointer<OtpVerificationDialog> self(this);
    auto sending = controller->resendOtp(m_request.approvalRequestId);
    const QJsonObject answer = co_await std::move(sending);
    if (!self || m_finished)
        co_return;
    // A good resend resets time, attempts and boxes together. Any other failure than expiry leaves
    // all three alone, so the earlier entry can go on.
    if (answer.value(QStringLiteral("success")) == QJsonValue(true)) {
        // A new code holds the full five minutes, whatever the request said.
        m_remainingSeconds = kMaxSeconds;
        m_attemptsRemaining = kAttemptsAfterResend;
        startCountdown();
        clearBoxes();
        co_return;
    }
    if (answer.value(QStringLiteral("expired")) == QJsonValue(true)) {
        // Dropping the time to 0 makes the dialog read as expired during the delay before it
        // closes.
        m_remainingSeconds = 0;
        m_countdown->stop();
        emit changed();
        closeLater();
    }
}

void OtpVerificationDialog::closeLater()
{
    QPointer<OtpVerificationDialog> self(this);
    Clock::instance().schedule(kExpiredCloseMs, this, [self] {
        // The dialog may have been closed or destroyed during the delay; without this test
        // finished would be emitted a second time.
        if (self && !self->m_finished)
            self->finish(false);
    });
}

void OtpVerificationDialog::close()
{
    // A verification under way may already have changed the order: its
    // answer decides.
    if (m_isVerifying || m_finished)
        return;
    finish(false);
}

void OtpVerificationDialog::finish(bool approved)
{
    // The state is set before the signals, so a handler reading isOpen or result() sees the final
    // outcome, and the destructor does not finish again.
    m_finished = true;
    m_result = approved;
    m_countdown->stop();
    emit changed();
    emit finished(approved);
}
