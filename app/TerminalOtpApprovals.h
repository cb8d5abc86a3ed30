#pragma once

#include "OtpApprovals.h"

// The cart panel's approvals over the terminal's approval controller and
// its code dialog.
class TerminalOtpApprovals : public OtpApprovals {
public:
    QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk ask) override;
    QCoro::Task<std::optional<ApprovalRequest>> requestOpenItemApproval(
        int branchId, QString itemName, double price) override;
    QCoro::Task<std::optional<ApprovalRequest>> requestCancellationApproval(CancellationApprovalAsk ask) override;
    QCoro::Task<bool> confirm(ApprovalRequest request, QString requestType) override;
};
