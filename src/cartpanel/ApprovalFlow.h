#pragma once

#include "ManagerApproval.h"
#include "OtpApprovals.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The terminal's manager approval: the cashier gives a reason (for order
// and line changes), the back office sends the manager a one-time code and
// the change is approved only once the code dialog says the code was accepted.
class ApprovalFlow : public QObject, public ManagerApproval {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(bool reasonOpen READ reasonOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY changed)
    Q_PROPERTY(bool requesting READ isRequesting NOTIFY changed)
    Q_PROPERTY(bool confirming READ isConfirming NOTIFY changed)
public:
    explicit ApprovalFlow(std::function<OtpApprovals*()> approvals, QObject* parent = nullptr);

    QCoro::Task<bool> approveLineChange(OrderDetails details, QString requestType, orderdetails::OrderItem item,
        double newQuantity) override;
    QCoro::Task<bool> approveOpenItem(int branchId, QString name, double price) override;
    QCoro::Task<bool> approveOrderCancellation(OrderDetails details) override;

    bool reasonOpen() const { return m_ask.has_value(); }
    QString title() const { return m_title; }
    QString subject() const { return m_subject; }
    QString reasonError() const { return m_reasonError; }
    bool isRequesting() const { return m_requesting; }
    bool isConfirming() const { return m_confirming; }

    Q_INVOKABLE void submitReason(const QString& reason);
    Q_INVOKABLE void cancelReason();

    static constexpr int kMinReason = 5;
    static constexpr int kMaxReason = 500;

signals:
    void changed();
    void reasonAnswered(bool given);

private:
    // Asks for the reason, sends the request and waits for the code.
    QCoro::Task<bool> run(CancellationApprovalAsk ask, QString title, QString subject);
    QCoro::Task<bool> confirm(OtpApprovals* approvals, ApprovalRequest request, QString requestType);
    void closeReason();

    std::function<OtpApprovals*()> m_approvals;
    bool m_confirming = false;
    std::optional<CancellationApprovalAsk> m_ask;
    QString m_title;
    QString m_subject;
    QString m_reasonError;
    bool m_requesting = false;
};
