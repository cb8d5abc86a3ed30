#include "ApprovalRequest.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace {
struct ApprovalReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void approvalFail(const QString& key, const char* expected)
{
    throw ApprovalReadError(
        QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)).toStdString());
}

bool approvalInteger(const QJsonValue& value)
{
    return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
}

qint64 requiredInteger(const QJsonObject& data, const QString& key)
{
    const QJsonValue value = data.value(key);
    if (!approvalInteger(value))
        approvalFail(key, "an integer");
    return value.toInteger();
}

QString requiredText(const QJsonObject& data, const QString& key)
{
    const QJsonValue value = data.value(key);
    if (!value.isString())
        approvalFail(key, "a text");
    return value.toString();
}

QString elementText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (approvalInteger(value))
        return QString::number(value.toInteger());
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QStringLiteral("null");
}
}

std::optional<ApprovalRequest> ApprovalRequest::fromJson(const QJsonObject& data, QString* error)
{
    try {
        ApprovalRequest r;
        r.approvalRequestId = requiredInteger(data, QStringLiteral("approval_request_id"));
        const QJsonValue order = data.value(QLatin1String("order_id"));
        if (!order.isNull() && !order.isUndefined())
            r.orderId = requiredInteger(data, QStringLiteral("order_id"));
        const QJsonValue type = data.value(QLatin1String("request_type"));
        if (!type.isNull() && !type.isUndefined())
            r.requestType = requiredText(data, QStringLiteral("request_type"));
        r.approverName = requiredText(data, QStringLiteral("approver_name"));
        r.approverPhone = requiredText(data, QStringLiteral("approver_phone"));
        r.expiresAt = QDateTime::fromString(
            requiredText(data, QStringLiteral("expires_at")), Qt::ISODateWithMs);
        if (!r.expiresAt.isValid())
            approvalFail(QStringLiteral("expires_at"), "an ISO-8601 date and time");
        r.attemptsRemaining = requiredInteger(data, QStringLiteral("attempts_remaining"));
        const QJsonValue via = data.value(QLatin1String("otp_sent_via"));
        if (!via.isArray())
            approvalFail(QStringLiteral("otp_sent_via"), "a list");
        for (const QJsonValue& channel : via.toArray())
            r.otpSentVia << elementText(channel);
        return r;
    } catch (const ApprovalReadError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

QJsonObject ApprovalRequest::toJson() const
{
    return {
        { QStringLiteral("approval_request_id"), approvalRequestId },
        { QStringLiteral("order_id"), orderId },
        { QStringLiteral("request_type"), requestType },
        { QStringLiteral("approver_name"), approverName },
        { QStringLiteral("approver_phone"), approverPhone },
        { QStringLiteral("expires_at"), expiresAt.toString(Qt::ISODateWithMs) },
        { QStringLiteral("attempts_remaining"), attemptsRemaining },
        { QStringLiteral("otp_sent_via"), QJsonArray::fromStringList(otpSentVia) },
    };
}
