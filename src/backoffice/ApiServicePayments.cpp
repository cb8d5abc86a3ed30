// Online payment collection, manager approvals and sale returns.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "OrderCalls.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;

struct PaymentCall {
    QString name;
    QString successText; // only ever the message of a successful answer
    QString failureText;
    bool logFailure = true;
    bool logExchange = false; // address, status and body of every call
};

// The payment endpoints put their results beside "success", which counts
// only under 200.
ApiResponse paymentResponse(const HttpAnswer& answer, const PaymentCall& call, const QUrl& url)
{
    if (call.logExchange && !answer.failed())
        qInfo().noquote() << kTag + call.name + QStringLiteral(": ") + url.toString()
                + QStringLiteral(" -> %1 ").arg(answer.status) + bodyText(answer);
    const Decoded d = decode(answer);
    RequestError error = d.error;
    std::optional<QJsonObject> object = d.object;
    if (object) {
        const QJsonValue success = object->value(QLatin1String("success"));
        const QJsonValue message = object->value(QLatin1String("message"));
        if (answer.status == 200 && !success.isBool() && !success.isNull()
            && !success.isUndefined()) {
            error = RequestError::other(QStringLiteral("\"success\" is not a flag"));
            object.reset();
        } else if (!message.isString() && !message.isNull() && !message.isUndefined()) {
            error = RequestError::other(QStringLiteral("\"message\" is not a text"));
            object.reset();
        }
    }
    if (!object) {
        if (call.logFailure)
            qWarning().noquote() << kTag + call.name + QStringLiteral(" failed: ") + error.text;
        return ApiService::failureResponse(error, false);
    }
    ApiResponse response;
    response.success
        = answer.status == 200 && object->value(QLatin1String("success")) == QJsonValue(true);
    const QJsonValue message = object->value(QLatin1String("message"));
    response.message = message.isString()
        ? message.toString()
        : (response.success ? call.successText : call.failureText);
    response.data = *object;
    return response;
}

QCoro::Task<ApiResponse> paymentCall(const ApiService& api, ApiRequest r, PaymentCall call)
{
    QUrl url;
    try {
        url = ApiService::requestUrl(r.path, r.query);
    } catch (const std::exception&) {
    }
    r.tag = call.name;
    const HttpAnswer answer = co_await api.send(std::move(r));
    co_return paymentResponse(answer, call, url);
}

// Where each key is first written as a member name (the key in quotes, then
// a colon after any spaces) at or after from; -1 where it is not. One pass
// over the body: a quote, then text up to the next quote, can only begin
// that one key, so a long list of field errors costs no more than its text.
QHash<QString, qsizetype> firstMemberPlaces(
    const QString& body, qsizetype from, const QStringList& keys)
{
    QHash<QString, qsizetype> places;
    for (const QString& key : keys)
        places.insert(key, -1);
    const auto isSpace
        = [](QChar c) { return c == QLatin1Char(' ') || (c >= u'\t' && c <= u'\r'); };
    for (qsizetype at = body.indexOf(QLatin1Char('"'), from); at >= 0;
         at = body.indexOf(QLatin1Char('"'), at + 1)) {
        const qsizetype end = body.indexOf(QLatin1Char('"'), at + 1);
        if (end < 0)
            break;
        const auto place = places.find(body.mid(at + 1, end - at - 1));
        if (place == places.end() || *place >= 0)
            continue;
        qsizetype next = end + 1;
        while (next < body.size() && isSpace(body.at(next)))
            ++next;
        if (next < body.size() && body.at(next) == QLatin1Char(':'))
            *place = at;
    }
    // A key holding a quote is not met that way: the pattern finds it.
    for (const QString& key : keys)
        if (key.contains(QLatin1Char('"')))
            places[key]
                = body.indexOf(QRegularExpression(QLatin1Char('"') + QRegularExpression::escape(key)
                                   + QStringLiteral("\"\\s*:")),
                    from);
    return places;
}
} // namespace

QVariantMap OrderCalls::approvalAnswer(const HttpAnswer& answer, const QString& name)
{
    const Decoded d = decode(answer);
    if (!d.object) {
        qWarning().noquote() << kTag + name + QStringLiteral(" failed: ") + d.error.text;
        return { { QStringLiteral("success"), false },
            { QStringLiteral("message"), ApiService::_getUserFriendlyErrorMessage(d.error) } };
    }
    QVariantMap map = d.object->toVariantMap();
    // A JSON object forgets the order of its keys; the field errors are shown
    // in the order the back office gave them.
    const QJsonValue errors = d.object->value(QLatin1String("errors"));
    if (errors.isObject()) {
        const QString body = QString::fromUtf8(answer.body);
        const qsizetype from = body.indexOf(QRegularExpression(QStringLiteral("\"errors\"\\s*:")));
        const QHash<QString, qsizetype> places
            = firstMemberPlaces(body, qMax<qsizetype>(from, 0), errors.toObject().keys());
        QList<QPair<qsizetype, QString>> found;
        for (auto it = places.begin(); it != places.end(); ++it)
            found.append({ it.value(), it.key() });
        std::sort(found.begin(), found.end());
        QStringList order;
        for (const auto& entry : found)
            order << entry.second;
        map.insert(QStringLiteral("errors_order"), order);
    }
    return map;
}

namespace {

QCoro::Task<QVariantMap> approvalCall(const ApiService& api, QString name, QString path,
    QJsonObject body, std::optional<QString> logLine, QStringList keyOrder = {},
    QStringList itemKeyOrder = {})
{
    ApiRequest r = request("POST", std::move(path), std::move(body));
    r.tag = name;
    // The back office reads these bodies in the order its own clients send them.
    r.bodyKeyOrder = std::move(keyOrder);
    r.listItemKeyOrder = std::move(itemKeyOrder);
    const HttpAnswer answer = co_await api.send(std::move(r));
    if (logLine && !answer.failed())
        qInfo().noquote() << kTag + name + QStringLiteral(": ") + *logLine
                + QStringLiteral(" -> status %1").arg(answer.status);
    co_return approvalAnswer(answer, name);
}

// Returns are judged by the answer's "status" alone.
ApiResponse returnResponse(const HttpAnswer& answer)
{
    ApiResponse response;
    const Decoded d = decode(answer);
    if (!d.object) {
        response.message = QStringLiteral("Network error: ") + d.error.text;
        response.isConnectivityError = isConnectivityFailure(answer.error);
        // The return may be recorded.
        response.outcomeUnknown = d.outcomeUnknown;
        return response;
    }
    response.success = d.object->value(QLatin1String("status")) == QJsonValue(true);
    response.outcomeUnknown = !response.success && d.outcomeUnknown;
    const QJsonValue message = d.object->value(QLatin1String("message"));
    response.message = message.isString() ? message.toString() : QString();
    if (d.object->contains(QLatin1String("data")))
        response.data = d.object->value(QLatin1String("data"));
    return response;
}
} // namespace

// ---------------------------------------------------------------- payments

ApiResponse ApiService::_paymentResponse(const HttpAnswer& answer)
{
    return paymentResponse(
        answer, { QStringLiteral("payment"), QString(), QString(), true, true }, QUrl());
}

QCoro::Task<ApiResponse> ApiService::getPaymentOptions() const
{
    auto task = paymentCall(*this, request("GET", QStringLiteral("/waiter/payment/options")),
        { QStringLiteral("getPaymentOptions"), QString(), QString() });
    co_return co_await std::move(task);
}

QCoro::Task<ApiResponse> ApiService::createPaymentLink(QString orderId, QString phone) const
{
    std::optional<QJsonObject> body;
    if (!phone.isEmpty())
        body = QJsonObject { { QStringLiteral("phone"), phone } };
    auto task = paymentCall(*this,
        request("POST", QStringLiteral("/waiter/payment/link/") + segment(orderId), body),
        { QStringLiteral("createPaymentLink"), QStringLiteral("Payment link created"),
            QStringLiteral("Could not create the payment link. Please try again.") });
    co_return co_await std::move(task);
}

QCoro::Task<ApiResponse> ApiService::generateQrCode(QString orderId) const
{
    auto task = paymentCall(*this,
        request("POST", QStringLiteral("/waiter/payment/generate-qrcode/") + segment(orderId)),
        { QStringLiteral("generateQrCode"), QStringLiteral("QR Code generated successfully"),
            QStringLiteral("Could not generate the QR code. Please try again."), true, true });
    co_return co_await std::move(task);
}

QCoro::Task<ApiResponse> ApiService::checkPaymentLinkStatus(QString orderId) const
{
    auto task = paymentCall(*this,
        request("GET", QStringLiteral("/waiter/payment/link-status/") + segment(orderId)),
        { QStringLiteral("checkPaymentLinkStatus"), QString(), QString(), false });
    co_return co_await std::move(task);
}

QCoro::Task<ApiResponse> ApiService::checkQrCodeStatus(QString qrId) const
{
    auto task = paymentCall(*this,
        request("GET", QStringLiteral("/waiter/payment/qrcode-status/") + segment(qrId)),
        { QStringLiteral("checkQrCodeStatus"), QStringLiteral("Status checked successfully"),
            QStringLiteral("Could not check the payment status. Please try again."), true, true });
    co_return co_await std::move(task);
}

// ---------------------------------------------------------------- approvals

QCoro::Task<QVariantMap> ApiService::requestDiscountApproval(QVariantMap payload) const
{
    const QJsonObject body = QJsonObject::fromVariantMap(payload);
    auto task = approvalCall(*this, QStringLiteral("requestDiscountApproval"),
        QStringLiteral("/waiter/orders/request-discount-approval"), body, compact(body),
        { QStringLiteral("branch_id"), QStringLiteral("discount_type"),
            QStringLiteral("discount_value"), QStringLiteral("discount_amount"),
            QStringLiteral("device_id"), QStringLiteral("cart_items"), QStringLiteral("subtotal") },
        { QStringLiteral("name"), QStringLiteral("quantity"), QStringLiteral("price") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::requestOpenItemApproval(QVariantMap payload) const
{
    auto task = approvalCall(*this, QStringLiteral("requestOpenItemApproval"),
        QStringLiteral("/waiter/orders/request-open-item-approval"),
        QJsonObject::fromVariantMap(payload), std::nullopt,
        { QStringLiteral("branch_id"), QStringLiteral("item_name"), QStringLiteral("price"),
            QStringLiteral("quantity"), QStringLiteral("device_id") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::requestCancellationApproval(QVariantMap payload) const
{
    const QJsonObject body = QJsonObject::fromVariantMap(payload);
    auto task = approvalCall(*this, QStringLiteral("requestCancellationApproval"),
        QStringLiteral("/waiter/orders/request-cancellation-approval"), body, compact(body),
        { QStringLiteral("order_id"), QStringLiteral("request_type"), QStringLiteral("reason"),
            QStringLiteral("device_id"), QStringLiteral("order_item_id"),
            QStringLiteral("new_quantity") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::verifyApprovalOtp(
    qint64 approvalRequestId, QString otpCode) const
{
    // The OTP goes in the body only, never into a console line.
    auto task = approvalCall(*this, QStringLiteral("verifyApprovalOtp"),
        QStringLiteral("/waiter/orders/verify-approval-otp"),
        { { QStringLiteral("approval_request_id"), approvalRequestId },
            { QStringLiteral("otp_code"), otpCode } },
        QStringLiteral("approval request %1").arg(approvalRequestId),
        { QStringLiteral("approval_request_id"), QStringLiteral("otp_code") });
    co_return co_await std::move(task);
}

QCoro::Task<QVariantMap> ApiService::resendApprovalOtp(qint64 approvalRequestId) const
{
    auto task = approvalCall(*this, QStringLiteral("resendApprovalOtp"),
        QStringLiteral("/waiter/orders/resend-approval-otp"),
        { { QStringLiteral("approval_request_id"), approvalRequestId } },
        QStringLiteral("approval request %1").arg(approvalRequestId));
    co_return co_await std::move(task);
}

// ---------------------------------------------------------------- returns

ApiResponse ApiService::_returnResponse(const HttpAnswer& answer)
{
    return returnResponse(answer);
}

QCoro::Task<ApiResponse> ApiService::lookupOrderForReturn(QString billNumber) const
{
    ApiRequest r = request("GET",
        QStringLiteral("/pos/returns/lookup?")
            + encodeQuery({ { QStringLiteral("bill_no"), billNumber } }));
    r.tag = QStringLiteral("lookupOrderForReturn");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return returnResponse(answer);
}

QCoro::Task<ApiResponse> ApiService::processReturn(QVariantMap payload) const
{
    ApiRequest r
        = request("POST", QStringLiteral("/pos/returns"), QJsonObject::fromVariantMap(payload));
    r.bodyKeyOrder = { QStringLiteral("order_id"), QStringLiteral("return_type"),
        QStringLiteral("return_reason"), QStringLiteral("refund_method"), QStringLiteral("notes"),
        QStringLiteral("items") };
    r.bodyKeyOrder << QStringLiteral("client_return_key");
    r.listItemKeyOrder = { QStringLiteral("order_item_id"), QStringLiteral("quantity"),
        QStringLiteral("return_reason"), QStringLiteral("is_defective") };
    r.tag = QStringLiteral("processReturn");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return returnResponse(answer);
}
