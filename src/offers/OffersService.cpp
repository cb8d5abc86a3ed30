/*
 * Builds the back office's cart requests, sends them through ApiService and turns the answers into
 * results that callers can use without handling exceptions. Analysis, coupon and checkout first
 * refuse input that makes no sense, such as an empty cart, without using the network. Each call
 * then checks for a transport failure, and only after that looks at the status code and the JSON.
 * Analysis parses into its own response type, while the other three share one envelope of status,
 * message and data. The service keeps only a reference to the ApiService, which must outlive it
 * and its running coroutines.
 */
#include "OffersService.h"

#include "ApiService.h"

#include <QDebug>
#include <QJsonDocument>

namespace {
const QString kOffersTag = QStringLiteral("[OffersService] ");

// The cart waits on these three: a silent back office must end them at the
// standard limit, so the offline engine and the coupon field take over.
constexpr qint64 kInteractiveLimitMs = ApiService::kStandardTimeoutMs;

// Gives the four calls their common form: an authorised POST with a JSON body. The key orders
// travel beside the body because a QJsonObject does not keep the order in which its keys were
// inserted.
ApiRequest offersRequest(const QString& path, const QJsonObject& body, const QStringList& order,
    qint64 timeoutMs, const QString& tag)
{
    ApiRequest request;
    request.method = "POST";
    request.path = path;
    request.body = body;
    request.bodyKeyOrder = order;
    request.listItemKeyOrder = OffersService::itemKeyOrder();
    request.headers = HeaderForm::Authorised;
    request.timeoutMs = timeoutMs;
    request.tag = tag;
    return request;
}

QJsonArray offersItemArray(const QList<QJsonObject>& items)
{
    QJsonArray out;
    for (const QJsonObject& item : items)
        out.append(item);
    return out;
}

// The answer's "status", "message" and "data" when the answer is an object
// whose status is a flag and whose message is text (either may be absent).
struct OffersEnvelope {
    std::optional<bool> status;
    std::optional<QString> message;
    std::optional<QJsonValue> data;
};

// A null field counts as absent, but one of the wrong type rejects the whole answer. So
// {"message": null} gives an envelope with no field set, while {"status": "ok"} gives none,
// because the status is text and not a flag.
std::optional<OffersEnvelope> offersEnvelope(const HttpAnswer& answer)
{
    const auto object = answer.jsonObject();
    if (!object)
        return std::nullopt;
    OffersEnvelope e;
    const QJsonValue status = object->value(QLatin1String("status"));
    if (status.isBool())
        e.status = status.toBool();
    else if (!status.isUndefined() && !status.isNull())
        return std::nullopt;
    const QJsonValue message = object->value(QLatin1String("message"));
    if (message.isString())
        e.message = message.toString();
    else if (!message.isUndefined() && !message.isNull())
        return std::nullopt;
    // Tested with contains, so a data field that is null is kept as a null value and stays
    // distinct from a missing one.
    if (object->contains(QLatin1String("data")))
        e.data = object->value(QLatin1String("data"));
    return e;
}

// Leaves the connectivity mark of the response untouched; checkCheckout sets it afterwards where
// it applies.
ApiResponse offersResult(bool success, const QString& message, std::optional<QJsonValue> data = {})
{
    ApiResponse r;
    r.success = success;
    r.message = message;
    r.data = std::move(data);
    return r;
}

// A missing or null list is acceptable and reads as empty; anything else that is not an array is
// not.
bool offersListOrNull(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull() || v.isArray();
}

// The offer lists and their free items must be lists before the answer is
// read at all.
bool offersListsReadable(const QJsonObject& answer)
{
    // If data is missing or is no object, toObject gives an empty object and both lists count as
    // absent. Only the shape of the lists is judged here; the rest is left to
    // CartAnalysisResponse::fromJson.
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    for (const char* key : { "offers", "auto_apply_offers" }) {
        const QJsonValue list = data.value(QLatin1String(key));
        if (!offersListOrNull(list))
            return false;
        for (const QJsonValue& offer : list.toArray()) {
            if (!offersListOrNull(offer.toObject().value(QLatin1String("free_items"))))
                return false;
        }
    }
    return true;
}
}

OffersService::OffersService(const ApiService& api)
    : m_api(api)
{
}

const QStringList& OffersService::itemKeyOrder()
{
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList order { QStringLiteral("item_id"), QStringLiteral("quantity"),
        QStringLiteral("price"), QStringLiteral("total_price"), QStringLiteral("variation_id"),
        QStringLiteral("weight_info") };
    return order;
}

QCoro::Task<std::optional<CartAnalysisResponse>> OffersService::analyzeCart(int branchId,
    std::optional<qint64> customerId, QList<QJsonObject> items, CartAnalysisExtras extras) const
{
    // An empty cart gives no analysis and sends no request.
    if (items.isEmpty())
        co_return std::nullopt;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Only the presence of the keys is checked, not their values. One incomplete item stops
        // the whole analysis, and the log names its position, counted from 0, and the missing key.
        for (const char* key : { "item_id", "quantity", "price", "total_price" }) {
            if (!items[i].contains(QLatin1String(key))) {
                qWarning().noquote() << kOffersTag
                        + QStringLiteral("analyzeCart: item %1 lacks \"%2\"").arg(i).arg(key);
                co_return std::nullopt;
            }
        }
    }
    // The customer is sent in every analysis: without one the id is 2, the walk-in customer. The
    // coupon and checkout calls leave the field out for that customer instead.
    QJsonObject body { { QStringLiteral("items"), offersItemArray(items) },
        { QStringLiteral("branch_id"), branchId },
        { QStringLiteral("customer_id"), customerId.value_or(kWalkInCustomerId) } };
    if (extras.orderType)
        body.insert(QStringLiteral("order_type"), *extras.orderType);
    if (extras.addressId)
        body.insert(QStringLiteral("address_id"), *extras.addressId);
    if (extras.packagingWeightGrams)
        body.insert(QStringLiteral("packaging_weight_grams"), *extras.packagingWeightGrams);
    if (extras.deliverySpeed)
        body.insert(QStringLiteral("delivery_speed"), *extras.deliverySpeed);
    // The order names all seven possible keys, although the last four are in the body only when
    // the caller gave them. A key added to the body above belongs in this list too.
    auto sending = m_api.send(offersRequest(QStringLiteral("/cart/analyze"), body,
        { "items", "branch_id", "customer_id", "order_type", "address_id",
            "packaging_weight_grams", "delivery_speed" },
        kInteractiveLimitMs, QStringLiteral("[analyzeCart]")));
    const HttpAnswer answer = co_await std::move(sending);
    // The error is present only for a failed answer, so this test must come before its text is
    // read and before the status is looked at.
    if (answer.failed()) {
        qWarning().noquote() << kOffersTag + QStringLiteral("analyzeCart failed: ")
                + answer.error->text;
        co_return std::nullopt;
    }
    // Any status but 200 ends the analysis, even one with a readable body. The log takes at most
    // the first 500 bytes, so a long error page does not flood it.
    if (answer.status != 200) {
        qWarning().noquote() << kOffersTag
                + QStringLiteral("analyzeCart answered %1: ").arg(answer.status)
                + QString::fromUtf8(answer.body.left(500));
        co_return std::nullopt;
    }
    const auto object = answer.jsonObject();
    if (!object || !offersListsReadable(*object)) {
        qWarning().noquote() << kOffersTag + QStringLiteral("analyzeCart: unreadable answer");
        co_return std::nullopt;
    }
    // Receives the parser's reason for the log. The caller sees only an empty result, the same as
    // for the other failures.
    QString why;
    auto response = CartAnalysisResponse::fromJson(*object, &why);
    if (!response)
        qWarning().noquote() << kOffersTag + QStringLiteral("analyzeCart: unreadable answer: ") + why;
    co_return response;
}

QCoro::Task<ApiResponse> OffersService::validateCoupon(
    QString couponCode, qint64 customerId, QList<QJsonObject> items, double subtotal) const
{
    // The checks run in a fixed order and the first that fails decides the message. A code of
    // blanks only is empty after trimming.
    const QString code = couponCode.trimmed();
    if (code.isEmpty())
        co_return offersResult(false, QStringLiteral("Coupon code cannot be empty"));
    if (items.isEmpty())
        co_return offersResult(false, QStringLiteral("No items in cart to apply coupon"));
    // A subtotal of 0 is refused here, whereas checkCheckout refuses only amounts below 0.
    if (subtotal <= 0)
        co_return offersResult(false, QStringLiteral("Invalid cart total for coupon validation"));
    QJsonObject body { { QStringLiteral("coupon_code"), code },
        { QStringLiteral("items"), offersItemArray(items) }, { QStringLiteral("subtotal"), subtotal } };
    // For the walk-in customer, id 2, the field is left out.
    if (customerId != kWalkInCustomerId)
        body.insert(QStringLiteral("customer_id"), customerId);
    auto sending = m_api.send(offersRequest(QStringLiteral("/cart/offers/validate-coupon"), body,
        { "coupon_code", "items", "subtotal", "customer_id" }, kInteractiveLimitMs,
        QStringLiteral("[validateCoupon]")));
    const HttpAnswer answer = co_await std::move(sending);
    if (answer.failed()) {
        qWarning().noquote() << kOffersTag + QStringLiteral("validateCoupon failed: ")
                + answer.error->text;
        co_return offersResult(false, QStringLiteral("Failed to validate coupon: ") + answer.error->text);
    }
    // The envelope is read before the status code, so a refusal such as 422 can still pass on the
    // back office's own message and data.
    const auto envelope = offersEnvelope(answer);
    if (!envelope)
        co_return offersResult(false, QStringLiteral("Invalid response format"));
    // With 200 a missing status counts as success, so {"message": "ok"} succeeds, while an
    // explicit false still fails the coupon.
    if (answer.status == 200)
        co_return offersResult(envelope->status.value_or(true),
            envelope->message.value_or(QStringLiteral("Coupon validation completed")), envelope->data);
    // With any other code the result is a failure, even if the body has a status of true.
    co_return offersResult(false, envelope->message.value_or(QStringLiteral("Coupon validation failed")),
        envelope->data);
}

// Does the work for validateCheckout as well, and adds whether the verdict on the cart can be
// relied on. A caller can thus tell a refused cart from a back office that gave no verdict.
QCoro::Task<OffersService::CheckoutAnswer> OffersService::checkCheckout(std::optional<QJsonArray> appliedOffers,
    int branchId, qint64 customerId, QList<QJsonObject> items, int totalItems, double subtotal,
    std::optional<double> totalOfferDiscount) const
{
    // A refusal made here counts as judged: the input itself is wrong, and asking the back office
    // would not change that.
    if (items.isEmpty())
        co_return CheckoutAnswer { offersResult(false, QStringLiteral("No items to validate")), true };
    if (subtotal < 0)
        co_return CheckoutAnswer { offersResult(false, QStringLiteral("Invalid subtotal amount")), true };
    QJsonObject body { { QStringLiteral("items"), offersItemArray(items) },
        { QStringLiteral("branch_id"), branchId }, { QStringLiteral("subtotal"), subtotal },
        { QStringLiteral("total_items"), totalItems } };
    if (customerId != kWalkInCustomerId)
        body.insert(QStringLiteral("customer_id"), customerId);
    // An empty offer list and a discount of 0 or less are left out of the body, just as if they
    // had not been given.
    if (appliedOffers && !appliedOffers->isEmpty())
        body.insert(QStringLiteral("applied_offers"), *appliedOffers);
    if (totalOfferDiscount && *totalOfferDiscount > 0)
        body.insert(QStringLiteral("total_offer_discount"), *totalOfferDiscount);
    ApiRequest request = offersRequest(QStringLiteral("/cart/validate-checkout"), body,
        { "items", "branch_id", "subtotal", "total_items", "customer_id", "applied_offers",
            "total_offer_discount" },
        kCheckoutTimeoutMs, QStringLiteral("[validateCheckout]"));
    // The cart's payload items carry their own key order.
    request.listItemKeyOrder.clear();
    auto sending = m_api.send(std::move(request));
    const HttpAnswer answer = co_await std::move(sending);
    if (answer.failed()) {
        qWarning().noquote() << kOffersTag + QStringLiteral("validateCheckout failed: ")
                + answer.error->text;
        // No answer came, so the cart is not judged. The connectivity mark is set from the error,
        // as not every failure to get an answer need be one of connection.
        ApiResponse r = offersResult(
            false, QStringLiteral("Failed to validate checkout: ") + answer.error->text);
        r.isConnectivityError = isConnectivityFailure(answer.error);
        co_return CheckoutAnswer { r, false };
    }
    const auto envelope = offersEnvelope(answer);
    // A 200 counts as judged only when its envelope can be read; a status of false in it is then a
    // real refusal of the cart.
    if (answer.status == 200) {
        if (!envelope)
            co_return CheckoutAnswer { offersResult(false, QStringLiteral("Invalid response format")), false };
        co_return CheckoutAnswer { offersResult(envelope->status.value_or(true),
                                       envelope->message.value_or(QStringLiteral("Checkout validation completed")),
                                       envelope->data),
            true };
    }
    if (!envelope)
        co_return CheckoutAnswer {
            offersResult(false, QStringLiteral("Server error: %1").arg(answer.status)), false };
    // Reached with a readable envelope and a status other than 200. A 422 is a verdict on the
    // cart, while 404, 405 and 503 say only that the check could not be made.
    const bool judged = answer.status < 500 && answer.status != 404 && answer.status != 405;
    co_return CheckoutAnswer { offersResult(false,
                                   envelope->message.value_or(QStringLiteral("Checkout validation failed")),
                                   envelope->data),
        judged };
}

QCoro::Task<ApiResponse> OffersService::validateCheckout(std::optional<QJsonArray> appliedOffers,
    int branchId, qint64 customerId, QList<QJsonObject> items, int totalItems, double subtotal,
    std::optional<double> totalOfferDiscount) const
{
    auto checking = checkCheckout(std::move(appliedOffers), branchId, customerId, std::move(items),
        totalItems, subtotal, totalOfferDiscount);
    // Passes on the response alone; callers that need to know whether the cart was judged use
    // checkCheckout.
    const CheckoutAnswer answer = co_await std::move(checking);
    co_return answer.response;
}

QCoro::Task<ApiResponse> OffersService::checkItemAvailability(int branchId, qint64 customerId,
    qint64 itemId, int quantity, std::optional<qint64> variationId) const
{
    QJsonObject body { { QStringLiteral("item_id"), itemId }, { QStringLiteral("quantity"), quantity },
        { QStringLiteral("branch_id"), branchId } };
    if (variationId)
        body.insert(QStringLiteral("variation_id"), *variationId);
    // Sent for the walk-in customer too, unlike in the coupon and checkout calls.
    body.insert(QStringLiteral("customer_id"), customerId);
    auto sending = m_api.send(offersRequest(QStringLiteral("/cart/check-item"), body,
        { "item_id", "quantity", "branch_id", "variation_id", "customer_id" },
        kInteractiveLimitMs, QStringLiteral("[checkItemAvailability]")));
    const HttpAnswer answer = co_await std::move(sending);
    const QString failed = QStringLiteral("Failed to check item availability: ");
    if (answer.failed())
        co_return offersResult(false, failed + answer.error->text);
    const auto envelope = offersEnvelope(answer);
    if (!envelope)
        co_return offersResult(false, failed + QStringLiteral("unreadable answer"));
    // Stricter than the coupon and checkout calls: a missing status counts as failure even with
    // 200. The data is passed on in either case, so the caller can still read it.
    co_return offersResult(answer.status == 200 && envelope->status.value_or(false),
        envelope->message.value_or(QStringLiteral("Item availability check completed")),
        envelope->data);
}
