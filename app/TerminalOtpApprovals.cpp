/*
 * Passes the cart panel's approval requests to the registered OrderApprovalController and awaits
 * its answer. Each request method looks the controller up anew, and without one shows an error
 * notice and returns nullopt. Confirming takes a separate path, through ApprovalCodeHost, and
 * needs no controller here.
 */
#include "TerminalOtpApprovals.h"

#include "ApprovalCodeHost.h"
#include "AppSnackbar.h"
#include "OrderApprovalController.h"
#include "ServiceRegistry.h"

namespace {
// Without the controller nothing can be asked: the change is refused.
OrderApprovalController* controller(const QString& failText)
{
    // Null comes back only after the notice is shown, so callers just stop and add no message of
    // their own.
    auto* found = ServiceRegistry::instance().find<OrderApprovalController>();
    if (!found)
        AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"), failText,
            OrderApprovalController::kRequestNoticeMs);
    return found;
}
}

QCoro::Task<std::optional<ApprovalRequest>> TerminalOtpApprovals::requestDiscountApproval(DiscountApprovalAsk ask)
{
    auto* approvals = controller(QStringLiteral("Failed to request discount approval"));
    if (!approvals)
        co_return std::nullopt;
    // The ask was taken by value and lives in this coroutine's frame, so its fields stay valid
    // while the answer is awaited.
    auto asking = approvals->requestDiscountApproval(
        ask.branchId, ask.discountType, ask.discountValue, ask.discountAmount, ask.cartItems, ask.subtotal);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ApprovalRequest>> TerminalOtpApprovals::requestOpenItemApproval(
    int branchId, QString itemName, double price)
{
    auto* approvals = controller(QStringLiteral("Failed to request open item approval"));
    if (!approvals)
        co_return std::nullopt;
    auto asking = approvals->requestOpenItemApproval(branchId, itemName, price);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ApprovalRequest>> TerminalOtpApprovals::requestCancellationApproval(
    CancellationApprovalAsk ask)
{
    auto* approvals = controller(QStringLiteral("Failed to request approval"));
    if (!approvals)
        co_return std::nullopt;
    auto asking = approvals->requestCancellationApproval(
        ask.orderId, ask.requestType, ask.reason, ask.orderItemId, ask.newQuantity);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> TerminalOtpApprovals::confirm(ApprovalRequest request, QString requestType)
{
    // Both arguments are moved into the dialog's task and must not be read afterwards.
    auto asking = ApprovalCodeHost::ask(std::move(request), std::move(requestType));
    co_return co_await std::move(asking);
}
