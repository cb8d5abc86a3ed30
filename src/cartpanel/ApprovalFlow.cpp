/*
 * Runs each approval as a coroutine that ends in true only when the code was confirmed. Line
 * changes and order cancellations go through run, which waits until submitReason or cancelReason
 * emits reasonAnswered; open items need no reason and send their request directly. Both paths
 * finish in confirm. The pending ask and the requesting and confirming flags are shared by all of
 * them, and a new approval is refused while one of these is set. After a wait, members are touched
 * only if the flow still exists.
 */
#include "ApprovalFlow.h"

#include "AppSnackbar.h"
#include "ReceiptUtils.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

ApprovalFlow::ApprovalFlow(std::function<OtpApprovals*()> approvals, QObject* parent)
    : QObject(parent)
    , m_approvals(std::move(approvals))
{
}

QCoro::Task<bool> ApprovalFlow::approveLineChange(
    OrderDetails details, QString requestType, orderdetails::OrderItem item, double newQuantity)
{
    const bool removal = requestType == QStringLiteral("remove_item");
    const QString name = item.itemName && !item.itemName->isEmpty() ? *item.itemName : QStringLiteral("item");
    CancellationApprovalAsk ask;
    // An order without an id is sent with id 0.
    ask.orderId = details.id.value_or(0);
    ask.requestType = requestType;
    ask.orderItemId = item.id;
    // Only a reduction carries a new quantity; for a removal the field stays as the ask was
    // created.
    if (!removal)
        ask.newQuantity = newQuantity;
    const QString title = removal ? QStringLiteral("Remove Item - Admin Approval Required")
                                  : QStringLiteral("Reduce Quantity - Admin Approval Required");
    const QString from = item.quantity ? ReceiptUtils::decimalText(*item.quantity) : QStringLiteral("0");
    const QString subject = removal ? QStringLiteral("Removing: ") + name
                                    : QStringLiteral("Reducing: %1\nFrom %2 to %3")
                                          .arg(name, from, ReceiptUtils::decimalText(newQuantity));
    return run(std::move(ask), title, subject);
}

QCoro::Task<bool> ApprovalFlow::approveOrderCancellation(OrderDetails details)
{
    CancellationApprovalAsk ask;
    ask.orderId = details.id.value_or(0);
    ask.requestType = QStringLiteral("cancel_order");
    const QString number = details.orderSerialNo && !details.orderSerialNo->isEmpty()
        ? *details.orderSerialNo
        : QString::number(details.id.value_or(0));
    return run(std::move(ask), QStringLiteral("Cancel Order - Admin Approval Required"),
        QStringLiteral("Order #") + number);
}

QCoro::Task<bool> ApprovalFlow::approveOpenItem(int branchId, QString name, double price)
{
    OtpApprovals* approvals = m_approvals ? m_approvals() : nullptr;
    // The same one-at-a-time rule as in run, checked before the first wait so that two calls
    // cannot both pass.
    if (!approvals || m_ask || m_confirming || m_requesting)
        co_return false;
    // The flow can be destroyed while the coroutine is suspended; the guarded pointer then reads
    // null and the members are left alone.
    QPointer<ApprovalFlow> self(this);
    m_requesting = true;
    emit changed();
    auto asking = approvals->requestOpenItemApproval(branchId, name, price);
    const std::optional<ApprovalRequest> request = co_await std::move(asking);
    if (!self)
        co_return false;
    // Cleared before the result is looked at, since a refused request would otherwise block every
    // later approval.
    m_requesting = false;
    emit changed();
    if (!request)
        co_return false;
    auto confirming = confirm(approvals, *request, QStringLiteral("open_item"));
    co_return co_await std::move(confirming);
}

QCoro::Task<bool> ApprovalFlow::confirm(OtpApprovals* approvals, ApprovalRequest request, QString requestType)
{
    QPointer<ApprovalFlow> self(this);
    m_confirming = true;
    emit changed();
    auto asking = approvals->confirm(std::move(request), std::move(requestType));
    const bool verified = co_await std::move(asking);
    // The verdict is returned even when the flow is gone; only the flag and the signal need the
    // object.
    if (self) {
        m_confirming = false;
        emit changed();
    }
    co_return verified;
}

QCoro::Task<bool> ApprovalFlow::run(CancellationApprovalAsk ask, QString title, QString subject)
{
    // One approval at a time: a second ask while one is open gets no.
    if (m_ask || m_confirming || m_requesting)
        co_return false;
    QPointer<ApprovalFlow> self(this);
    // Holding an ask is what makes reasonOpen true, so the title, subject and cleared error are
    // set before changed is emitted.
    m_ask = std::move(ask);
    m_title = std::move(title);
    m_subject = std::move(subject);
    m_reasonError.clear();
    emit changed();
    std::optional<ApprovalRequest> request;
    OtpApprovals* approvals = nullptr;
    // Goes round again as long as the request comes back empty; the ask is kept between tries, and
    // only cancelling, a missing approval service or the end of the flow leaves early.
    while (!request) {
        const bool given = co_await qCoro(this, &ApprovalFlow::reasonAnswered);
        if (!self)
            co_return false;
        // cancelReason has already reset the state before it emitted, so there is nothing to undo
        // here.
        if (!given)
            co_return false;
        approvals = m_approvals ? m_approvals() : nullptr;
        if (!approvals) {
            AppSnackbar::instance().error(QStringLiteral("Manager approval is not available on this terminal"));
            closeReason();
            co_return false;
        }
        auto asking = approvals->requestCancellationApproval(*m_ask);
        request = co_await std::move(asking);
        if (!self)
            co_return false;
        // submitReason set this flag; releasing it lets the cashier submit again or cancel.
        m_requesting = false;
        emit changed();
        // A refused request was shown by the request; the reason stays for
        // another try.
    }
    // Copied out first, because closeReason drops the ask it belongs to.
    const QString requestType = m_ask->requestType;
    closeReason();
    auto confirming = confirm(approvals, *request, requestType);
    co_return co_await std::move(confirming);
}

void ApprovalFlow::submitReason(const QString& reason)
{
    // Ignored when no reason is open or a request is already on its way, so a double press sends
    // one request.
    if (!m_ask || m_requesting)
        return;
    // The minimum counts trimmed text and the maximum counts raw text: "  abc  " has 3 characters
    // and is too short, while 500 letters and a trailing blank make 501 and are too long.
    const QString text = reason.trimmed();
    if (text.isEmpty())
        m_reasonError = QStringLiteral("Please enter a reason");
    else if (text.size() < kMinReason)
        m_reasonError = QStringLiteral("Reason must be at least 5 characters");
    else if (reason.size() > kMaxReason)
        m_reasonError = QStringLiteral("Reason must be at most 500 characters");
    else
        m_reasonError.clear();
    if (!m_reasonError.isEmpty()) {
        emit changed();
        return;
    }
    // Sent as typed, blanks and all; only the check trims.
    m_ask->reason = reason;
    m_requesting = true; // until the back office answered the request
    emit changed();
    // Emitted last, as run resumes on it and reads the reason from the ask.
    emit reasonAnswered(true);
}

void ApprovalFlow::cancelReason()
{
    // Cancelling is refused during a request, because run still reads the ask after the answer
    // arrives.
    if (!m_ask || m_requesting)
        return;
    closeReason();
    emit reasonAnswered(false);
}

void ApprovalFlow::closeReason()
{
    m_ask.reset();
    m_reasonError.clear();
    m_requesting = false;
    emit changed();
}
