#pragma once

#include "ApprovalRequest.h"

#include <QJsonArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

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
    // Asks for the manager's code of a granted request and waits: true only
    // once the back office accepted it. The request type ("apply_discount",
    // "open_item", "cancel_order", "remove_item", "reduce_quantity") tells
    // how the cart follows the order the back office changed.
    virtual QCoro::Task<bool> confirm(ApprovalRequest request, QString requestType) = 0;
};
