#pragma once

#include "OtpApprovals.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The manager's 6-digit one-time password for one approval request. It
// finishes with true only once the back office verified the password;
// cancelling, or a new request, finishes it with false.
class OtpPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its controller")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString approver READ approver NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
public:
    explicit OtpPrompt(std::function<OtpApprovals*()> approvals, QObject* parent = nullptr);

    bool isOpen() const { return m_request.has_value(); }
    QString approver() const { return m_request ? m_request->approverName : QString(); }
    QString error() const { return m_error; }
    bool isBusy() const { return m_busy; }

    void start(ApprovalRequest request);
    // Opens the prompt and waits for its outcome.
    QCoro::Task<bool> ask(ApprovalRequest request);

    Q_INVOKABLE void submit(const QString& code) { submitTask(code); }
    QCoro::Task<> submitTask(QString code);
    Q_INVOKABLE void cancel();

    static constexpr int kOtpLength = 6;

signals:
    void changed();
    void finished(bool verified);

private:
    void finish(bool verified);

    std::function<OtpApprovals*()> m_approvals;
    std::optional<ApprovalRequest> m_request;
    QString m_error;
    bool m_busy = false;
};
