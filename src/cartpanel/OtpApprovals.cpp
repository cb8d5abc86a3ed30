/*
 * Asks the back office for a manager's approval and checks the one-time password that confirms it.
 * The three request methods only build a body and pass it, with the ApiService method to call, to
 * request(), which awaits the answer and turns it into an ApprovalRequest or a shown error. A
 * caller that gets no value therefore needs no message of its own. verifyOtp() shows nothing and
 * hands its failure text back in the OtpCheck.
 */
#include "OtpApprovals.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "StoreInfoManager.h"

#include <QJsonObject>
#include <QVariantMap>

namespace {
void showError(const QString& message)
{
    AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"), message,
        BackOfficeOtpApprovals::kErrorNoticeMs);
}

// "Validation failed:" and the field errors one per line, a list's
// entries joined.
QString validationText(const QVariantMap& errors)
{
    // The map is walked in key order and the keys are dropped: {"price": ["Too low", "Required"],
    // "reason": "Missing"} gives the heading, then "Too low, Required", then "Missing".
    QStringList lines { QStringLiteral("Validation failed:") };
    for (const QVariant& value : errors) {
        if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
            lines << value.toStringList().join(QStringLiteral(", "));
        else
            lines << value.toString();
    }
    return lines.join(QLatin1Char('\n'));
}
}

BackOfficeOtpApprovals::BackOfficeOtpApprovals(std::function<ApiService*()> api)
    : m_api(std::move(api))
{
}

// The body and failText are taken by value, so they live on in the coroutine after the method that
// built them has returned its task.
QCoro::Task<std::optional<ApprovalRequest>> BackOfficeOtpApprovals::request(
    Call call, QVariantMap body, QString failText)
{
    // The client is looked up anew for each request; a missing getter counts the same as a missing
    // client.
    ApiService* api = m_api ? m_api() : nullptr;
    if (!api) {
        showError(failText);
        co_return std::nullopt;
    }
    body.insert(QStringLiteral("device_id"), StoreInfoManager::deviceId());
    QVariantMap answer;
    // An exception from the call or from the wait ends as an error notice, so the caller sees an
    // empty result and not the exception.
    try {
        auto asking = (api->*call)(body);
        answer = co_await std::move(asking);
    } catch (const std::exception& e) {
        showError(failText + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    const QVariant data = answer.value(QStringLiteral("data"));
    // Success alone is not enough: without data there is no request to confirm, so such an answer
    // goes on to the error texts below.
    if (answer.value(QStringLiteral("success")).toBool() && data.isValid() && !data.isNull()) {
        QString error;
        if (auto request = ApprovalRequest::fromJson(QJsonObject::fromVariantMap(data.toMap()), &error))
            co_return request;
        showError(failText + QStringLiteral(": ") + error);
        co_return std::nullopt;
    }
    const QVariant errors = answer.value(QStringLiteral("errors"));
    const QString message = answer.value(QStringLiteral("message")).toString();
    // Field errors win over the general message. A list or an empty map falls back to the message,
    // and an empty message to failText.
    if (errors.typeId() == QMetaType::QVariantMap && !errors.toMap().isEmpty())
        showError(validationText(errors.toMap()));
    else
        showError(message.isEmpty() ? failText : message);
    co_return std::nullopt;
}

QCoro::Task<std::optional<ApprovalRequest>> BackOfficeOtpApprovals::requestDiscountApproval(
    DiscountApprovalAsk ask)
{
    const QVariantMap body { { QStringLiteral("branch_id"), ask.branchId },
        { QStringLiteral("discount_type"), ask.discountType },
        { QStringLiteral("discount_value"), ask.discountValue },
        { QStringLiteral("discount_amount"), ask.discountAmount },
        { QStringLiteral("cart_items"), ask.cartItems.toVariantList() },
        { QStringLiteral("subtotal"), ask.subtotal } };
    return request(&ApiService::requestDiscountApproval, body, QStringLiteral("Failed to request discount approval"));
}

QCoro::Task<std::optional<ApprovalRequest>> BackOfficeOtpApprovals::requestOpenItemApproval(
    int branchId, QString itemName, double price)
{
    const QVariantMap body { { QStringLiteral("branch_id"), branchId }, { QStringLiteral("item_name"), itemName },
        { QStringLiteral("price"), price }, { QStringLiteral("quantity"), 1.0 } };
    return request(
        &ApiService::requestOpenItemApproval, body, QStringLiteral("Failed to request open item approval"));
}

QCoro::Task<std::optional<ApprovalRequest>> BackOfficeOtpApprovals::requestCancellationApproval(
    CancellationApprovalAsk ask)
{
    QVariantMap body { { QStringLiteral("order_id"), ask.orderId },
        { QStringLiteral("request_type"), ask.requestType }, { QStringLiteral("reason"), ask.reason } };
    // The line id and the new quantity are left out of the body when unset, not sent as null or 0.
    if (ask.orderItemId)
        body.insert(QStringLiteral("order_item_id"), *ask.orderItemId);
    if (ask.newQuantity)
        body.insert(QStringLiteral("new_quantity"), *ask.newQuantity);
    return request(
        &ApiService::requestCancellationApproval, body, QStringLiteral("Failed to request approval"));
}

QCoro::Task<OtpCheck> BackOfficeOtpApprovals::verifyOtp(ApprovalRequest request, QString otpCode)
{
    ApiService* api = m_api ? m_api() : nullptr;
    if (!api)
        co_return OtpCheck { false, QStringLiteral("Could not verify the OTP") };
    QVariantMap answer;
    try {
        auto verifying = api->verifyApprovalOtp(request.approvalRequestId, otpCode);
        answer = co_await std::move(verifying);
    } catch (const std::exception& e) {
        co_return OtpCheck { false, QString::fromUtf8(e.what()) };
    }
    if (answer.value(QStringLiteral("success")).toBool())
        co_return OtpCheck { true, QString() };
    const QString message = answer.value(QStringLiteral("message")).toString();
    co_return OtpCheck { false, message.isEmpty() ? QStringLiteral("Invalid OTP") : message };
}
