#pragma once

#include "ApprovalRequest.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class CartController;
class ClockTimer;
class OrderApprovalController;

// The manager's one-time code for one approval request: six digit boxes, a
// countdown to the request's expiry, the attempts left, verification and
// resending. It finishes with true only once the back office accepted the
// code and the cart follows the order the back office changed.
class OtpVerificationDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by an approval")
    Q_PROPERTY(QString approverName READ approverName CONSTANT)
    Q_PROPERTY(QString approverPhone READ approverPhone CONSTANT)
    Q_PROPERTY(QString sentViaText READ sentViaText CONSTANT)
    Q_PROPERTY(QString requestType READ requestType CONSTANT)
    Q_PROPERTY(QStringList digits READ digits NOTIFY changed)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY focusRequested)
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY changed)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed)
    Q_PROPERTY(bool expired READ isExpired NOTIFY changed)
    Q_PROPERTY(int attemptsRemaining READ attemptsRemaining NOTIFY changed)
    Q_PROPERTY(bool isVerifying READ isVerifying NOTIFY changed)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY changed)
    Q_PROPERTY(bool canResend READ canResend NOTIFY changed)
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
public:
    OtpVerificationDialog(ApprovalRequest request, QString requestType, QObject* parent = nullptr);
    ~OtpVerificationDialog() override;

    QString approverName() const { return m_request.approverName; }
    QString approverPhone() const { return m_request.approverPhone; }
    QString sentViaText() const;
    QString requestType() const { return m_requestType; }
    QStringList digits() const { return m_digits; }
    QString otpCode() const { return m_digits.join(QString()); }
    int focusIndex() const { return m_focusIndex; }
    int remainingSeconds() const { return m_remainingSeconds; }
    QString countdownText() const;
    bool isExpired() const { return m_remainingSeconds <= 0; }
    int attemptsRemaining() const { return m_attemptsRemaining; }
    bool isVerifying() const { return m_isVerifying; }
    bool canVerify() const;
    bool canResend() const { return !isExpired(); }
    bool canClose() const { return !m_isVerifying; }
    bool isOpen() const { return !m_finished; }

    // Waits for the outcome: true only for an accepted code.
    QCoro::Task<bool> result();

    // The box's new text as typed; anything but one digit is dropped.
    Q_INVOKABLE void typeDigit(int index, const QString& text);
    // Backspace in a box; true when it emptied the box before instead.
    Q_INVOKABLE bool backspace(int index);
    Q_INVOKABLE void focusBox(int index);
    Q_INVOKABLE void verify();
    QCoro::Task<> verifyTask();
    Q_INVOKABLE void resend();
    QCoro::Task<> resendTask();
    Q_INVOKABLE void close();

    static constexpr int kDigits = 6;
    static constexpr int kMaxSeconds = 300;
    static constexpr int kAttemptsAfterResend = 3;
    static constexpr qint64 kExpiredCloseMs = 2000;
    static constexpr qint64 kNoticeMs = 3000;

signals:
    void changed();
    void focusRequested();
    void finished(bool approved);

private:
    void startCountdown();
    void tick();
    void clearBoxes();
    void setFocus(int index);
    void finish(bool approved);
    void closeLater();
    void reconcile(const QJsonObject& answer);
    static OrderApprovalController* approvals();

    ApprovalRequest m_request;
    QString m_requestType;
    QStringList m_digits;
    int m_focusIndex = -1;
    int m_remainingSeconds = 0;
    int m_attemptsRemaining = 3;
    bool m_isVerifying = false;
    bool m_finished = false;
    bool m_result = false;
    ClockTimer* m_countdown;
};
