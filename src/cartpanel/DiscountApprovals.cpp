/*
 * Asks the back office to approve a manual discount and then checks the one-time password for that
 * approval. Both coroutines look up the ApiService through the stored callback, await a
 * QVariantMap answer and read its "success" field. requestDiscountApproval comes first: the
 * ApprovalRequest it returns carries the id that verifyOtp sends with the code. The request shows
 * its own error notices, while verifyOtp shows none and hands its message back in OtpCheck.
 */
#include "DiscountApprovals.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "StoreInfoManager.h"

#include <QJsonObject>
#include <QVariantMap>

namespace {
void showError(const QString& message)
{
    AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"), message,
        BackOfficeDiscountApprovals::kErrorNoticeMs);
}

// "Validation failed:" and the field errors one per line, a list's
// entries joined.
QString validationText(const QVariantMap& errors)
{
    QStringList lines { QStringLiteral("Validation failed:") };
    // Only the values are shown, in the map's sorted key order, without the field names. The lists
    // ["Too high", "Not whole"] and ["Required"] give two lines below the heading: "Too high, Not
    // whole" and "Required".
    for (const QVariant& value : errors) {
        if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
            lines << value.toStringList().join(QStringLiteral(", "));
        else
            lines << value.toString();
    }
    return lines.join(QLatin1Char('\n'));
}
}

BackOfficeDiscountApprovals::BackOfficeDiscountApprovals(std::function<ApiService*()> api)
    : m_api(std::move(api))
{
}

QCoro::Task<std::optional<ApprovalRequest>> BackOfficeDiscountApprovals::requestDiscountApproval(
    DiscountApprovalAsk ask)
{
    // An empty callback and one that returns null are treated alike.
    ApiService* api = m_api ? m_api() : nullptr;
    if (!api) {
        showError(QStringLiteral("Failed to request discount approval"));
        co_return std::nullopt;
    }
    const QVariantMap body { { QStringLiteral("branch_id"), ask.branchId },
        { QStringLiteral("discount_type"), ask.discountType },
        { QStringLiteral("discount_value"), ask.discountValue },
        { QStringLiteral("discount_amount"), ask.discountAmount },
        { QStringLiteral("device_id"), StoreInfoManager::deviceId() },
        { QStringLiteral("cart_items"), ask.cartItems.toVariantList() },
        { QStringLiteral("subtotal"), ask.subtotal } };
    auto asking = api->requestDiscountApproval(body);
    const QVariantMap answer = co_await std::move(asking);
    const QVariant data = answer.value(QStringLiteral("data"));
    // Success alone is not enough: without data there is no approval id to verify, so such an
    // answer is handled as a refusal.
    if (answer.value(QStringLiteral("success")).toBool() && data.isValid() && !data.isNull()) {
        QString error;
        if (auto request = ApprovalRequest::fromJson(QJsonObject::fromVariantMap(data.toMap()), &error))
            co_return request;
        showError(QStringLiteral("Failed to request discount approval: ") + error);
        co_return std::nullopt;
    }
    const QVariant errors = answer.value(QStringLiteral("errors"));
    const QString message = answer.value(QStringLiteral("message")).toString();
    // Field errors win over the general message. Errors that are empty or not a map fall through
    // to the message, then to the fixed text.
    if (errors.typeId() == QMetaType::QVariantMap && !errors.toMap().isEmpty())
        showError(validationText(errors.toMap()));
    else
        showError(message.isEmpty() ? QStringLiteral("Failed to request discount approval") : message);
    co_return std::nullopt;
}

QCoro::Task<OtpCheck> BackOfficeDiscountApprovals::verifyOtp(ApprovalRequest request, QString otpCode)
{
    ApiService* api = m_api ? m_api() : nullptr;
    if (!api)
        co_return OtpCheck { false, QStringLiteral("Could not verify the OTP") };
    auto verifying = api->verifyApprovalOtp(request.approvalRequestId, otpCode);
    const QVariantMap answer = co_await std::move(verifying);
    // A missing "success" field reads as false, so an empty answer leaves the code unverified.
    if (answer.value(QStringLiteral("success")).toBool())
        co_return OtpCheck { true, QString() };
    const QString message = answer.value(QStringLiteral("message")).toString();
    co_return OtpCheck { false, message.isEmpty() ? QStringLiteral("Invalid OTP") : message };
}
