#pragma once

#include "ApprovalRequest.h"

#include <QJsonArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// What a manager's approval of a manual discount is asked for with.
struct DiscountApprovalAsk {
    int branchId = 0;
    QJsonArray cartItems; // {"name", "quantity", "price"} per line
    QString discountType;
    double discountAmount = 0;
    double discountValue = 0;
    double subtotal = 0;
};

// The outcome of one OTP check: verified only when the back office said so.
struct OtpCheck {
    bool verified = false;
    QString message;
};

// Manager approval of a manual discount by a one-time password. The request
// reports its own refusals; nothing here ever answers yes by itself.
class DiscountApprovals {
public:
    virtual ~DiscountApprovals() = default;
    virtual QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk ask) = 0;
    virtual QCoro::Task<OtpCheck> verifyOtp(ApprovalRequest request, QString otpCode) = 0;
};

// The back office's approval endpoints.
class BackOfficeDiscountApprovals : public DiscountApprovals {
public:
    // The API client is looked up on every call; none means no approval.
    explicit BackOfficeDiscountApprovals(std::function<ApiService*()> api);
    QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk ask) override;
    QCoro::Task<OtpCheck> verifyOtp(ApprovalRequest request, QString otpCode) override;

    static constexpr qint64 kErrorNoticeMs = 5000;

private:
    std::function<ApiService*()> m_api;
};
