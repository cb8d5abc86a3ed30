// Order reads, changes, complimentary items, kitchen status and print
// tracking.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "AppLogger.h"
#include "DatabaseService.h"
#include "JsonRead.h"
#include "JsonScan.h"
#include "MoneyAct.h"
#include "MoneyRounding.h"
#include "OrderCalls.h"
#include "PrintRecord.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <limits>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;
// Bounds getOrderDetails, fetchOrderDetails and fetchOrderListing; fetchCustomerOrders passes no
// limit of its own.
constexpr qint64 kOrderReadTimeoutMs = 8000;
// Shorter than the order reads: a count that does not come in time is simply reported as 0.
constexpr qint64 kPrintCountTimeoutMs = 4000;

// Passes the id through segment() before joining, so callers hand over the bare id. Prefix
// "/pos/orders/" and suffix "/cancel" give the path of the cancel call.
QString orderPath(const QString& prefix, const QString& id, const QString& suffix = QString())
{
    return prefix + ApiService::segment(id) + suffix;
}

// Keeps a copy of an order's details for when it cannot be fetched; the
// caller does not wait for it.
void cacheOrderDetails(qint64 orderId, const QJsonValue& data)
{
    // A missing or non-object "data" leaves an earlier cached copy as it is.
    if (!data.isObject())
        return;
    auto* database = ServiceRegistry::instance().find<DatabaseService>();
    if (!database)
        return;
    QPointer<DatabaseService> guard(database);
    // Copied now, because the write runs later, when the decoded answer is gone.
    const QVariantMap copy = data.toObject().toVariantMap();
    // A zero timer defers the write to the event loop. With the database as context object, Qt
    // drops the call if the database is destroyed first. A failed write is only logged and does
    // not affect the fetch.
    QTimer::singleShot(0, database, [guard, orderId, copy] {
        if (!guard)
            return;
        if (const BoxStatus stored = guard->saveCachedOrderDetails(orderId, copy); !stored)
            qWarning().noquote() << kTag
                    + QStringLiteral("fetchOrderDetails: could not cache order %1: %2")
                          .arg(orderId)
                          .arg(stored.error);
    });
}

// Decodes before cutting, so the count is in QString characters and a multi-byte UTF-8 sequence is
// not cut in the middle. A shorter body comes back whole.
QString firstChars(const QByteArray& body, int count)
{
    return QString::fromUtf8(body).left(count);
}
} // namespace

// ------------------------------------------------------------------ reads

QCoro::Task<ApiOutcome<QJsonObject>> ApiService::getOrderDetails(qint64 orderId) const
{
    using Outcome = ApiOutcome<QJsonObject>;
    // Returns the details as raw JSON, without the typed reading and caching of fetchOrderDetails.
    // The merge of a dining order uses it to look up the serial number.
    ApiRequest r = request("GET", QStringLiteral("/admin/pos-order/show/") + segment(orderId),
        std::nullopt, kOrderReadTimeoutMs);
    r.headerChanges.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    r.tag = QStringLiteral("getOrderDetails");
    const HttpAnswer answer = co_await send(r);
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    // Only 200 counts here; even a 201 is reported as a failure with its status.
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to get order details: %1").arg(answer.status), answer.status);
    // The reader hands the object back unchanged, so readData only does the unwrapping and error
    // handling.
    Outcome outcome = readData<QJsonObject>(answer, [](const QJsonObject& data) { return data; });
    if (!outcome)
        qWarning().noquote() << kTag + QStringLiteral("getOrderDetails: unreadable answer: ")
                + bodyText(answer);
    co_return outcome;
}

// Asks the same address as getOrderDetails but reads the answer into a typed response and keeps a
// raw copy in the local database.
QCoro::Task<ApiOutcome<OrderDetailsResponse>> ApiService::fetchOrderDetails(qint64 orderId) const
{
    using Outcome = ApiOutcome<OrderDetailsResponse>;
    ApiRequest r = request("GET", QStringLiteral("/admin/pos-order/show/") + segment(orderId),
        std::nullopt, kOrderReadTimeoutMs);
    r.tag = QStringLiteral("fetchOrderDetails");
    const HttpAnswer answer = co_await send(r);
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(QStringLiteral("Failed to load order details"), answer.status);
    const Decoded d = decode(answer);
    // Done before the typed read and independent of it: details that OrderDetailsResponse cannot
    // read are still cached as long as "data" is an object.
    if (d.object)
        cacheOrderDetails(orderId, d.object->value(QStringLiteral("data")));
    co_return readData<OrderDetailsResponse>(answer, &OrderDetailsResponse::read, true);
}

// Takes a path that already carries its query, as fetchDeliveryOrders builds it. The first 200
// characters of a refused answer go into the message.
QCoro::Task<ApiOutcome<OrderListResponse>> ApiService::fetchOrderListing(QString path) const
{
    using Outcome = ApiOutcome<OrderListResponse>;
    ApiRequest r = request("GET", path, std::nullopt, kOrderReadTimeoutMs);
    r.tag = QStringLiteral("fetchOrderListing");
    const HttpAnswer answer = co_await send(r);
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    // Told apart from other refusals so that the user is asked to log in again instead of seeing a
    // bare HTTP status.
    if (answer.status == 401)
        co_return Outcome::failure(
            QStringLiteral("Session expired (401). Please log out and log back in. Body: ")
                + firstChars(answer.body, 200),
            answer.status);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to load order listing (HTTP %1). Body: ").arg(answer.status)
                + firstChars(answer.body, 200),
            answer.status);
    co_return readData<OrderListResponse>(answer, &OrderListResponse::read, true);
}

QCoro::Task<ApiOutcome<OrderListResponse>> ApiService::fetchCustomerOrders(
    qint64 customerId, int pageSize, bool unpaid) const
{
    using Outcome = ApiOutcome<OrderListResponse>;
    ApiRequest r = request(
        "GET", QStringLiteral("/pos/customer/") + segment(customerId) + QStringLiteral("/orders"));
    r.query = { { QStringLiteral("per_page"), QString::number(pageSize) } };
    // The filter is sent only when wanted; for paid and unpaid orders together the parameter is
    // left out, not sent as 0.
    if (unpaid)
        r.query.append({ QStringLiteral("unpaid"), QStringLiteral("1") });
    r.tag = QStringLiteral("fetchCustomerOrders");
    const HttpAnswer answer = co_await send(r);
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to load customer orders (HTTP %1)").arg(answer.status),
            answer.status);
    co_return readData<OrderListResponse>(answer, &OrderListResponse::read, true);
}

// The query is encoded into the path because fetchOrderListing takes no separate query. Page 2
// with the search "A12" gives page=2, per_page=10 and order_serial_no=A12 after the tab.
QCoro::Task<ApiOutcome<OrderListResponse>> ApiService::fetchDeliveryOrders(
    QString serialSearch, int page, QString tab) const
{
    QueryItems query { { QStringLiteral("tab"), tab },
        { QStringLiteral("page"), QString::number(page) },
        { QStringLiteral("per_page"), QStringLiteral("10") } };
    // An empty search leaves the parameter out, so the listing is not asked to match an empty
    // serial number.
    if (!serialSearch.isEmpty())
        query.append({ QStringLiteral("order_serial_no"), serialSearch });
    return fetchOrderListing(QStringLiteral("/pos/orders/delivery-orders?") + encodeQuery(query));
}

// --------------------------------------------------- changes, result maps

QCoro::Task<QVariantMap> ApiService::updateOrderStatus(
    qint64 orderId, int status, QString reason) const
{
    // The reason is added only when there is one, so an empty text is not sent in its place.
    QJsonObject body { { QStringLiteral("status"), status } };
    if (!reason.isEmpty())
        body.insert(QStringLiteral("reason"), reason);
    ApiRequest r = request(
        "POST", QStringLiteral("/admin/pos-order/change-status/") + segment(orderId), body);
    r.tag = QStringLiteral("updateOrderStatus");
    const HttpAnswer answer = co_await send(r);
    // No failed() check comes first: decode() also covers a transport failure, which then arrives
    // as a missing object with its text in d.error.
    const Decoded d = decode(answer);
    if (!d.object)
        co_return resultMap(false, d.error.text);
    const QJsonValue data = d.object->value(QStringLiteral("data"));
    if (answer.statusIn({ 200, 201 }))
        co_return resultMap(true,
            answerMessage(*d.object).value_or(QStringLiteral("Order status updated successfully")),
            data);
    // A readable refusal returns the server's message but, unlike success, not its "data".
    co_return resultMap(
        false, answerMessage(*d.object).value_or(QStringLiteral("Failed to update order status")));
}

// The result map must let the caller choose between three cases: recorded, refused, or perhaps
// recorded. The extra keys isConnectivityError, kOutcomeUnknown and kHttpStatus carry that
// difference, so dropping one could lead to a payment being queued or sent twice.
QCoro::Task<QVariantMap> ApiService::updatePaymentStatus(QString amount, QList<qint64> orderIds,
    QString paymentMethod, QString paymentStatus, QString transactionNo, QJsonArray payments) const
{
    // An amount that does not read as a number would be recorded as 0 paid:
    // nothing is sent instead.
    const std::optional<double> paid = JsonRead::real(QJsonValue(amount));
    // Checked before the body is built, so this failure carries none of the extra keys: nothing
    // left the till.
    if (!paid) {
        qWarning().noquote() << kTag
                + QStringLiteral("updatePaymentStatus: amount \"%1\" is not a number; not sent")
                      .arg(amount);
        co_return resultMap(false,
            QStringLiteral("The payment amount \"%1\" is not a number. Nothing was recorded.")
                .arg(amount));
    }
    QJsonArray ids;
    for (const qint64 id : orderIds)
        ids.append(id);
    // The amount goes out as the rounded number, not as the text the caller passed in.
    QJsonObject body { { QStringLiteral("order_ids"), ids },
        { QStringLiteral("payment_status"), paymentStatus },
        { QStringLiteral("transaction_no"), transactionNo },
        { QStringLiteral("amount"), MoneyRounding::round(*paid) },
        { QStringLiteral("payment_method"), paymentMethod } };
    // The separate payments are sent only when there are some; the single method and amount above
    // are sent in both cases.
    if (!payments.isEmpty())
        body.insert(QStringLiteral("payments"), payments);
    // Bounded: the payment guard waits on this call. A time-out is not
    // confirmed: the back office may have recorded the payment.
    ApiRequest r = request("POST", QStringLiteral("/frontend/customer/order/payment-update"), body,
        kStandardTimeoutMs);
    r.tag = QStringLiteral("updatePaymentStatus");
    const HttpAnswer answer = co_await send(r);
    const Decoded d = decode(answer);
    if (!d.object) {
        // A transport failure keeps its text. Only one that never reached the
        // back office is unanswered, the one case a caller may queue the
        // payment; any other (a time-out, a broken exchange) may have been
        // recorded. An unreadable answer, such as a server error page, is
        // told as such.
        if (answer.failed()) {
            // The keys are set from the kind of failure. A time-out gives isConnectivityError
            // false and kOutcomeUnknown true; an unreachable back office gives isConnectivityError
            // true, and kOutcomeUnknown only if decode() reports the outcome as unknown.
            QVariantMap unanswered = resultMap(false, d.error.text);
            const bool unreachable = isConnectivityFailure(answer.error);
            unanswered.insert(QStringLiteral("isConnectivityError"), unreachable);
            if (d.outcomeUnknown || !unreachable)
                unanswered.insert(MoneyAct::kOutcomeUnknown, true);
            co_return unanswered;
        }
        // The server did answer, but not with a JSON object, so isConnectivityError is not set and
        // the text is put in words for the user.
        QVariantMap unread = resultMap(false, _getUserFriendlyErrorMessage(d.error));
        // Taken, perhaps: the same act must not be sent as new.
        if (d.outcomeUnknown)
            unread.insert(MoneyAct::kOutcomeUnknown, true);
        co_return unread;
    }
    const std::optional<QString> message = answerMessage(*d.object);
    // The status is passed on beside the message so the caller can tell one kind of refusal from
    // another without parsing text.
    if (!answer.statusIn({ 200, 201 })) {
        QVariantMap refused = resultMap(false, message.value_or(QStringLiteral("Failed to update payment status")));
        refused.insert(MoneyAct::kHttpStatus, answer.status);
        if (d.outcomeUnknown)
            refused.insert(MoneyAct::kOutcomeUnknown, true);
        co_return refused;
    }
    // Applied only when the flag is true or absent; any other value is not a yes.
    const QJsonValue applied = d.object->value(QStringLiteral("applied"));
    // A success status alone is not enough. With {"applied": false}, null, 1 or "true" the payment
    // counts as not confirmed; without the member, or with true, it goes on to success.
    if (!applied.isUndefined() && applied != QJsonValue(true))
        co_return resultMap(false,
            message.value_or(QStringLiteral("Payment was not confirmed by the server. Please retry "
                                            "or contact support before closing this order.")));
    co_return resultMap(true, message.value_or(QStringLiteral("Payment updated successfully")),
        d.object->value(QStringLiteral("data")));
}

// Tracking number and address are optional and left out of the body when empty; the courier name
// is sent even if empty.
QCoro::Task<QVariantMap> ApiService::dispatchOrder(
    QString courierName, qint64 orderId, QString trackingNumber, QString trackingUrl) const
{
    QJsonObject body { { QStringLiteral("courier_name"), courierName } };
    if (!trackingNumber.isEmpty())
        body.insert(QStringLiteral("tracking_number"), trackingNumber);
    if (!trackingUrl.isEmpty())
        body.insert(QStringLiteral("tracking_url"), trackingUrl);
    ApiRequest r
        = request("POST", QStringLiteral("/admin/pos-order/dispatch/") + segment(orderId), body);
    r.tag = QStringLiteral("dispatchOrder");
    const HttpAnswer answer = co_await send(r);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return resultMap(false, d.error.text);
    // Success carries no message here, unlike the neighbouring changes; callers get only the
    // "data".
    if (answer.statusIn({ 200, 201 }))
        co_return resultMap(true, std::nullopt, d.object->value(QStringLiteral("data")));
    co_return resultMap(
        false, answerMessage(*d.object).value_or(QStringLiteral("Dispatch failed")));
}

QCoro::Task<QVariantMap> ApiService::sendBill(qint64 orderId) const
{
    // The request has no body, so the JSON content type is set by hand below.
    ApiRequest r
        = request("POST", QStringLiteral("/admin/pos-order/send-bill/") + segment(orderId));
    r.headerChanges.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    r.tag = QStringLiteral("sendBill");
    const HttpAnswer answer = co_await send(r);
    const Decoded d = decode(answer);
    // Covers both a failed transport and an unreadable answer, and words either for the user;
    // updateOrderStatus and dispatchOrder pass on the raw text instead.
    if (!d.object)
        co_return resultMap(false, _getUserFriendlyErrorMessage(d.error));
    if (answer.statusIn({ 200, 201 }))
        co_return resultMap(true,
            answerMessage(*d.object).value_or(QStringLiteral("Bill sent successfully")),
            d.object->value(QStringLiteral("data")));
    co_return resultMap(
        false, answerMessage(*d.object).value_or(QStringLiteral("Failed to send bill")));
}

// The caller sets the time limit. Transport failures are handled here instead of through decode(),
// so a time-out can have its own text, and each failure is written to the application log with the
// order id.
QCoro::Task<QVariantMap> ApiService::splitOrder(
    QList<qint64> itemIds, qint64 orderId, qint64 timeoutMs) const
{
    QJsonArray ids;
    for (const qint64 id : itemIds)
        ids.append(id);
    ApiRequest r = request("POST",
        QStringLiteral("/waiter/orders/") + segment(orderId) + QStringLiteral("/split"),
        QJsonObject { { QStringLiteral("item_ids"), ids } }, timeoutMs);
    r.tag = QStringLiteral("splitOrder");
    const HttpAnswer answer = co_await send(r);
    const QString order = QStringLiteral("[splitOrder] order %1 ").arg(orderId);
    if (answer.failed()) {
        // A default QJsonValue is null, so both transport failures return a null "data".
        const QJsonValue none;
        if (answer.error->kind == RequestError::Kind::Timeout) {
            AppLogger::log(order + QStringLiteral("timed out"), QStringLiteral("ERROR"));
            co_return resultMap(false,
                QStringLiteral("The server took too long to respond. Check the connection and "
                               "try again."),
                none);
        }
        AppLogger::log(
            order + QStringLiteral("error: ") + answer.error->text, QStringLiteral("ERROR"));
        co_return resultMap(false, _getUserFriendlyErrorMessage(*answer.error), none);
    }
    // A body that is not a JSON object is treated as an empty one. A 201 with an empty body
    // therefore still succeeds with "Order split", and an HTML error page falls back to the text
    // with the HTTP status.
    const QJsonObject object = answer.jsonObject().value_or(QJsonObject());
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (answer.statusIn({ 200, 201 }))
        co_return resultMap(
            true, answerMessage(object).value_or(QStringLiteral("Order split")), data);
    AppLogger::log(order + QStringLiteral("failed: HTTP %1 ").arg(answer.status)
            + firstChars(answer.body, 300),
        QStringLiteral("ERROR"));
    // A field's own error says more than the general message, so it comes first. With errors
    // {"item_ids": ["Pick an item"]} and some general message, the user sees "Pick an item". If
    // neither is there, the HTTP status is given.
    std::optional<QString> message = firstValidationError(object, answer.body);
    if (!message)
        message = answerMessage(object);
    // The "data" is returned with a refusal too, unlike in the other result maps.
    co_return resultMap(false,
        message.value_or(
            QStringLiteral("The server could not split this order (HTTP %1).").arg(answer.status)),
        data);
}

// ------------------------------------------------------ changes, ApiResponse

namespace {
// The envelope of a change: success by status alone (or also by "success"
// true), the answer's "message" or the operation's own texts.
ApiResponse changeResponse(const HttpAnswer& answer, const QString& successText,
    const QString& failureText, bool needsSuccessFlag = false, bool markConnectivity = false)
{
    // A transport failure and a body that is no JSON object both end in the branch below;
    // markConnectivity decides whether failureResponse() marks the former as such.
    const Decoded d = decode(answer);
    if (!d.object) {
        ApiResponse failed = ApiService::failureResponse(d.error, markConnectivity);
        // Set separately because failureResponse() is given only the error, while the doubt about
        // the outcome is in the decoded result.
        failed.outcomeUnknown = d.outcomeUnknown;
        return failed;
    }
    ApiResponse response;
    // Only 200 succeeds, so a 201 is a failure here although other calls in these sources accept
    // it. When the flag is needed, {"success": 1} fails as well, since the number 1 does not equal
    // true.
    response.success = answer.status == 200
        && (!needsSuccessFlag || d.object->value(QStringLiteral("success")) == QJsonValue(true));
    // The message depends on success being set already: it picks the fallback text when the server
    // sent none.
    response.message
        = answerMessage(*d.object).value_or(response.success ? successText : failureText);
    // A confirmed success leaves no doubt, so the mark is kept only for failures.
    response.outcomeUnknown = !response.success && d.outcomeUnknown;
    const QJsonValue data = d.object->value(QStringLiteral("data"));
    // An absent "data" leaves the response's field at its default, while an explicit null is
    // copied.
    if (!data.isUndefined())
        response.data = data;
    return response;
}
}

// The reason is sent even when empty, unlike in updateOrderStatus. The result follows
// changeResponse: only a 200 with a JSON object counts as cancelled.
QCoro::Task<ApiResponse> ApiService::cancelOrder(QString orderId, QString reason) const
{
    ApiRequest r = request("POST",
        orderPath(QStringLiteral("/pos/orders/"), orderId, QStringLiteral("/cancel")),
        QJsonObject { { QStringLiteral("reason"), reason } });
    r.tag = QStringLiteral("cancelOrder");
    co_return changeResponse(co_await send(r), QStringLiteral("Order cancelled successfully"),
        QStringLiteral("Failed to cancel order"));
}

// The method goes out as a number under "pos_payment_method"; success needs status 200 but no
// "success" flag.
QCoro::Task<ApiResponse> ApiService::changeOrderPaymentMethod(
    QString orderId, int paymentMethod) const
{
    ApiRequest r = request("POST",
        orderPath(
            QStringLiteral("/pos/orders/"), orderId, QStringLiteral("/change-payment-method")),
        QJsonObject { { QStringLiteral("pos_payment_method"), paymentMethod } });
    r.tag = QStringLiteral("changeOrderPaymentMethod");
    co_return changeResponse(co_await send(r), QStringLiteral("Payment method updated"),
        QStringLiteral("Failed to update the payment method"));
}

// The key identifies the refund attempt, so a caller that repeats an unanswered refund should pass
// the same one. Without a key an empty JSON object is sent.
QCoro::Task<ApiResponse> ApiService::processRefund(QString orderId, QString clientRefundKey) const
{
    QJsonObject body;
    if (!clientRefundKey.isEmpty())
        body.insert(QStringLiteral("client_refund_key"), clientRefundKey);
    ApiRequest r = request("POST",
        orderPath(QStringLiteral("/pos/orders/"), orderId, QStringLiteral("/process-refund")),
        body);
    r.tag = QStringLiteral("processRefund");
    // Marked when unreachable: the refund was not answered and its key stays.
    co_return changeResponse(co_await send(r), QStringLiteral("Refund initiated successfully"),
        QStringLiteral("Failed to initiate the refund"), false, true);
}

// Does not use changeResponse, because this call accepts any JSON value as an answer and not only
// an object.
QCoro::Task<ApiResponse> ApiService::setOrderServiceChargeWaived(
    QString orderId, QString reason, bool waived) const
{
    QJsonObject body { { QStringLiteral("waived"), waived } };
    // A reason belongs only to waiving; when the charge is put back, the argument is ignored.
    if (waived)
        body.insert(QStringLiteral("reason"), reason);
    ApiRequest r = request("POST",
        orderPath(QStringLiteral("/pos/orders/"), orderId, QStringLiteral("/service-charge")),
        body);
    r.tag = QStringLiteral("setOrderServiceChargeWaived");
    const HttpAnswer answer = co_await send(r);
    RequestError error;
    // The body is parsed only if the exchange itself worked. The failure below then takes the
    // transport error or the parse error, whichever applies.
    const std::optional<QJsonValue> decoded = answer.failed() ? std::nullopt : answer.json(&error);
    if (!decoded)
        co_return failureResponse(answer.failed() ? *answer.error : error, false);
    ApiResponse response;
    // Status alone decides: a 200 with the body [] is a success with the default text, where
    // changeResponse would report a failure.
    response.success = answer.status == 200;
    const QJsonObject object = decoded->toObject();
    response.message
        = (decoded->isObject() ? answerMessage(object) : std::nullopt)
              .value_or(response.success ? QStringLiteral("Service charge updated")
                                         : QStringLiteral("Could not change the service charge"));
    // Tests for the member instead of its value, so a null "data" is passed on and a missing one
    // is not.
    if (decoded->isObject() && object.contains(QStringLiteral("data")))
        response.data = object.value(QStringLiteral("data"));
    co_return response;
}

// An empty employee is sent as JSON null with the key still present, so the server can tell it
// from a field that was left out.
QCoro::Task<ApiResponse> ApiService::updateOrderItemServedBy(
    QString orderId, QString orderItemId, std::optional<qint64> servedByEmployeeId) const
{
    ApiRequest r = request("PUT", QStringLiteral("/waiter/orders/update-item-served-by"),
        QJsonObject { { QStringLiteral("order_id"), orderId },
            { QStringLiteral("order_item_id"), orderItemId },
            { QStringLiteral("served_by_employee_id"),
                servedByEmployeeId ? QJsonValue(*servedByEmployeeId) : QJsonValue() } });
    r.tag = QStringLiteral("updateOrderItemServedBy");
    // The strictest use of changeResponse: status 200 must come with "success" true, and an
    // unreachable back office is marked.
    co_return changeResponse(co_await send(r), QStringLiteral("Served by updated"),
        QStringLiteral("Failed to update served by"), true, true);
}

// ------------------------------------------------- changes that fail with a message

QCoro::Task<ApiOutcome<OrderDetailsResponse>> ApiService::addCompItem(
    QString compReason, qint64 itemId, qint64 orderId) const
{
    using Outcome = ApiOutcome<OrderDetailsResponse>;
    // Adds exactly one piece of the plain item: quantity 1 and empty lists for variations, extras
    // and combo groups. Adding several takes one call for each.
    ApiRequest r = request("POST",
        QStringLiteral("/pos/orders/") + segment(orderId) + QStringLiteral("/add-comp-item"),
        QJsonObject { { QStringLiteral("item_id"), itemId },
            { QStringLiteral("comp_reason"), compReason }, { QStringLiteral("quantity"), 1 },
            { QStringLiteral("item_variations"), QJsonArray() },
            { QStringLiteral("item_extras"), QJsonArray() },
            { QStringLiteral("combo_groups"), QJsonArray() } });
    r.headerChanges.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    r.tag = QStringLiteral("addCompItem");
    const HttpAnswer answer = co_await send(r);
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    // A success is read as complete order details, so the caller can show the order without
    // fetching it again.
    if (answer.statusIn({ 200, 201 }))
        co_return readData<OrderDetailsResponse>(answer, &OrderDetailsResponse::read, true);
    // Decoding is needed only for a refusal, to find the server's message; a refusal without a
    // JSON object gives the decoding error, still with the HTTP status.
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    co_return Outcome::failure(
        answerMessage(*d.object).value_or(QStringLiteral("Failed to add comp item")),
        answer.status);
}

QCoro::Task<ApiOutcome<QJsonObject>> ApiService::updateKitchenStatus(
    qint64 orderId, QJsonArray items) const
{
    using Outcome = ApiOutcome<QJsonObject>;
    ApiRequest r = request("POST",
        QStringLiteral("/pos/orders/") + segment(orderId)
            + QStringLiteral("/update-kitchen-status"),
        QJsonObject { { QStringLiteral("items"), items } });
    r.tag = QStringLiteral("updateKitchenStatus");
    const HttpAnswer answer = co_await send(r);
    // The three branches fill one outcome instead of returning at once, so the single warning
    // below covers transport failures, refusals and unreadable answers alike.
    Outcome outcome;
    if (answer.failed())
        outcome = Outcome::failure(*answer.error);
    else if (!answer.statusIn({ 200, 201 }))
        outcome = Outcome::failure(
            QStringLiteral("Failed to update kitchen status: ") + bodyText(answer), answer.status);
    else
        outcome = readData<QJsonObject>(
            answer, [](const QJsonObject& o) { return o; }, true);
    if (!outcome)
        qWarning().noquote() << kTag + QStringLiteral("updateKitchenStatus: ") + outcome.message;
    co_return outcome;
}

// ---------------------------------------------------------- print tracking

QCoro::Task<int> ApiService::getKotPrintCount(QString kotNumber, QString orderSerialNo) const
{
    // The default API base already ends in "/api"; the path is the back
    // office's as it stands.
    ApiRequest r = request(
        "GET", QStringLiteral("/api/print-records/count"), std::nullopt, kPrintCountTimeoutMs);
    // Both values narrow the count: the KOT number is asked for together with the order's serial
    // number.
    r.query = { { QStringLiteral("order_serial_no"), orderSerialNo },
        { QStringLiteral("kot_number"), kotNumber } };
    r.tag = QStringLiteral("getKotPrintCount");
    const HttpAnswer answer = co_await send(r);
    // Each failure gives 0, just like a ticket with no prints, so a caller cannot tell the two
    // apart.
    if (answer.status != 200)
        co_return 0;
    const auto object = answer.jsonObject();
    if (!object)
        co_return 0;
    // The scope is made from the raw body because a parsed QJsonValue does not show whether a
    // number was written as 3 or 3.0. The path step names "data", the object in which "count" is
    // then looked up.
    const JsonKinds::DecimalScope decimals(answer.body);
    const JsonKinds::PathStep data(QStringLiteral("data"));
    const QJsonValue count
        = object->value(QStringLiteral("data")).toObject().value(QStringLiteral("count"));
    // The kind is checked before the value is read, since toInteger() would turn an unfit value
    // into its default. The range test keeps the cast below from changing the number: 3 is
    // returned as 3, while 3.0 and 3000000000 (above the 32-bit limit of 2147483647) give 0.
    if (!JsonKinds::isInteger(count) || JsonKinds::writtenAsDecimal(QStringLiteral("count"))
        || count.toInteger() > std::numeric_limits<int>::max()
        || count.toInteger() < std::numeric_limits<int>::min())
        co_return 0;
    co_return int(count.toInteger());
}

// Each failure message starts with the same prefix, whichever step failed, so it can be recognised
// in a log or queue.
QCoro::Task<ApiOutcome<QVariantMap>> ApiService::syncPrintRecord(PrintRecord record) const
{
    using Outcome = ApiOutcome<QVariantMap>;
    const QString prefix = QStringLiteral("Failed to sync print record: ");
    ApiRequest r = request("POST", QStringLiteral("/api/print-records"), record.toJson());
    r.tag = QStringLiteral("syncPrintRecord");
    const HttpAnswer answer = co_await send(r);
    if (answer.failed()) {
        // The outcome is built from the error first and only its message is changed, so whatever
        // else failure() takes from the error is kept.
        Outcome outcome = Outcome::failure(*answer.error);
        outcome.message = prefix + outcome.message;
        co_return outcome;
    }
    if (!answer.statusIn({ 200, 201 }))
        co_return Outcome::failure(prefix + bodyText(answer), answer.status);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(prefix + d.error.text, answer.status);
    // A missing "data" or "id" is not an error: the lookup yields an undefined value, toVariant()
    // makes it an invalid QVariant, and the result is still a success. Callers must check the id
    // before they store it.
    const QJsonValue id
        = d.object->value(QStringLiteral("data")).toObject().value(QStringLiteral("id"));
    co_return Outcome::success(QVariantMap { { QStringLiteral("success"), true },
        { QStringLiteral("server_print_record_id"), id.toVariant() } });
}

// ------------------------------------------------------------------ helpers

std::optional<QString> OrderCalls::firstValidationError(
    const QJsonObject& answer, const QByteArray& body)
{
    // Expects "errors" to map field names to lists of messages. A missing or differently shaped
    // member reads as an empty object and gives no result, and the caller then falls back to the
    // general message.
    const QJsonObject errors = answer.value(QStringLiteral("errors")).toObject();
    if (errors.isEmpty())
        return std::nullopt;
    // QJsonObject sorts its keys: the first one written is read from the body.
    const QStringList written = JsonScan::memberOrder(body, QStringLiteral("errors"));
    // For errors written as {"zeta": [...], "alpha": [...]} the sorted object begins with "alpha",
    // but the body's order gives "zeta". The sorted key is used only if the scan finds no names;
    // begin() is valid there because an empty object has already returned.
    const QString firstKey = written.isEmpty() ? errors.begin().key() : written.first();
    // Only the first field is looked at. If its value is not a list, or the list is empty, there
    // is no result, even when later fields hold messages.
    const QJsonArray first = errors.value(firstKey).toArray();
    if (first.isEmpty())
        return std::nullopt;
    return JsonKinds::textForm(first.first());
}
