/*
 * Runs one password entry at a time, from start() or ask() through submitTask() to finish(), which
 * closes the prompt and signals the outcome. The prompt is open as long as m_request is set, and
 * m_busy blocks a second submit and cancel() during a check. A refused password leaves it open for
 * another try.
 */
#include "OtpPrompt.h"

#include <QPointer>
#include <QRegularExpression>

#include <QCoro/QCoroSignal>

OtpPrompt::OtpPrompt(std::function<OtpApprovals*()> approvals, QObject* parent)
    : QObject(parent)
    , m_approvals(std::move(approvals))
{
}

void OtpPrompt::start(ApprovalRequest request)
{
    // Whoever still waits on an earlier request gets no yes.
    if (m_request)
        finish(false);
    // Stored after finish(), which clears m_request and would otherwise wipe the new one.
    m_request = std::move(request);
    m_error.clear();
    m_busy = false;
    emit changed();
}

QCoro::Task<bool> OtpPrompt::ask(ApprovalRequest request)
{
    // Comes before the wait, so the finished(false) of a replaced request reaches only the earlier
    // waiter.
    start(std::move(request));
    const bool verified = co_await qCoro(this, &OtpPrompt::finished);
    co_return verified;
}

QCoro::Task<> OtpPrompt::submitTask(QString code)
{
    OtpApprovals* approvals = m_approvals ? m_approvals() : nullptr;
    if (!m_request || m_busy || !approvals)
        co_return;
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!sixDigits.match(code).hasMatch()) {
        m_error = QStringLiteral("Enter the 6-digit OTP");
        emit changed();
        co_return;
    }
    QPointer<OtpPrompt> self(this);
    const ApprovalRequest asked = *m_request;
    m_busy = true;
    m_error.clear();
    emit changed();
    OtpCheck check;
    try {
        auto verifying = approvals->verifyOtp(asked, code);
        check = co_await std::move(verifying);
    } catch (const std::exception& e) {
        check = OtpCheck { false, QString::fromUtf8(e.what()) };
    }
    if (!self)
        co_return;
    m_busy = false;
    // A verification for a request no longer shown answers nothing.
    if (!m_request || m_request->approvalRequestId != asked.approvalRequestId) {
        emit changed();
        co_return;
    }
    if (check.verified) {
        finish(true);
        co_return;
    }
    m_error = check.message;
    emit changed();
}

void OtpPrompt::cancel()
{
    if (m_busy || !m_request)
        return;
    finish(false);
}

void OtpPrompt::finish(bool verified)
{
    // Cleared before finished is emitted, so a listener may start the next request from that
    // signal.
    m_request.reset();
    m_error.clear();
    emit changed();
    emit finished(verified);
}
