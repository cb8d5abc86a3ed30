#pragma once

#include "ApprovalRequest.h"

#include <QJsonArray>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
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

// Cancelling an order ("cancel_order") or changing one of its lines
// ("remove_item", "reduce_quantity").
struct CancellationApprovalAsk {
    qint64 orderId = 0;
    QString requestType;
    QString reason;
    std::optional<qint64> orderItemId;
    std::optional<double> newQuantity;
};

// The outcome of one OTP check: verified only when the back office said so.
struct OtpCheck {
    bool verified = false;
    QString message;
};

// Manager approvals confirmed by a one-time password. Each request reports
// its own refusals; nothing here ever answers yes by itself.
class OtpApprovals {
public:
    virtual ~OtpApprovals() = default;
    virtual QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk ask) = 0;
    virtual QCoro::Task<std::optional<ApprovalRequest>> requestOpenItemApproval(int, QString, double)
    {
        co_return std::nullopt;
    }
    virtual QCoro::Task<std::optional<ApprovalRequest>> requestCancellationApproval(CancellationApprovalAsk)
    {
        co_return std::nullopt;
    }
    virtual QCoro::Task<OtpCheck> verifyOtp(ApprovalRequest request, QString otpCode) = 0;
};

// The back office's approval endpoints.
class BackOfficeOtpApprovals : public OtpApprovals {
public:
    // The API client is looked up on every call; none means no approval.
    explicit BackOfficeOtpApprovals(std::function<ApiService*()> api);
    QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(DiscountApprovalAsk ask) override;
    QCoro::Task<std::optional<ApprovalRequest>> requestOpenItemApproval(
        int branchId, QString itemName, double price) override;
    QCoro::Task<std::optional<ApprovalRequest>> requestCancellationApproval(CancellationApprovalAsk ask) override;
    QCoro::Task<OtpCheck> verifyOtp(ApprovalRequest request, QString otpCode) override;

    static constexpr qint64 kErrorNoticeMs = 5000;

private:
    using Call = QCoro::Task<QVariantMap> (ApiService::*)(QVariantMap) const;
    // One request: the request read from a successful answer, else the
    // answer's complaint shown under failText.
    QCoro::Task<std::optional<ApprovalRequest>> request(Call call, QVariantMap body, QString failText);

    std::function<ApiService*()> m_api;
};
