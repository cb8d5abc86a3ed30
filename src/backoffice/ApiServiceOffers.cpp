// The offer download: server offers mapped into the stored offer and the
// complete description the offline engine reads back.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "JsonRead.h"
#include "Offer.h"
#include "OrderCalls.h"
#include "StoreInfoManager.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;

// Only null and missing values are replaced; false, 0 and an empty text are kept as the server
// sent them.
QJsonValue orDefault(const QJsonValue& value, const QJsonValue& fallback)
{
    return value.isNull() || value.isUndefined() ? fallback : value;
}

// Inserting an Undefined value into a QJsonObject drops the key. Turning it into null keeps the
// key in the maps built below.
QJsonValue nullable(const QJsonValue& value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Accepts whole numbers and ids written as text: 12 and 12.0 both give 12. A number with a
// fraction fails the first test and goes through its text form like any other value.
std::optional<qint64> idOf(const QJsonValue& value)
{
    if (value.isDouble() && std::trunc(value.toDouble()) == value.toDouble())
        return value.toInteger();
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return JsonRead::integer(QJsonValue(JsonRead::text(value)));
}

// Purchase lines when there are any, else every line; null when the offer
// applies to all items or names no readable item.
QJsonValue productIds(const QJsonObject& offer)
{
    if (offer.value(QLatin1String("apply_to_all_items")) == QJsonValue(true))
        return QJsonValue::Null;
    const QJsonValue items = offer.value(QLatin1String("offer_items"));
    if (items.isNull() || items.isUndefined())
        return QJsonValue::Null;
    // Caught in _offerFromServerJson, so a malformed list costs this one offer and not the whole
    // download.
    if (!items.isArray())
        throw std::runtime_error("\"offer_items\" is not a list");
    QJsonArray purchase;
    for (const QJsonValue& line : items.toArray()) {
        const QJsonValue type = line.toObject().value(QLatin1String("item_type"));
        // A line without a type counts as a purchase line.
        if (type.isNull() || type.isUndefined() || type == QJsonValue("purchase"))
            purchase.append(line);
    }
    QJsonArray ids;
    // With item 3 as "purchase" and item 9 of another type the result is [3]; if neither line is a
    // purchase, it is [3, 9]. Lines whose id cannot be read are passed over.
    for (const QJsonValue& line : purchase.isEmpty() ? items.toArray() : purchase)
        if (const auto id = idOf(line.toObject().value(QLatin1String("item_id"))))
            ids.append(*id);
    return ids.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ids);
}

// The server names a single category, but the stored offer takes a list: 7 becomes [7], and no
// readable id becomes null.
QJsonValue categoryIds(const QJsonObject& offer)
{
    const auto id = idOf(offer.value(QLatin1String("category_id")));
    return id ? QJsonValue(QJsonArray { *id }) : QJsonValue(QJsonValue::Null);
}
} // namespace

// Builds the description that _offerFromServerJson stores as text under "raw_complete_json".
// Because v never returns Undefined, each key is present even when the server left it out.
QJsonObject ApiService::_buildCompleteOfferMap(const QJsonObject& s)
{
    const auto v = [&](const char* key) { return nullable(s.value(QLatin1String(key))); };
    const QJsonValue typeValue = s.value(QLatin1String("offer_type"));
    const QString type = typeValue.isNull() || typeValue.isUndefined()
        ? QStringLiteral("percentage")
        : JsonRead::text(typeValue);
    // Decides where the server's "amount" goes. For "Percentage" with amount 10,
    // "discount_percentage" is 10 and "discount_amount" is null; for another type
    // "discount_amount" is 10 and the percentage comes from its own field. Case is ignored only in
    // this test; "type" keeps its spelling.
    const bool percentage = type.toLower() == QLatin1String("percentage");
    // Only true or the number 1 gives the status "active"; a text such as "1" does not.
    const QJsonValue isActive = s.value(QLatin1String("is_active"));
    const bool active
        = isActive == QJsonValue(true) || (isActive.isDouble() && isActive.toDouble() == 1);
    // A "type_details" sent by the server is used unchanged. Otherwise one is put together from
    // the offer's own buy, get and discount type fields.
    const QJsonValue details = s.value(QLatin1String("type_details"));
    // Fields where null would be ambiguous get a default, such as 0 for "usage_count" or "ALL" for
    // "customer_type". The image address falls back to "image" when "image_url" is null or
    // missing.
    return {
        { QStringLiteral("id"), v("id") },
        { QStringLiteral("name"), v("name") },
        { QStringLiteral("description"), v("description") },
        { QStringLiteral("type"), type },
        { QStringLiteral("coupon_code"), v("coupon_code") },
        { QStringLiteral("auto_apply"), orDefault(v("auto_apply"), false) },
        { QStringLiteral("stackable"), orDefault(v("stackable"), false) },
        { QStringLiteral("apply_to_all_items"), orDefault(v("apply_to_all_items"), false) },
        { QStringLiteral("discount_amount"),
            percentage ? QJsonValue(QJsonValue::Null) : v("amount") },
        { QStringLiteral("discount_percentage"),
            percentage ? v("amount") : v("discount_percentage") },
        { QStringLiteral("max_discount_amount"), v("max_discount_amount") },
        { QStringLiteral("minimum_order_amount"), v("minimum_order_amount") },
        { QStringLiteral("maximum_discount_amount"), v("maximum_discount_amount") },
        { QStringLiteral("start_date"), v("start_date") },
        { QStringLiteral("end_date"), v("end_date") },
        { QStringLiteral("valid_days"), v("valid_days") },
        { QStringLiteral("valid_time_start"), v("valid_time_start") },
        { QStringLiteral("valid_time_end"), v("valid_time_end") },
        { QStringLiteral("customer_type"), orDefault(v("customer_type"), QStringLiteral("ALL")) },
        { QStringLiteral("min_customer_orders"), v("min_customer_orders") },
        { QStringLiteral("usage_limit"), v("usage_limit") },
        { QStringLiteral("usage_count"), orDefault(v("usage_count"), 0) },
        { QStringLiteral("usage_per_customer"), v("usage_per_customer") },
        { QStringLiteral("priority"), orDefault(v("priority"), 0) },
        { QStringLiteral("status"),
            active ? QStringLiteral("active") : QStringLiteral("inactive") },
        { QStringLiteral("publish_status"),
            orDefault(v("publish_status"), QStringLiteral("published")) },
        { QStringLiteral("offer_items"), v("offer_items") },
        { QStringLiteral("type_details"),
            details.isNull() || details.isUndefined()
                ? QJsonValue(QJsonObject { { QStringLiteral("buy_quantity"), v("buy_quantity") },
                    { QStringLiteral("get_quantity"), v("get_quantity") },
                    { QStringLiteral("discount_type"), v("discount_type") } })
                : details },
        { QStringLiteral("supports_variations"), orDefault(v("supports_variations"), false) },
        { QStringLiteral("variation_rules"), v("variation_rules") },
        { QStringLiteral("display_text"), v("display_text") },
        { QStringLiteral("short_description"), v("short_description") },
        { QStringLiteral("image_url"), orDefault(v("image_url"), v("image")) },
    };
}

// Maps one server offer to the stored form. Problems found here are thrown and turned into an
// empty result with a text in error, which may be null; Offer::fromJson gets the same pointer for
// its own complaints.
std::optional<Offer> ApiService::_offerFromServerJson(const QJsonValue& serverOffer, QString* error)
{
    try {
        if (!serverOffer.isObject())
            throw std::runtime_error("the offer is not a map");
        const QJsonObject s = serverOffer.toObject();
        const auto v = [&](const char* key) { return nullable(s.value(QLatin1String(key))); };
        // Worked out before the console line because it prints both. If productIds throws, that
        // line is not written.
        const QJsonValue products = productIds(s);
        const QJsonValue categories = categoryIds(s);
        // Taking first() is allowed because categoryIds returns either null or a list with exactly
        // one id.
        qInfo().noquote() << kTag
                + QStringLiteral(
                    "fetchOffers: %1 type=%2 apply_to_all=%3 products=%4 categories=%5")
                      .arg(JsonRead::text(v("name")), JsonRead::text(v("offer_type")),
                          JsonRead::text(v("apply_to_all_items"), QStringLiteral("null")),
                          products.isArray() ? QString::fromUtf8(
                              QJsonDocument(products.toArray()).toJson(QJsonDocument::Compact))
                                             : QStringLiteral("null"),
                          categories.isArray()
                              ? QString::number(categories.toArray().first().toInteger())
                              : QStringLiteral("null"));
        const QJsonObject complete = _buildCompleteOfferMap(s);
        // Here "amount" becomes "discount_value" for every type, without the split made in the
        // complete map. Missing buy and get quantities become 1 in "conditions", while the
        // complete map keeps them null.
        const QJsonObject map {
            { QStringLiteral("id"), v("id") },
            { QStringLiteral("name"), v("name") },
            { QStringLiteral("description"), v("description") },
            { QStringLiteral("offer_type"), v("offer_type") },
            { QStringLiteral("discount_value"), v("amount") },
            { QStringLiteral("min_order_amount"), v("minimum_order_amount") },
            { QStringLiteral("applicable_products"), products },
            { QStringLiteral("applicable_categories"), categories },
            { QStringLiteral("start_date"), v("start_date") },
            { QStringLiteral("end_date"), v("end_date") },
            { QStringLiteral("is_active"), orDefault(v("is_active"), true) },
            { QStringLiteral("stackable"), orDefault(v("stackable"), false) },
            { QStringLiteral("conditions"),
                QJsonObject { { QStringLiteral("buy_quantity"), orDefault(v("buy_quantity"), 1) },
                    { QStringLiteral("get_quantity"), orDefault(v("get_quantity"), 1) },
                    { QStringLiteral("discount_type"), v("discount_type") } } },
            { QStringLiteral("raw_complete_json"), compact(complete) },
        };
        return Offer::fromJson(map, error);
    } catch (const std::exception& e) {
        // The caller may pass no error pointer, so it is tested before the text is written.
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// A fault in the answer as a whole gives a failure, while a fault in a single offer only skips
// that offer.
QCoro::Task<ApiOutcome<QList<Offer>>> ApiService::fetchOffers() const
{
    using Outcome = ApiOutcome<QList<Offer>>;
    const int branch = StoreInfoManager::branchId();
    ApiRequest r;
    r.path = QStringLiteral("/cart/offers/active");
    // Without a branch the parameter is left out and the offers are still requested, unlike the
    // outlet price calls, which stop at that point.
    if (branch >= 1)
        r.query.append({ QStringLiteral("branch_id"), QString::number(branch) });
    r.headers = HeaderForm::Standard;
    r.tag = QStringLiteral("fetchOffers");
    qInfo().noquote() << kTag + QStringLiteral("fetchOffers: branch_id=%1 ").arg(branch) + r.path;
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200) {
        // Only the first 200 characters of the body go to the console.
        qWarning().noquote() << kTag + QStringLiteral("fetchOffers: HTTP %1 ").arg(answer.status)
                + bodyText(answer).left(200);
        co_return Outcome::failure(
            QStringLiteral("Failed to load offers: HTTP %1").arg(answer.status), answer.status);
    }
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    const QJsonValue data = d.object->value(QLatin1String("data"));
    // An empty list is a valid answer and gives a success without offers; a null or missing "data"
    // is a failure.
    if (!data.isArray())
        co_return Outcome::failure(QStringLiteral("\"data\" is not a list"), answer.status);
    qInfo().noquote() << kTag
            + QStringLiteral("fetchOffers: %1 offers received").arg(data.toArray().size());
    QList<Offer> offers;
    for (const QJsonValue& serverOffer : data.toArray()) {
        QString error;
        // The error text is declared anew for each offer, so a skipped one never reports the fault
        // of an earlier one. Readable offers keep the server's order.
        if (auto offer = _offerFromServerJson(serverOffer, &error)) {
            offers.append(std::move(*offer));
            continue;
        }
        // For something that is not a map, toObject() gives an empty object. The separate flag
        // lets the console show "?" in that case and "null" for a map that lacks the id or name.
        const QJsonObject o = serverOffer.toObject();
        const bool isMap = serverOffer.isObject();
        qWarning().noquote() << kTag + QStringLiteral("fetchOffers: skipping unreadable offer (id=")
                + (isMap ? JsonRead::text(o.value(QLatin1String("id")), QStringLiteral("null"))
                         : QStringLiteral("?"))
                + QStringLiteral(", name=")
                + (isMap ? JsonRead::text(o.value(QLatin1String("name")), QStringLiteral("null"))
                         : QStringLiteral("?"))
                + QStringLiteral("): ") + error;
    }
    // The list can be shorter than the number logged as received, and even empty when no offer
    // could be read; that is still a success.
    co_return Outcome::success(std::move(offers));
}
