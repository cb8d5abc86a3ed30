// Shiprocket and the partner couriers (HubRise, Orkestro), all reached
// through the back office. The calls but the shipping label fail with the
// back office's message.

#include "ApiService.h"

#include "OrderCalls.h"

using namespace OrderCalls;

namespace {
using Outcome = ApiOutcome<QJsonObject>;

// An answer is accepted under 200 with "status" true. The body is read
// before the status: one that is not a JSON object fails with the reader's
// error.
Outcome accepted(const HttpAnswer& answer, const QString& failureText)
{
    const Decoded d = decode(answer);
    if (!d.object) {
        Outcome failed = Outcome::failure(d.error.text, answer.status);
        // Set for a failed request alone. When an answer did arrive but its body was unreadable,
        // the caller gets the text and the status without a requestError.
        if (answer.failed())
            failed.requestError = d.error;
        return failed;
    }
    // The comparison is by type as well as value, so a "status" of 1 or "true" is refused.
    if (answer.status == 200 && d.object->value(QLatin1String("status")) == QJsonValue(true))
        return Outcome::success(*d.object);
    // Also reached by a 200 whose "status" is not true; that failure carries status 200, so
    // callers must not take the number alone as success.
    return Outcome::failure(answerMessage(*d.object).value_or(failureText), answer.status);
}

// Shared path of the Shiprocket calls that return an Outcome: build, send, then judge with
// accepted(). The values are taken by copy because a coroutine outlives the full expression that
// started it; api is held by reference and must stay alive until the task ends.
QCoro::Task<Outcome> shiprocket(const ApiService& api, QByteArray method, QString path,
    std::optional<QJsonObject> body, QStringList order, QString failureText)
{
    // path is copied here rather than moved, since it is needed again for the tag.
    ApiRequest r = request(std::move(method), path, std::move(body));
    // QJsonObject sorts its keys and forgets the order of insertion, so the wanted order has to
    // travel beside the body.
    r.bodyKeyOrder = std::move(order);
    r.tag = path;
    const HttpAnswer answer = co_await api.send(std::move(r));
    co_return accepted(answer, failureText);
}

// Adds the slash itself, so base must come without a trailing one.
QString orderPath(const char* base, qint64 orderId)
{
    return QLatin1String(base) + QLatin1Char('/') + ApiService::segment(orderId);
}
}

QCoro::Task<Outcome> ApiService::getShiprocketRates(qint64 orderId) const
{
    auto task = shiprocket(*this, "GET", orderPath("/admin/shiprocket/rates/pos-order", orderId),
        std::nullopt, {}, QStringLiteral("Failed to get shipping rates"));
    co_return co_await std::move(task);
}

// A missing courier is sent as an explicit null, while a missing freight or weight is left out of
// the body. With no courier and a freight of 50, the body holds "courier_id": null, the delivery
// type and "freight": 50, and no weight member.
QCoro::Task<Outcome> ApiService::bookShiprocketDelivery(qint64 orderId,
    std::optional<qint64> courierId, QString deliveryType, std::optional<double> freight,
    std::optional<double> confirmedWeightKg) const
{
    QJsonObject body { { QStringLiteral("courier_id"),
                           courierId ? QJsonValue(*courierId) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("delivery_type"), deliveryType } };
    // Tests presence, not value: a freight of 0 is still sent.
    if (freight)
        body.insert(QStringLiteral("freight"), *freight);
    if (confirmedWeightKg)
        body.insert(QStringLiteral("confirmed_weight_kg"), *confirmedWeightKg);
    // The order list names all four keys even when the optional ones were not inserted above.
    auto task = shiprocket(*this, "POST",
        orderPath("/admin/shiprocket/book-delivery/pos-order", orderId), body,
        { QStringLiteral("courier_id"), QStringLiteral("delivery_type"), QStringLiteral("freight"),
            QStringLiteral("confirmed_weight_kg") },
        QStringLiteral("Failed to book delivery"));
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::cancelShiprocketDelivery(qint64 orderId) const
{
    // The reason is sent as null rather than omitted. With a single key there is no order to keep,
    // hence the empty list.
    auto task = shiprocket(*this, "POST",
        orderPath("/admin/shiprocket/cancel-delivery/pos-order", orderId),
        QJsonObject { { QStringLiteral("reason"), QJsonValue::Null } }, {},
        QStringLiteral("Failed to cancel delivery"));
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::getShiprocketTracking(qint64 orderId) const
{
    auto task = shiprocket(*this, "GET", orderPath("/admin/shiprocket/track/pos-order", orderId),
        std::nullopt, {}, QStringLiteral("Failed to get tracking"));
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::checkShiprocketRate(
    qint64 branchId, QString deliveryPostcode, double weightKg) const
{
    // The weight goes out as given, without rounding or a range check, so the caller must already
    // have it in kilograms.
    auto task = shiprocket(*this, "POST", QStringLiteral("/admin/shiprocket/check-rate"),
        QJsonObject { { QStringLiteral("branch_id"), branchId },
            { QStringLiteral("delivery_postcode"), deliveryPostcode },
            { QStringLiteral("weight_kg"), weightKg } },
        { QStringLiteral("branch_id"), QStringLiteral("delivery_postcode"),
            QStringLiteral("weight_kg") },
        QStringLiteral("Failed to check delivery rate"));
    co_return co_await std::move(task);
}

// Returns a plain map instead of an Outcome. A caller tests "success" first: "type" and
// "label_url" are filled in on the accepted branch alone.
QCoro::Task<QVariantMap> ApiService::getShippingLabel(qint64 orderId) const
{
    ApiRequest r = request("GET", orderPath("/admin/pos-order/shipping-label", orderId));
    r.tag = r.path;
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    if (!d.object)
        co_return resultMap(false, d.error.text);
    // The same acceptance rule as accepted(). The label address itself is not checked, so an
    // absent one arrives as an invalid QVariant beside success true.
    if (answer.status == 200 && d.object->value(QLatin1String("status")) == QJsonValue(true))
        co_return QVariantMap { { QStringLiteral("success"), true },
            { QStringLiteral("type"), d.object->value(QLatin1String("type")).toVariant() },
            { QStringLiteral("label_url"), d.object->value(QLatin1String("label_url")).toVariant() } };
    co_return resultMap(
        false, answerMessage(*d.object).value_or(QStringLiteral("Failed to generate shipping label")));
}

// ---------------------------------------------------------------- partner couriers

QCoro::Task<Outcome> ApiService::_courierDeliveryCall(QByteArray method, qint64 orderId,
    QString suffix, QString failureText, std::optional<QString> provider) const
{
    // An empty optional compares unequal to any string, so no provider and an unknown provider
    // both take the HubRise path.
    const char* base = provider == QStringLiteral("orkestro") ? "/admin/courier-delivery/orders"
                                                              : "/admin/hubrise-delivery/orders";
    // Any method other than "GET" is sent as POST. The suffix must bring its own leading slash,
    // because it is appended straight after the order id.
    ApiRequest r = request(method == "GET" ? QByteArray("GET") : QByteArray("POST"),
        orderPath(base, orderId) + suffix);
    r.tag = r.path;
    const HttpAnswer answer = co_await send(std::move(r));
    // A failed request is settled before the body is looked at, and its whole error is passed on
    // rather than just its text.
    if (answer.failed()) {
        Outcome failed = Outcome::failure(*answer.error);
        co_return failed;
    }
    // A body that cannot be read counts as an empty answer.
    const QJsonObject object = answer.jsonObject().value_or(QJsonObject());
    // The empty object standing in for an unreadable body has no "status", so even a 200 then
    // fails, with failureText as its message.
    if (answer.status == 200 && object.value(QLatin1String("status")) == QJsonValue(true))
        co_return Outcome::success(object);
    co_return Outcome::failure(answerMessage(object).value_or(failureText), answer.status);
}

// Reads the state on the HubRise path and adds "delivery_status" to "data" as a copy of
// "hubrise_delivery_status", which stays in place too.
QCoro::Task<Outcome> ApiService::courierDeliveryState(qint64 orderId) const
{
    auto task = _courierDeliveryCall(
        "GET", orderId, QStringLiteral("/status"), QStringLiteral("Could not read the delivery status"));
    Outcome outcome = co_await std::move(task);
    if (!outcome)
        co_return outcome;
    QJsonObject answer = *outcome;
    const QJsonValue data = answer.value(QLatin1String("data"));
    // A null "data" is let through, but a list or a string is refused here; toObject() below would
    // otherwise turn it silently into an empty object.
    if (!JsonKinds::isNull(data) && !data.isObject())
        co_return Outcome::failure(
            JsonKindError(QStringLiteral("data"), QStringLiteral("a map"), JsonKinds::kindName(data))
                .text(),
            200);
    // With a null "data" this is an empty object, so the result becomes "data":
    // {"delivery_status": null}.
    QJsonObject state = data.toObject();
    const QJsonValue status = state.value(QLatin1String("hubrise_delivery_status"));
    // Inserting an undefined value into a QJsonObject removes the key, so it is swapped for null
    // to keep "delivery_status" present.
    state.insert(QStringLiteral("delivery_status"), status.isUndefined() ? QJsonValue() : status);
    // state is a copy; without putting it back the added member would be lost.
    answer.insert(QStringLiteral("data"), state);
    co_return Outcome::success(answer);
}

QCoro::Task<Outcome> ApiService::requestCourierQuotes(qint64 orderId) const
{
    auto task = _courierDeliveryCall(
        "POST", orderId, QStringLiteral("/book"), QStringLiteral("Could not request courier quotes"));
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::acceptCourierQuote(qint64 orderId, qint64 quoteId) const
{
    // The order id is added by _courierDeliveryCall, so the suffix carries just the quote part.
    auto task = _courierDeliveryCall("POST", orderId,
        QStringLiteral("/quotes/") + segment(quoteId) + QStringLiteral("/accept"),
        QStringLiteral("Could not book that quote"));
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::bookPartnerCourier(qint64 orderId) const
{
    // Same "/book" suffix as requestCourierQuotes; the provider argument alone moves it to the
    // other base path.
    auto task = _courierDeliveryCall("POST", orderId, QStringLiteral("/book"),
        QStringLiteral("Could not book a courier"), QStringLiteral("orkestro"));
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::trackCourierDelivery(
    qint64 orderId, std::optional<QString> provider) const
{
    // The provider decides method and suffix together: "orkestro" is a POST to "/refresh",
    // everything else a GET of "/track". It is also passed on, so that the base path matches the
    // suffix.
    const bool orkestro = provider == QStringLiteral("orkestro");
    auto task = _courierDeliveryCall(orkestro ? "POST" : "GET", orderId,
        orkestro ? QStringLiteral("/refresh") : QStringLiteral("/track"),
        QStringLiteral("Could not refresh the delivery status"), provider);
    co_return co_await std::move(task);
}

QCoro::Task<Outcome> ApiService::cancelCourierDelivery(
    qint64 orderId, std::optional<QString> provider) const
{
    // Without a provider the cancellation goes to the HubRise path, so a delivery booked through
    // bookPartnerCourier needs "orkestro" passed here.
    auto task = _courierDeliveryCall("POST", orderId, QStringLiteral("/cancel"),
        QStringLiteral("Could not cancel the delivery"), provider);
    co_return co_await std::move(task);
}
