/*
 * Converts one order row between JSON and the Order value. Reading fetches each field by key,
 * hands nested objects to the fromJson of their own record, and reduces the items and the two seat
 * fields to one value each. Writing uses the same keys, so a written row can be read again, though
 * the contents of an item array and the separate seat parts do not survive the trip.
 */
#include "Order.h"

#include "JsonKinds.h"
#include "OrderRowRules.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

using namespace OrderRowRules;
using namespace orderlist;

namespace {
// Builds the QString key for the JSON calls. The bytes are taken as Latin-1, so keys should stay
// plain ASCII.
QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// Reads an optional nested record of any type R with a static fromJson. No object under the key
// gives nothing; otherwise the parse runs inside JsonKinds::nested, which is given the key as
// well.
template <class R> std::optional<R> sub(const QJsonObject& o, const QString& key)
{
    const std::optional<QJsonObject> inner = JsonKinds::object(o, key);
    if (!inner)
        return std::nullopt;
    return JsonKinds::nested(key, [&] { return R::fromJson(*inner); });
}

template <class R> QList<R> listOf(const QJsonObject& o, const QString& key)
{
    return JsonKinds::listWith(o, key, [](const QJsonObject& item) { return R::fromJson(item); });
}

// An empty list gives an empty array, and toJson inserts it regardless, so the list keys are
// present in every written row.
template <class R> QJsonArray toArray(const QList<R>& records)
{
    QJsonArray out;
    for (const R& r : records)
        out.append(r.toJson());
    return out;
}

// The count arrives either as an integer or as the item array itself, whose length is then taken:
// 3 and an array of three entries both give 3. Any other kind, or no key, gives nothing, which
// stays distinct from a count of 0.
std::optional<qint64> itemCount(const QJsonObject& o)
{
    const QJsonValue v = o.value(k("order_items"));
    if (JsonKinds::isInteger(v))
        return v.toInteger();
    if (v.isArray())
        return v.toArray().size();
    return std::nullopt;
}

// Joins the non-blank seat parts, screen first. "2" and " A5 " give "2 · A5", while a missing
// screen gives just "A5" with no separator. With neither part the result is an empty string.
QString seatText(const QJsonObject& o)
{
    QStringList parts;
    for (const char* key : { "seat_screen", "seat_label" }) {
        const QString part = JsonKinds::textForm(o, k(key)).value_or(QString()).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}
} // namespace

std::optional<QString> Order::displayTotalCurrencyPrice() const
{
    // The magnitude is tested, so rounding down counts too: -0.4 selects the rounded text, 0.0005
    // does not. An absent or empty rounded text falls through to the plain total, which may itself
    // be absent.
    if (roundOff != 0 && std::abs(roundOff) > 0.001 && roundedTotalCurrencyPrice
        && !roundedTotalCurrencyPrice->isEmpty())
        return roundedTotalCurrencyPrice;
    return totalCurrencyPrice;
}

// An exception from one of the readers abandons the whole row, so the caller never receives a
// half-filled Order.
Order Order::fromJson(const QJsonObject& row)
{
    Order r;
    r.id = whole(row, k("id"));
    r.orderSerialNo = text(row, k("order_serial_no"));
    r.localOrderNumber = anyText(row, k("local_order_number"));
    r.displayOrderNumber = anyText(row, k("display_order_number"));
    r.collectionCode = anyText(row, k("collection_code"));
    // A blank name leaves the field unset, so a brandName read here is never an empty string.
    if (const auto brand = anyText(row, k("brand_name")); brand && !brand->trimmed().isEmpty())
        r.brandName = brand->trimmed();
    r.branch = sub<Branch>(row, k("branch"));
    r.orderItems = itemCount(row);
    r.totalCurrencyPrice = text(row, k("total_currency_price"));
    // A missing round-off becomes 0, which displayTotalCurrencyPrice treats as no rounding.
    r.roundOff = numberFromText(row, k("round_off")).value_or(0);
    r.roundedTotalCurrencyPrice = anyText(row, k("rounded_total_currency_price"));
    r.totalTaxCurrencyPrice = text(row, k("total_tax_currency_price"));
    r.totalAmountPrice = numberFromText(row, k("total_amount_price"));
    r.discountCurrencyPrice = text(row, k("discount_currency_price"));
    r.deliveryChargeCurrencyPrice = text(row, k("delivery_charge_currency_price"));
    r.paymentMethod = whole(row, k("payment_method"));
    r.paymentStatus = whole(row, k("payment_status"));
    r.preparationTime = whole(row, k("preparation_time"));
    r.orderType = whole(row, k("order_type"));
    r.orderDatetime = text(row, k("order_datetime"));
    r.businessDate = anyText(row, k("business_date"));
    r.orderDateRaw = anyText(row, k("order_date_raw"));
    r.status = whole(row, k("status"));
    r.isAdvanceOrder = whole(row, k("is_advance_order"));
    r.statusName = text(row, k("status_name"));
    r.customer = sub<Customer>(row, k("customer"));
    r.diningTable = sub<DiningTable>(row, k("dining_table"));
    // Set on every read, even when seatText returns an empty string, so users of the field must
    // test for emptiness and not just presence.
    r.seatDisplay = seatText(row);
    r.transaction = sub<OrderTransaction>(row, k("transaction"));
    r.orderTypeText = text(row, k("order_type_text"));
    r.customerNote = text(row, k("customer_note"));
    r.source = whole(row, k("source"));
    r.sourceText = text(row, k("source_text"));
    r.offerSummary = sub<OfferSummary>(row, k("offer_summary"));
    r.offerId = whole(row, k("offer_id"));
    r.couponCode = text(row, k("coupon_code"));
    r.offerDiscountAmount = anyText(row, k("offer_discount_amount"));
    r.offerDiscountType = anyText(row, k("offer_discount_type"));
    r.offerBreakdown = listOf<OfferBreakdown>(row, k("offer_breakdown"));
    r.freeItems = listOf<FreeItem>(row, k("free_items"));
    r.scheduledAt = text(row, k("scheduled_at"));
    r.advanceAmount = numberFromText(row, k("advance_amount"));
    r.balanceDue = numberFromText(row, k("balance_due"));
    r.preorderConfirmedAt = anyText(row, k("preorder_confirmed_at"));
    r.courierName = text(row, k("courier_name"));
    r.trackingNumber = text(row, k("tracking_number"));
    r.trackingUrl = text(row, k("tracking_url"));
    r.dispatchedAt = text(row, k("dispatched_at"));
    r.updatedAt = anyText(row, k("updated_at"));
    r.deliveryClassification = anyText(row, k("delivery_classification"));
    r.shiprocketStatus = anyText(row, k("shiprocket_status"));
    r.shiprocketAwbCode = anyText(row, k("shiprocket_awb_code"));
    // The members from courierStatus to courierDriverPhone use hubrise_ keys, while courierName
    // above comes from courier_name. Keep each key the same here and in toJson.
    r.courierStatus = anyText(row, k("hubrise_delivery_status"));
    r.courierCarrier = anyText(row, k("hubrise_delivery_carrier"));
    r.courierFee = numberFromText(row, k("hubrise_delivery_fee"));
    r.courierTrackingUrl = anyText(row, k("hubrise_delivery_tracking_url"));
    r.courierDriverName = anyText(row, k("hubrise_driver_name"));
    r.courierDriverPhone = anyText(row, k("hubrise_driver_phone"));
    // Only a JSON true counts. A missing key, 1 or "true" all give false, because QJsonValue
    // equality compares the type too.
    r.isMarketplaceOrder = row.value(k("is_marketplace_order")) == QJsonValue(true);
    // Presence is noted apart from content, so "delivery": null differs from a row without the
    // key. A value that is not an object also leaves delivery empty with the flag set, and raises
    // no error here.
    r.hasDeliverySummary = row.contains(k("delivery"));
    if (const QJsonValue delivery = row.value(k("delivery")); delivery.isObject())
        r.delivery = DeliverySummary::fromJson(delivery.toObject());
    r.deliveryAddress = sub<DeliveryAddressSummary>(row, k("delivery_address"));
    return r;
}

QJsonObject Order::toJson() const
{
    QJsonObject o;
    put(o, k("id"), id);
    put(o, k("order_serial_no"), orderSerialNo);
    put(o, k("local_order_number"), localOrderNumber);
    put(o, k("display_order_number"), displayOrderNumber);
    put(o, k("collection_code"), collectionCode);
    put(o, k("brand_name"), brandName);
    if (branch)
        o.insert(k("branch"), branch->toJson());
    put(o, k("order_items"), orderItems);
    put(o, k("total_currency_price"), totalCurrencyPrice);
    // Written unconditionally, so a row that came without round_off gains a 0 on the way out.
    o.insert(k("round_off"), roundOff);
    put(o, k("rounded_total_currency_price"), roundedTotalCurrencyPrice);
    put(o, k("total_tax_currency_price"), totalTaxCurrencyPrice);
    put(o, k("total_amount_price"), totalAmountPrice);
    put(o, k("discount_currency_price"), discountCurrencyPrice);
    put(o, k("delivery_charge_currency_price"), deliveryChargeCurrencyPrice);
    put(o, k("payment_method"), paymentMethod);
    put(o, k("payment_status"), paymentStatus);
    put(o, k("preparation_time"), preparationTime);
    put(o, k("order_type"), orderType);
    put(o, k("order_datetime"), orderDatetime);
    put(o, k("business_date"), businessDate);
    put(o, k("order_date_raw"), orderDateRaw);
    put(o, k("status"), status);
    put(o, k("is_advance_order"), isAdvanceOrder);
    put(o, k("status_name"), statusName);
    if (customer)
        o.insert(k("customer"), customer->toJson());
    if (diningTable)
        o.insert(k("dining_table"), diningTable->toJson());
    // The joined text goes out under seat_label alone. On the next read it is the only part found,
    // so "2 · A5" comes back unchanged.
    if (seatDisplay && !seatDisplay->isEmpty())
        o.insert(k("seat_label"), *seatDisplay);
    if (transaction)
        o.insert(k("transaction"), transaction->toJson());
    put(o, k("order_type_text"), orderTypeText);
    put(o, k("customer_note"), customerNote);
    put(o, k("source"), source);
    put(o, k("source_text"), sourceText);
    if (offerSummary)
        o.insert(k("offer_summary"), offerSummary->toJson());
    put(o, k("offer_id"), offerId);
    put(o, k("coupon_code"), couponCode);
    put(o, k("offer_discount_amount"), offerDiscountAmount);
    put(o, k("offer_discount_type"), offerDiscountType);
    o.insert(k("offer_breakdown"), toArray(offerBreakdown));
    o.insert(k("free_items"), toArray(freeItems));
    put(o, k("scheduled_at"), scheduledAt);
    put(o, k("advance_amount"), advanceAmount);
    put(o, k("balance_due"), balanceDue);
    put(o, k("preorder_confirmed_at"), preorderConfirmedAt);
    put(o, k("courier_name"), courierName);
    put(o, k("tracking_number"), trackingNumber);
    put(o, k("tracking_url"), trackingUrl);
    put(o, k("dispatched_at"), dispatchedAt);
    put(o, k("updated_at"), updatedAt);
    put(o, k("delivery_classification"), deliveryClassification);
    put(o, k("shiprocket_status"), shiprocketStatus);
    put(o, k("shiprocket_awb_code"), shiprocketAwbCode);
    put(o, k("hubrise_delivery_status"), courierStatus);
    put(o, k("hubrise_delivery_carrier"), courierCarrier);
    put(o, k("hubrise_delivery_fee"), courierFee);
    put(o, k("hubrise_delivery_tracking_url"), courierTrackingUrl);
    put(o, k("hubrise_driver_name"), courierDriverName);
    put(o, k("hubrise_driver_phone"), courierDriverPhone);
    o.insert(k("is_marketplace_order"), isMarketplaceOrder);
    // A default QJsonValue is null, so a delivery that was read as null is written as null, and
    // hasDeliverySummary is true again after the next read.
    if (hasDeliverySummary)
        o.insert(k("delivery"), delivery ? QJsonValue(delivery->toJson()) : QJsonValue());
    if (deliveryAddress)
        o.insert(k("delivery_address"), deliveryAddress->toJson());
    return o;
}
