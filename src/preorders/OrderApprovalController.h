#pragma once

#include "ApprovalRequest.h"
#include "OrderDetails.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// The one place that asks the back office for a manager's approval: whether
// cancelling an order needs one, the three kinds of request, the code check
// and the code sent again. Every refusal is shown here; nothing raises.
class OrderApprovalController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    explicit OrderApprovalController(QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }

    // Whether cancelling the order needs a manager. Anything that cannot be
    // told (nobody logged in, no login service, an unreadable order) needs one.
    bool requiresApproval(const OrderDetails& order) const;
    bool requiresApproval(const QJsonObject& orderJson) const;

    QCoro::Task<std::optional<ApprovalRequest>> requestCancellationApproval(qint64 orderId, QString requestType,
        QString reason, std::optional<qint64> orderItemId = std::nullopt,
        std::optional<double> newQuantity = std::nullopt);
    QCoro::Task<std::optional<ApprovalRequest>> requestDiscountApproval(int branchId, QString discountType,
        double discountValue, double discountAmount, QJsonArray cartItems, double subtotal);
    QCoro::Task<std::optional<ApprovalRequest>> requestOpenItemApproval(int branchId, QString itemName, double price);

    // The back office's answer; on success with the order it changed under
    // "updated_order" and its status under "order_status". None when the
    // answer could not be read.
    QCoro::Task<std::optional<QJsonObject>> verifyOtpAndCancel(qint64 approvalRequestId, QString otpCode);
    // The answer, or {"success": false, "message": why}; never none.
    QCoro::Task<QJsonObject> resendOtp(qint64 approvalRequestId);

    static constexpr qint64 kRequestNoticeMs = 5000;
    static constexpr qint64 kNoticeMs = 3000;

signals:
    void isLoadingChanged();

private:
    struct RequestKind {
        QString fallback;
        bool readsErrors = true;
    };
    QCoro::Task<std::optional<ApprovalRequest>> request(
        QCoro::Task<QVariantMap> (ApiService::*call)(QVariantMap) const, QVariantMap body, RequestKind kind);
    // Adds the changed order to a good answer; raises on an unreadable one.
    QCoro::Task<> addUpdatedOrder(QJsonObject& answer);
    void setLoading(bool loading);
    static QString deviceCode();

    ApiService* m_api;
    bool m_isLoading = false;
};
