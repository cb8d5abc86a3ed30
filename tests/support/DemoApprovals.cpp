/*
 * Plays the approval endpoints of the fake back office: asking for an approval, verifying its code
 * and resending it. The three request routes share requestFor(), which stores a PendingApproval
 * under a new id and returns that id; verify() and resend() find the entry again by the id the
 * client sends back. Entries sit in one process-wide table, so they outlast a single
 * FakeBackOffice and another seed() does not clear them. Expiry is both set and checked through
 * Clock::instance().
 */
#include "DemoApprovals.h"

#include "Clock.h"
#include "FakeBackOffice.h"

#include <QJsonArray>

namespace {
constexpr int kHoldSeconds = 300;
constexpr int kAttempts = 3;
const QString kCode = QStringLiteral("123456");

struct PendingApproval {
    QJsonValue orderId;
    QDateTime expiresAt;
    int attempts = kAttempts;
};

QHash<qint64, PendingApproval>& pending()
{
    static QHash<qint64, PendingApproval> approvals;
    return approvals;
}

// Takes the HTTP status from the body's own success flag, 200 or 422, so the two cannot disagree.
FakeResponse answer(const QJsonObject& body)
{
    return FakeResponse::json(body, body.value(QStringLiteral("success")).toBool() ? 200 : 422);
}

FakeResponse requestFor(const QString& requestType, const RecordedRequest& request)
{
    // Ids start at 1, so a body without a numeric approval_request_id, which reads as 0, matches
    // no entry.
    static qint64 nextId = 1;
    const QJsonObject body = request.json();
    const qint64 id = nextId++;
    PendingApproval approval;
    // Without an order_id this is JSON null, which the reply echoes and verify() tests for later.
    approval.orderId = body.contains(QStringLiteral("order_id")) ? body.value(QStringLiteral("order_id")) : QJsonValue();
    approval.expiresAt = Clock::instance().nowUtc().addSecs(kHoldSeconds);
    pending().insert(id, approval);
    // The body's request_type wins; the route's own type is the default when that is missing or
    // not a string.
    const QString type = body.value(QStringLiteral("request_type")).toString(requestType);
    return FakeResponse::json(QJsonObject { { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("OTP sent to the approver") },
        { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("approval_request_id"), id }, { QStringLiteral("order_id"), approval.orderId },
                { QStringLiteral("request_type"), type }, { QStringLiteral("approver_name"), QStringLiteral("Priya Nair") },
                { QStringLiteral("approver_phone"), QStringLiteral("+1 555 0199") },
                { QStringLiteral("expires_at"), approval.expiresAt.toString(Qt::ISODate) },
                { QStringLiteral("attempts_remaining"), approval.attempts },
                { QStringLiteral("otp_sent_via"), QJsonArray { QStringLiteral("sms"), QStringLiteral("whatsapp") } } } } });
}

FakeResponse verify(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    const qint64 id = body.value(QStringLiteral("approval_request_id")).toInteger();
    auto found = pending().find(id);
    if (found == pending().end())
        return answer({ { QStringLiteral("success"), false },
            { QStringLiteral("message"), QStringLiteral("Approval request not found") } });
    // The expiry moment itself counts as expired: a request made at 12:00:00 fails from 12:05:00
    // on. The code is not compared yet, so a late try costs no attempt, and the entry stays for
    // resend() to renew.
    if (found->expiresAt <= Clock::instance().nowUtc())
        return answer({ { QStringLiteral("success"), false }, { QStringLiteral("expired"), true },
            { QStringLiteral("message"), QStringLiteral("OTP has expired") } });
    // Three wrong codes report 2, 1 and 0 attempts left; after that even the right code ends here
    // until resend() restores the count.
    if (found->attempts <= 0)
        return answer({ { QStringLiteral("success"), false }, { QStringLiteral("attempts_remaining"), 0 },
            { QStringLiteral("error"), QStringLiteral("No attempts left. Please resend the OTP.") } });
    if (body.value(QStringLiteral("otp_code")).toString() != kCode) {
        --found->attempts;
        return answer({ { QStringLiteral("success"), false }, { QStringLiteral("attempts_remaining"), found->attempts },
            { QStringLiteral("error"), QStringLiteral("Invalid OTP") } });
    }
    // Copied out first because erase() invalidates the iterator. Erasing makes an approval single
    // use: verifying the same id again answers "not found".
    const QJsonValue orderId = found->orderId;
    pending().erase(found);
    QJsonObject approved { { QStringLiteral("success"), true }, { QStringLiteral("message"), QStringLiteral("Approved") } };
    if (!orderId.isNull() && !orderId.isUndefined())
        approved.insert(QStringLiteral("data"), QJsonObject { { QStringLiteral("order_id"), orderId } });
    return answer(approved);
}

FakeResponse resend(const RecordedRequest& request)
{
    const qint64 id = request.json().value(QStringLiteral("approval_request_id")).toInteger();
    auto found = pending().find(id);
    if (found == pending().end())
        return answer({ { QStringLiteral("success"), false },
            { QStringLiteral("message"), QStringLiteral("Approval request not found") } });
    // The entry keeps its id, so the client can go on verifying with the one it holds, even after
    // expiry or spent attempts.
    found->expiresAt = Clock::instance().nowUtc().addSecs(kHoldSeconds);
    found->attempts = kAttempts;
    return answer({ { QStringLiteral("success"), true }, { QStringLiteral("message"), QStringLiteral("OTP resent") } });
}
}

void DemoApprovals::seed(FakeBackOffice& backOffice)
{
    backOffice.on("POST", QStringLiteral("/waiter/orders/request-cancellation-approval"),
        [](const RecordedRequest& r) { return requestFor(QStringLiteral("cancel_order"), r); });
    backOffice.on("POST", QStringLiteral("/waiter/orders/request-discount-approval"),
        [](const RecordedRequest& r) { return requestFor(QStringLiteral("apply_discount"), r); });
    backOffice.on("POST", QStringLiteral("/waiter/orders/request-open-item-approval"),
        [](const RecordedRequest& r) { return requestFor(QStringLiteral("open_item"), r); });
    backOffice.on("POST", QStringLiteral("/waiter/orders/verify-approval-otp"), &verify);
    backOffice.on("POST", QStringLiteral("/waiter/orders/resend-approval-otp"), &resend);
}
