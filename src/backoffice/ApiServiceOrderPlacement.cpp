// Order placement: new orders, lines added to a running dine-in order and
// draft updates.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "ClientOrderKey.h"
#include "OrderCalls.h"
#include "OrderPayload.h"

#include <QDebug>
#include <QPointer>

#include <exception>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;

// Sends a payload, its pending values resolved first when asked. Nothing is
// sent, and the reason given, when the payload has no JSON form.
struct Sent {
    // Empty when nothing was sent; a transport failure still gives an HttpAnswer, to be tested
    // with failed().
    std::optional<HttpAnswer> answer;
    // Both members are empty when the service was destroyed while the pending values were being
    // resolved without error.
    QString unsendable;
};

// The payload and texts are taken by value because the coroutine outlives the caller's expressions
// once it suspends. Only api is a reference, hence the guard below.
QCoro::Task<Sent> sendPayload(const ApiService& api, QByteArray method, QString path,
    QVariantMap payload, bool resolvePending, QString tag, qint64 timeoutMs = 0)
{
    Sent sent;
    QPointer<const ApiService> alive(&api);
    if (resolvePending) {
        // A value that throws becomes text in unsendable, so callers see an ordinary failure
        // instead of an exception out of the task.
        try {
            payload = co_await OrderPayload::resolve(payload);
        } catch (const std::exception& e) {
            sent.unsendable = QString::fromUtf8(e.what());
        } catch (...) {
            sent.unsendable = QStringLiteral("A payload value could not be computed");
        }
        if (!alive)
            co_return sent;
    }
    std::optional<QJsonObject> body;
    // After a failed resolve the payload still holds its unresolved values, so encoding is skipped
    // and the first reason is kept.
    if (sent.unsendable.isEmpty())
        body = OrderPayload::encode(payload, &sent.unsendable);
    if (!body) {
        qWarning().noquote() << kTag + tag + QStringLiteral(" failed: ") + sent.unsendable;
        co_return sent;
    }
    qInfo().noquote() << kTag + tag + QStringLiteral(" payload: ") + compact(*body);
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = *body;
    request.tag = tag;
    request.timeoutMs = timeoutMs;
    // Nothing here touches api after this wait. A caller that goes on using it must check for
    // itself that it still exists.
    sent.answer = co_await api.send(request);
    co_return sent;
}

QCoro::Task<ApiOutcome<DiningOrderResponse>> mergeIntoRunningOrder(
    const ApiService& api, HttpAnswer conflict, QVariantMap payload)
{
    using Outcome = ApiOutcome<DiningOrderResponse>;
    // The 409 answer must name the running order in "order_id"; without it there is nothing to
    // merge into and the conflict's own status is reported.
    const Decoded d = decode(conflict);
    if (!d.object)
        co_return Outcome::failure(d.error.text, conflict.status);
    std::optional<qint64> orderId;
    const JsonKinds::DecimalScope decimals(conflict.body);
    try {
        // An id of the wrong kind throws and is reported with its own text; an empty result falls
        // through to the server's message.
        orderId = JsonKinds::integer(*d.object, QStringLiteral("order_id"));
    } catch (const JsonKindError& e) {
        co_return Outcome::failure(e.text(), conflict.status);
    }
    const std::optional<QString> message = answerMessage(*d.object);
    if (!orderId)
        co_return Outcome::failure(
            message.value_or(QStringLiteral("Table already has an active order")), conflict.status);

    // The lines go into the table's running order with the payload's own
    // key, so a retry after a lost answer is recognised there too.
    QPointer<const ApiService> alive(&api);
    const ApiOutcome<OrderResponse> added = co_await api.addItemToDiningOrder(*orderId, payload);
    if (!added)
        co_return Outcome::from(added);
    // The service is called again below, so it must have survived the wait.
    if (!alive)
        co_return Outcome {};

    // The caller gets the running order's id, not a new one, and isExistingOrder tells it that the
    // lines were merged.
    DiningOrderResponse merged;
    merged.id = *orderId;
    merged.message = message;
    merged.isExistingOrder = true;
    const ApiOutcome<QJsonObject> details = co_await api.getOrderDetails(*orderId);
    if (details) {
        // The serial number may arrive as text or in another JSON form; one without a text form
        // becomes an empty string.
        merged.orderSerialNo
            = JsonKinds::textForm(details->value(QStringLiteral("order_serial_no")))
                  .value_or(QString());
        merged.responseData = *details;
    } else {
        // The lines are on the server: a failure here would make the caller
        // save and replay them, so the merge stands without a serial number.
        qWarning().noquote() << kTag
                + QStringLiteral("placeDiningOrder: lines added to order %1, but its details "
                                 "could not be read (%2); answering without a serial number")
                      .arg(*orderId)
                      .arg(details.message);
    }
    co_return Outcome::success(merged);
}

// Common path of both placements. With mergeOnConflict a 409 leads to mergeIntoRunningOrder;
// without it a 409 is a refusal like any other status outside 200 and 201.
QCoro::Task<ApiOutcome<DiningOrderResponse>> placeOrder(
    const ApiService& api, QString path, QVariantMap payload, bool mergeOnConflict)
{
    using Outcome = ApiOutcome<DiningOrderResponse>;
    const QString tag = mergeOnConflict ? QStringLiteral("placeDiningOrder")
                                        : QStringLiteral("placeDeliveryAndTakeAwayOrder");
    QPointer<const ApiService> alive(&api);
    // Pending values are not resolved here, and the timeout stays at the default 0. If the order
    // is merged, the same payload passes through changeOrder, which does resolve them.
    const Sent sent = co_await sendPayload(api, "POST", path, payload, false, tag);
    // With no resolving asked for, the answer can only be missing because the payload could not be
    // encoded.
    if (!sent.answer)
        co_return Outcome::failure(sent.unsendable);
    if (!alive)
        co_return Outcome {};
    const HttpAnswer& answer = *sent.answer;
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.statusIn({ 200, 201 }))
        co_return readData<DiningOrderResponse>(answer, &DiningOrderResponse::read);
    if (mergeOnConflict && answer.status == 409)
        co_return co_await mergeIntoRunningOrder(api, answer, payload);
    qWarning().noquote() << kTag + tag + QStringLiteral(" refused: ") + bodyText(answer);
    co_return Outcome::failure(bodyText(answer), answer.status);
}

// Common path of the calls that change an existing order. The reader is passed in because the two
// calls read their success answers differently; failurePrefix is put before a refusal's body but
// not before transport or encoding errors.
QCoro::Task<ApiOutcome<OrderResponse>> changeOrder(const ApiService& api, QByteArray method,
    QString path, QVariantMap payload, QString tag, QString failurePrefix,
    OrderResponse (*reader)(const QJsonObject&))
{
    using Outcome = ApiOutcome<OrderResponse>;
    // Bounded: a payment waits on these calls, and one that never answers
    // would hold the payment guard until a restart.
    const Sent sent = co_await sendPayload(
        api, method, path, payload, true, tag, ApiService::kStandardTimeoutMs);
    if (!sent.answer)
        co_return Outcome::failure(sent.unsendable);
    const HttpAnswer& answer = *sent.answer;
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.statusIn({ 200, 201 }))
        co_return readData<OrderResponse>(answer, reader);
    qWarning().noquote() << kTag + tag + QStringLiteral(" refused: ") + bodyText(answer);
    co_return Outcome::failure(failurePrefix + bodyText(answer), answer.status);
}
} // namespace

// The key is put into the caller's own map before the payload is copied into the coroutine, so a
// retry with that map carries the same key. This function is not a coroutine itself, so the
// reference is not used after it returns.
QCoro::Task<ApiOutcome<DiningOrderResponse>> ApiService::placeDiningOrder(
    QVariantMap& payload) const
{
    ensureClientOrderKey(payload);
    return placeOrder(*this, QStringLiteral("/pos/orders"), payload, true);
}

// Stamps the key in the caller's map as placeDiningOrder does, but has no running order to merge
// into.
QCoro::Task<ApiOutcome<DiningOrderResponse>> ApiService::placeDeliveryAndTakeAwayOrder(
    QVariantMap& payload) const
{
    ensureClientOrderKey(payload);
    return placeOrder(*this, QStringLiteral("/admin/pos"), payload, false);
}

// Also the second step of a dining order that met a 409, so a change to its result or payload
// handling affects placement too.
QCoro::Task<ApiOutcome<OrderResponse>> ApiService::addItemToDiningOrder(
    qint64 orderId, QVariantMap payload) const
{
    return changeOrder(*this, "POST",
        QStringLiteral("/pos/orders/") + segment(orderId) + QStringLiteral("/add-items"), payload,
        QStringLiteral("addItemToDiningOrder"), QStringLiteral("Failed to add items to order: "),
        &OrderResponse::read);
}

QCoro::Task<ApiOutcome<OrderResponse>> ApiService::updateDraftOrder(
    qint64 orderId, QVariantMap payload) const
{
    return changeOrder(*this, "PUT",
        QStringLiteral("/pos/orders/") + segment(orderId) + QStringLiteral("/update-draft"),
        payload, QStringLiteral("updateDraftOrder"),
        QStringLiteral("Failed to update DRAFT order: "), &OrderResponse::readDraftUpdate);
}
