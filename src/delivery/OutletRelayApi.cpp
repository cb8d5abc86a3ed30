/*
 * Talks HTTP to the order relay. The public methods build a path and perhaps a JSON body and hand
 * them to send(), which returns an Exchange. Each then takes the same steps: a transport error
 * becomes a "Network error" result, an exchange that did not succeed becomes the server's message
 * or a fallback with the status code, and the rest is parsed into a typed result. The only state
 * is deviceToken, which the owner must set before calls other than pair(), since send() reads it
 * for the bearer header.
 */
#include "OutletRelayApi.h"

#include "ApiHttpOverrides.h"
#include "EnvironmentConfig.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {
// Joins the id and an optional tail that brings its own slash: 42 with "/accept" gives
// "/order-relay/orders/42/accept", and 42 alone gives "/order-relay/orders/42".
QString relayOrderPath(qint64 orderId, const char* tail = "")
{
    return QStringLiteral("/order-relay/orders/") + QString::number(orderId) + QLatin1String(tail);
}

// Logs and builds the failed result in one step. Callers also use it for a successful answer whose
// "data" has the wrong shape, so the user sees that as a network error too.
template <typename T>
RelayResult<T> relayNetworkFailure(const QString& operation, const QString& error)
{
    qDebug().noquote() << QStringLiteral("[OutletRelayApi] ") + operation + QStringLiteral("() error: ") + error;
    return RelayResult<T>::fail(QStringLiteral("Network error: ") + error);
}

// Builds the text used when the server sends no message: "Failed to load orders" with 503 gives
// "Failed to load orders (503)".
QString relayFailureText(const char* prefix, int status)
{
    return QLatin1String(prefix) + QStringLiteral(" (") + QString::number(status) + u')';
}

// A relayed detail over "data"; null reads as an empty order, any other
// non-map makes the answer unreadable.
std::optional<RelayOrderDetail> relayDetailOf(const QJsonObject& envelope)
{
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (data.isNull() || data.isUndefined())
        return RelayOrderDetail();
    if (!data.isObject())
        return std::nullopt;
    return RelayOrderDetail(data.toObject().toVariantMap());
}
}

// Needs exactly HTTP 200 and a JSON boolean true under "status"; a 201, a 1 or the string "true"
// all count as failure. A true result also guarantees that envelope is set, which is why callers
// dereference it without a check of their own.
bool OutletRelayApi::Exchange::succeeded() const
{
    return !error && status == 200 && envelope
        && envelope->value(QLatin1String("status")) == QJsonValue(true);
}

// Prefers the server's own "message". An empty string there is returned as it is, without the
// fallback, so callers that show the text must cope with an empty one.
QString OutletRelayApi::Exchange::failureText(const QString& fallback) const
{
    if (envelope) {
        const QJsonValue message = envelope->value(QLatin1String("message"));
        if (!message.isNull() && !message.isUndefined())
            return message.toVariant().toString();
    }
    return fallback;
}

// Runs one request from headers to parsed envelope. Path, body and operation are taken by value
// because the coroutine outlives the call expression once it suspends; method stays a raw pointer,
// so pass a string literal. Problems are reported in the returned Exchange: error for transport
// trouble, status and envelope for anything the server answered.
QCoro::Task<OutletRelayApi::Exchange> OutletRelayApi::send(
    const char* method, QString path, std::optional<QJsonObject> body, bool pairing, QString operation) const
{
    Exchange out;
    QNetworkRequest request(QUrl(EnvironmentConfig::apiBaseUrl() + path));
    // The key and token must not follow a redirect elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("x-api-key", EnvironmentConfig::apiKey().toUtf8());
    // Pairing is what obtains the device token, so that request goes out with the API key alone.
    if (!pairing)
        request.setRawHeader("Authorization", "Bearer " + deviceToken.toUtf8());
    qDebug().noquote() << QStringLiteral("[OutletRelayApi] ") + operation + u' ' + QLatin1String(method)
            + u' ' + path;
    QNetworkAccessManager* client = ApiHttpOverrides::client();
    if (!client) {
        out.error = QStringLiteral("the request was dropped");
        co_return out;
    }
    // The tracked pointer turns null if the reply is deleted while this coroutine is suspended,
    // which the check after the wait relies on.
    QPointer<QNetworkReply> reply = body
        ? client->sendCustomRequest(request, method, QJsonDocument(*body).toJson(QJsonDocument::Compact))
        : client->sendCustomRequest(request, method);
    // A reply that has already finished will not emit finished() again, so waiting for it here
    // would never resume.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply) {
        out.error = QStringLiteral("the request was dropped");
        co_return out;
    }
    // The caller owns a reply from QNetworkAccessManager. Deferred deletion keeps it alive for the
    // reads below, which run before control returns to the event loop.
    reply->deleteLater();
    // Without an HTTP answer the attribute is missing and converts to 0, and this marks a
    // transport failure. A 404 or 500 keeps its status and goes on to the body, so the server's
    // message can still reach the user.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (out.status == 0) {
        out.error = reply->errorString();
        co_return out;
    }
    // A body that is not a JSON object leaves envelope empty, so succeeded() is false even at 200
    // and the caller falls back to its own text with the status.
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    if (doc.isObject())
        out.envelope = doc.object();
    co_return out;
}

QCoro::Task<RelayResult<QList<RelayOrder>>> OutletRelayApi::fetchOrders() const
{
    using R = RelayResult<QList<RelayOrder>>;
    const QString op = QStringLiteral("fetchOrders");
    const Exchange ex = co_await send("GET", QStringLiteral("/order-relay/orders"), std::nullopt, false, op);
    if (ex.error)
        co_return relayNetworkFailure<QList<RelayOrder>>(op, *ex.error);
    if (!ex.succeeded())
        co_return R::fail(ex.failureText(relayFailureText("Failed to load orders", ex.status)));
    const QJsonValue data = ex.envelope->value(QLatin1String("data"));
    QList<RelayOrder> orders;
    // Missing or null "data" means no orders and is still a success; a value of another type than
    // a list is an error.
    if (!data.isNull() && !data.isUndefined()) {
        if (!data.isArray())
            co_return relayNetworkFailure<QList<RelayOrder>>(op, QStringLiteral("\"data\" is not a list"));
        for (const QJsonValue& entry : data.toArray()) {
            // Entries that are not objects are skipped rather than failing the list: two orders
            // with a stray number between them give two orders.
            if (entry.isObject())
                orders << RelayOrder::fromJson(entry.toObject().toVariantMap());
        }
    }
    co_return R::ok(orders);
}

// Reads one order. Null "data" comes back as success with an empty detail, so a caller that
// depends on the order must compare its id.
QCoro::Task<RelayResult<RelayOrderDetail>> OutletRelayApi::fetchOrderDetail(qint64 orderId) const
{
    const QString op = QStringLiteral("fetchOrderDetail");
    const Exchange ex = co_await send("GET", relayOrderPath(orderId), std::nullopt, false, op);
    if (ex.error)
        co_return relayNetworkFailure<RelayOrderDetail>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<RelayOrderDetail>::fail(
            ex.failureText(relayFailureText("Failed to load order", ex.status)));
    const auto detail = relayDetailOf(*ex.envelope);
    if (!detail)
        co_return relayNetworkFailure<RelayOrderDetail>(op, QStringLiteral("\"data\" is not an order"));
    co_return RelayResult<RelayOrderDetail>::ok(*detail);
}

// Posts without a body. The answer carries the order's detail, which the controller keeps as a
// fallback for printing.
QCoro::Task<RelayResult<RelayOrderDetail>> OutletRelayApi::acceptOrder(qint64 orderId) const
{
    const QString op = QStringLiteral("acceptOrder");
    const Exchange ex = co_await send("POST", relayOrderPath(orderId, "/accept"), std::nullopt, false, op);
    if (ex.error)
        co_return relayNetworkFailure<RelayOrderDetail>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<RelayOrderDetail>::fail(
            ex.failureText(relayFailureText("Failed to accept order", ex.status)));
    const auto detail = relayDetailOf(*ex.envelope);
    if (!detail)
        co_return relayNetworkFailure<RelayOrderDetail>(op, QStringLiteral("\"data\" is not an order"));
    co_return RelayResult<RelayOrderDetail>::ok(*detail);
}

// Sends the reason as given, even when it is empty.
QCoro::Task<RelayResult<RelayOrderDetail>> OutletRelayApi::rejectOrder(qint64 orderId, QString reason) const
{
    const QString op = QStringLiteral("rejectOrder");
    const QJsonObject body { { QStringLiteral("reason"), reason } };
    const Exchange ex = co_await send("POST", relayOrderPath(orderId, "/reject"), body, false, op);
    if (ex.error)
        co_return relayNetworkFailure<RelayOrderDetail>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<RelayOrderDetail>::fail(
            ex.failureText(relayFailureText("Failed to reject order", ex.status)));
    const auto detail = relayDetailOf(*ex.envelope);
    if (!detail)
        co_return relayNetworkFailure<RelayOrderDetail>(op, QStringLiteral("\"data\" is not an order"));
    co_return RelayResult<RelayOrderDetail>::ok(*detail);
}

QCoro::Task<RelayResult<RelayPairResponse>> OutletRelayApi::pair(QString code, QString deviceName) const
{
    const QString op = QStringLiteral("pair");
    const QJsonObject body { { QStringLiteral("code"), code }, { QStringLiteral("device_name"), deviceName } };
    const Exchange ex = co_await send("POST", QStringLiteral("/order-relay/pair"), body, true, op);
    if (ex.error)
        co_return relayNetworkFailure<RelayPairResponse>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<RelayPairResponse>::fail(ex.failureText(relayFailureText("Pairing failed", ex.status)));
    // "data" that is missing or not an object becomes an empty map here and no error, so the
    // caller has to check the token before using the response.
    co_return RelayResult<RelayPairResponse>::ok(
        RelayPairResponse::fromJson(ex.envelope->value(QLatin1String("data")).toObject().toVariantMap()));
}

QCoro::Task<RelayResult<DeliveryRates>> OutletRelayApi::fetchDeliveryRates(qint64 orderId) const
{
    const QString op = QStringLiteral("fetchDeliveryRates");
    const Exchange ex = co_await send("GET", relayOrderPath(orderId, "/delivery/rates"), std::nullopt, false, op);
    if (ex.error)
        co_return relayNetworkFailure<DeliveryRates>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<DeliveryRates>::fail(
            ex.failureText(relayFailureText("Failed to load courier rates", ex.status)));
    // The rates are parsed from the whole envelope, not from "data" as orders are.
    co_return RelayResult<DeliveryRates>::ok(DeliveryRates::fromJson(ex.envelope->toVariantMap()));
}

QCoro::Task<RelayResult<RelayNothing>> OutletRelayApi::bookDelivery(
    qint64 orderId, std::optional<qint64> courierId, QString deliveryType, std::optional<double> freight) const
{
    const QString op = QStringLiteral("bookDelivery");
    // No courier is sent as an explicit null, while a missing freight is left out of the body:
    // with neither given the body holds "courier_id": null and "delivery_type" only.
    QJsonObject body { { QStringLiteral("courier_id"), courierId ? QJsonValue(*courierId) : QJsonValue() },
        { QStringLiteral("delivery_type"), deliveryType } };
    if (freight)
        body.insert(QStringLiteral("freight"), *freight);
    const Exchange ex = co_await send("POST", relayOrderPath(orderId, "/delivery/book"), body, false, op);
    if (ex.error)
        co_return relayNetworkFailure<RelayNothing>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<RelayNothing>::fail(
            ex.failureText(relayFailureText("Failed to book delivery", ex.status)));
    // The answer's content is not used; success alone is the result.
    co_return RelayResult<RelayNothing> { true, std::nullopt, {} };
}

QCoro::Task<RelayResult<QString>> OutletRelayApi::getShippingLabel(qint64 orderId) const
{
    const QString op = QStringLiteral("getShippingLabel");
    const Exchange ex = co_await send("GET", relayOrderPath(orderId, "/shipping-label"), std::nullopt, false, op);
    if (ex.error)
        co_return relayNetworkFailure<QString>(op, *ex.error);
    if (!ex.succeeded())
        co_return RelayResult<QString>::fail(
            ex.failureText(relayFailureText("Failed to generate shipping label", ex.status)));
    // The link sits at the top level of the envelope, beside "status". A missing or null value
    // converts to an empty string, so the check below covers both cases.
    const QString url = ex.envelope->value(QLatin1String("label_url")).toVariant().toString();
    if (url.isEmpty())
        co_return RelayResult<QString>::fail(QStringLiteral("Server did not return a label URL"));
    co_return RelayResult<QString>::ok(url);
}
