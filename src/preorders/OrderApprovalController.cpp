/*
 * Asks the back office for a manager's approval and turns each answer into a value for the caller
 * or a notice on screen. The three request methods only build a body; request() adds the device
 * id, awaits the ApiService call it was given and sorts the answer. Verification takes its own
 * path: a good answer is extended with the changed order by addUpdatedOrder before it goes back.
 * Calls run as coroutines, so the controller may be destroyed while one waits, and a QPointer is
 * tested before the loading flag is touched again. Whether an approval is needed at all is decided
 * locally, from the login and the order.
 */
#include "OrderApprovalController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "AuthController.h"
#include "DeviceController.h"
#include "OrderStates.h"
#include "ServiceRegistry.h"
#include "VariantRead.h"

#include <QPointer>

#include <stdexcept>

namespace {

void showError(const QString& message, qint64 ms)
{
    AppSnackbar::instance().showSolid(QStringLiteral("error"), QStringLiteral("Error"), message, ms);
}

// "Validation failed:" and one line per field, a list's texts joined, in
// the order the answer gave them.
QString validationText(const QJsonObject& errors, const QStringList& sentOrder)
{
    // The fields named in sentOrder come first and the rest follow in the key order of
    // QJsonObject, which is sorted and not the order of the answer. With sentOrder "price" and
    // errors for "item_name" and "price", the price line comes first, then the item name. A name
    // in sentOrder that has no error is skipped in the loop below.
    QStringList keys = sentOrder;
    for (const QString& key : errors.keys())
        if (!keys.contains(key))
            keys << key;
    QStringList lines { QStringLiteral("Validation failed:") };
    for (const QString& key : keys) {
        if (!errors.contains(key))
            continue;
        const QJsonValue value = errors.value(key);
        if (value.isArray()) {
            QStringList parts;
            for (const QJsonValue& part : value.toArray())
                parts << part.toVariant().toString();
            lines << parts.join(QStringLiteral(", "));
        } else {
            lines << value.toVariant().toString();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// An optional integer member; any other kind of value is an unreadable answer.
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key)
{
    // Absent and null both mean "not given" and yield nothing, while a value of the wrong kind
    // throws. The text "12" throws too, since only a JSON number is looked at.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const auto number
        = value.isDouble() ? VariantRead::exactInteger(value.toDouble()) : std::nullopt;
    if (!number)
        throw std::runtime_error(QStringLiteral("\"%1\" is not an integer").arg(key).toStdString());
    return *number;
}

// The order's status as a JSON value, null when the order has none, so "order_status" can be
// inserted either way. A status that is not an integer throws through optionalInteger.
QJsonValue statusValue(const QJsonObject& order)
{
    const std::optional<qint64> status = optionalInteger(order, QStringLiteral("status"));
    return status ? QJsonValue(*status) : QJsonValue();
}
}

OrderApprovalController::OrderApprovalController(QObject* parent)
    : QObject(parent)
    , m_api(new ApiService(this))
{
}

void OrderApprovalController::setLoading(bool loading)
{
    // Setting the same value again stays silent, so isLoadingChanged marks real changes only.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

QString OrderApprovalController::deviceCode()
{
    // Throws instead of returning an empty code. request() calls this inside its try block, so the
    // user sees the fallback text followed by this reason and nothing is sent.
    auto* device = ServiceRegistry::instance().find<DeviceController>();
    if (!device)
        throw std::runtime_error("the device is not set up");
    return device->deviceCode();
}

bool OrderApprovalController::requiresApproval(const QJsonObject& orderJson) const
{
    const std::optional<OrderDetails> order = OrderDetails::fromJson(orderJson);
    return order ? requiresApproval(*order) : true;
}

bool OrderApprovalController::requiresApproval(const OrderDetails& order) const
{
    // Whatever cannot be told asks the manager: a cancellation never slips
    // through unapproved.
    auto* auth = ServiceRegistry::instance().find<AuthController>();
    if (!auth || !auth->isLoggedIn())
        return true;
    // The permission outranks the state of the order: a user who holds it needs no manager even
    // for a paid order or one already in the kitchen.
    if (auth->hasPermission(QStringLiteral("cancel-order")))
        return false;
    for (const orderdetails::OrderItem& item : order.orderItems) {
        // An item counts as taken up by the kitchen only with both a non-empty kotNo and a kitchen
        // status above 0; a missing status reads as 0. One such item is enough for the whole
        // order.
        if (item.kotNo && !item.kotNo->isEmpty() && item.kitchenStatus.value_or(0) > 0)
            return true;
    }
    // Tested before the order status, so a paid order needs approval even while it is still
    // pending.
    if (order.paymentStatus == PaymentStatus::Paid)
        return true;
    // Draft is compared on its own, so a draft passes wherever its number lies relative to
    // Pending.
    if (!order.status || *order.status <= wire(OrderStatus::Pending) || *order.status == OrderStatus::Draft)
        return false;
    return true;
}

// Shared path of the three request methods. The body is taken by value because the coroutine adds
// to it and must own it across the wait. Each failure ends in one notice and an empty result: a
// refusal shows the server's text, an exception shows the fallback with its reason, such as
// "Failed to request approval: the device is not set up".
QCoro::Task<std::optional<ApprovalRequest>> OrderApprovalController::request(
    QCoro::Task<QVariantMap> (ApiService::*call)(QVariantMap) const, QVariantMap body, RequestKind kind)
{
    QPointer<OrderApprovalController> self(this);
    setLoading(true);
    std::optional<ApprovalRequest> result;
    try {
        body.insert(QStringLiteral("device_id"), deviceCode());
        auto sending = (m_api->*call)(body);
        const QVariantMap raw = co_await std::move(sending);
        // Both forms of the answer are kept: the JSON object is read for its values, while
        // "errors_order" comes from the raw map to restore the field order that QJsonObject does
        // not keep.
        const QJsonObject answer = QJsonObject::fromVariantMap(raw);
        const QJsonValue data = answer.value(QStringLiteral("data"));
        // Success must be the JSON value true; a 1 or the text "true" takes the refusal branch,
        // and so does a success without data.
        if (answer.value(QStringLiteral("success")) == QJsonValue(true) && !data.isUndefined() && !data.isNull()) {
            QString error;
            result = ApprovalRequest::fromJson(data.toObject(), &error);
            // toObject() gives an empty object for data of another kind, so the kind is tested
            // separately and its message replaces whatever the parser reported about the empty
            // object.
            if (!data.isObject())
                error = QStringLiteral("\"data\" is not an object");
            if (!result || !data.isObject())
                throw std::runtime_error(error.toStdString());
        } else {
            const QString message = answer.value(QStringLiteral("message")).toString();
            const QJsonValue errors = answer.value(QStringLiteral("errors"));
            if (kind.readsErrors && errors.isObject() && !errors.toObject().isEmpty())
                showError(validationText(errors.toObject(), raw.value(QStringLiteral("errors_order")).toStringList()),
                    kRequestNoticeMs);
            else
                showError(message.isEmpty() ? kind.fallback : message, kRequestNoticeMs);
        }
    } catch (const std::exception& e) {
        // The result may already be set when the throw comes from the check on the kind of data,
        // so it is emptied before it can reach the caller.
        result.reset();
        showError(kind.fallback + QStringLiteral(": ") + QString::fromUtf8(e.what()), kRequestNoticeMs);
    }
    if (self)
        setLoading(false);
    co_return result;
}

QCoro::Task<std::optional<ApprovalRequest>> OrderApprovalController::requestCancellationApproval(qint64 orderId,
    QString requestType, QString reason, std::optional<qint64> orderItemId, std::optional<double> newQuantity)
{
    QVariantMap body { { QStringLiteral("order_id"), orderId }, { QStringLiteral("request_type"), requestType },
        { QStringLiteral("reason"), reason } };
    // The optional fields are left out of the body when not given, not sent as null.
    if (orderItemId)
        body.insert(QStringLiteral("order_item_id"), *orderItemId);
    if (newQuantity)
        body.insert(QStringLiteral("new_quantity"), *newQuantity);
    auto asking = request(&ApiService::requestCancellationApproval, body, { QStringLiteral("Failed to request approval") });
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ApprovalRequest>> OrderApprovalController::requestDiscountApproval(int branchId,
    QString discountType, double discountValue, double discountAmount, QJsonArray cartItems, double subtotal)
{
    const QVariantMap body { { QStringLiteral("branch_id"), branchId },
        { QStringLiteral("discount_type"), discountType }, { QStringLiteral("discount_value"), discountValue },
        { QStringLiteral("discount_amount"), discountAmount },
        { QStringLiteral("cart_items"), cartItems.toVariantList() }, { QStringLiteral("subtotal"), subtotal } };
    auto asking = request(
        &ApiService::requestDiscountApproval, body, { QStringLiteral("Failed to request discount approval") });
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ApprovalRequest>> OrderApprovalController::requestOpenItemApproval(
    int branchId, QString itemName, double price)
{
    const QVariantMap body { { QStringLiteral("branch_id"), branchId }, { QStringLiteral("item_name"), itemName },
        { QStringLiteral("price"), price }, { QStringLiteral("quantity"), 1.0 } };
    // The false turns off the per-field list: a refused open item shows the server's message or
    // the fallback, even if the answer carries "errors".
    auto asking = request(&ApiService::requestOpenItemApproval, body,
        { QStringLiteral("Failed to request open item approval"), false });
    co_return co_await std::move(asking);
}

// Two shapes of data are handled: the order itself under "order", or only its "order_id", which
// costs a second call to fetch it. Without a usable id the answer stays as it was, and a caller
// finds no "updated_order". The answer is held by reference across that call, so it must outlive
// this task; verifyOtpAndCancel ensures that by awaiting the task while the answer sits in its own
// frame.
QCoro::Task<> OrderApprovalController::addUpdatedOrder(QJsonObject& answer)
{
    const QJsonValue dataValue = answer.value(QStringLiteral("data"));
    if (dataValue.isUndefined() || dataValue.isNull())
        co_return;
    if (!dataValue.isObject())
        throw std::runtime_error("\"data\" is not an object");
    const QJsonObject data = dataValue.toObject();
    const QJsonValue orderValue = data.value(QStringLiteral("order"));
    if (orderValue.isObject()) {
        const QJsonObject order = orderValue.toObject();
        // An order without an id is not passed on, and no fetch by "order_id" is tried in its
        // place.
        if (!optionalInteger(order, QStringLiteral("id")))
            co_return;
        answer.insert(QStringLiteral("updated_order"), order);
        answer.insert(QStringLiteral("order_status"), statusValue(order));
        co_return;
    }
    const std::optional<qint64> orderId = optionalInteger(data, QStringLiteral("order_id"));
    if (!orderId)
        co_return;
    QPointer<OrderApprovalController> self(this);
    auto fetching = m_api->getOrderDetails(*orderId);
    const ApiOutcome<QJsonObject> fetched = co_await std::move(fetching);
    // A failed fetch is not shown: the change itself was made.
    if (!self || !fetched)
        co_return;
    answer.insert(QStringLiteral("updated_order"), *fetched);
    answer.insert(QStringLiteral("order_status"), statusValue(*fetched));
}

// Refusals are returned as well as successes, because the dialog reads "attempts_remaining" and
// "expired" from them. After an exception the result stays empty.
QCoro::Task<std::optional<QJsonObject>> OrderApprovalController::verifyOtpAndCancel(
    qint64 approvalRequestId, QString otpCode)
{
    QPointer<OrderApprovalController> self(this);
    setLoading(true);
    std::optional<QJsonObject> result;
    try {
        auto verifying = m_api->verifyApprovalOtp(approvalRequestId, otpCode);
        QJsonObject answer = QJsonObject::fromVariantMap(co_await std::move(verifying));
        // With the controller gone, m_api must not be used for a further fetch, and no notice is
        // shown.
        if (!self)
            co_return std::nullopt;
        if (answer.value(QStringLiteral("success")) == QJsonValue(true)) {
            auto adding = addUpdatedOrder(answer);
            co_await std::move(adding);
        } else {
            // The "error" text wins over "message"; "Invalid OTP" appears only when both are empty
            // or missing.
            QString message = answer.value(QStringLiteral("error")).toString();
            if (message.isEmpty())
                message = answer.value(QStringLiteral("message")).toString();
            showError(message.isEmpty() ? QStringLiteral("Invalid OTP") : message, kNoticeMs);
        }
        result = answer;
    } catch (const std::exception& e) {
        showError(QStringLiteral("Failed to verify OTP: ") + QString::fromUtf8(e.what()), kNoticeMs);
    }
    if (self)
        setLoading(false);
    co_return result;
}

// Shows the outcome and hands the whole answer back, so that the dialog can restart its countdown
// or close on "expired". That flag also changes the title of the notice.
QCoro::Task<QJsonObject> OrderApprovalController::resendOtp(qint64 approvalRequestId)
{
    QPointer<OrderApprovalController> self(this);
    setLoading(true);
    auto sending = m_api->resendApprovalOtp(approvalRequestId);
    const QJsonObject answer = QJsonObject::fromVariantMap(co_await std::move(sending));
    if (answer.value(QStringLiteral("success")) == QJsonValue(true)) {
        AppSnackbar::instance().showSolid(
            QStringLiteral("success"), QStringLiteral("Success"), QStringLiteral("OTP resent successfully"), kNoticeMs);
    } else {
        const QString message = answer.value(QStringLiteral("message")).toString();
        const bool expired = answer.value(QStringLiteral("expired")) == QJsonValue(true);
        AppSnackbar::instance().showSolid(QStringLiteral("error"),
            expired ? QStringLiteral("OTP Expired") : QStringLiteral("Error"),
            message.isEmpty() ? QStringLiteral("Failed to resend OTP") : message, kNoticeMs);
    }
    if (self)
        setLoading(false);
    co_return answer;
}
