#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The back office's answer to an approval request: who was sent the OTP and
// until when it holds. Read strictly: a missing or wrongly typed required
// key fails the read.
struct ApprovalRequest {
    qint64 approvalRequestId = 0;
    qint64 orderId = 0; // 0 when null or absent
    QString requestType;
    QString approverName;
    QString approverPhone;
    QDateTime expiresAt;
    qint64 attemptsRemaining = 0;
    QStringList otpSentVia;

    // Nothing, with the offending key in error, when the data cannot be read.
    static std::optional<ApprovalRequest> fromJson(
        const QJsonObject& data, QString* error = nullptr);
    QJsonObject toJson() const;
};
