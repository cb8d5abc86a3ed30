/*
 * Converts the records nested in an order row to and from JSON. Each fromJson reads its fields by
 * key through the OrderRowRules helpers, and the matching toJson writes them back under the same
 * keys, leaving out optional fields that are empty. The two halves of a record must change
 * together, or a field is lost when a written row is read again. Most records map one to one; the
 * delivery summary fills in defaults, and the branch accepts its restaurant in two shapes.
 */
#include "OrderRowRecords.h"

#include "JsonKinds.h"
#include "OrderRowRules.h"

using namespace OrderRowRules;

namespace orderlist {
namespace {
QString k(const char* key)
{
    return QString::fromLatin1(key);
}
} // namespace

// The braces fill the members by position, so the order here must follow the declaration order of
// the struct. Adjacent fields share a type, and a swap would compile and put the city in the
// address. The other records returned in braces below follow the same rule.
DeliveryAddressSummary DeliveryAddressSummary::fromJson(const QJsonObject& o)
{
    return { anyText(o, k("address")), anyText(o, k("city")), anyText(o, k("post_code")) };
}

QJsonObject DeliveryAddressSummary::toJson() const
{
    QJsonObject o;
    put(o, k("address"), address);
    put(o, k("city"), city);
    put(o, k("post_code"), postCode);
    return o;
}

// The first four fields are plain strings with defaults, so they can be used without a presence
// test; the rest stay optional.
DeliverySummary DeliverySummary::fromJson(const QJsonObject& o)
{
    DeliverySummary d;
    d.provider = anyText(o, k("provider")).value_or(QString());
    d.status = anyText(o, k("status")).value_or(QString());
    // Status must be read before this line, since it stands in for a missing label: a row with
    // only "status": "picked" gets the label "picked" and the tone "active".
    d.label = anyText(o, k("label")).value_or(d.status);
    d.tone = anyText(o, k("tone")).value_or(QStringLiteral("active"));
    d.courier = anyText(o, k("courier"));
    d.fee = numberFromText(o, k("fee"));
    d.reference = anyText(o, k("reference"));
    d.trackingUrl = anyText(o, k("tracking_url"));
    d.driverName = anyText(o, k("driver_name"));
    d.driverPhone = anyText(o, k("driver_phone"));
    return d;
}

QJsonObject DeliverySummary::toJson() const
{
    // These four have no empty state and are written every time. Defaults filled in by fromJson
    // therefore go out as real values, and a row that came without a tone carries "active" from
    // then on.
    QJsonObject o { { k("provider"), provider }, { k("status"), status }, { k("label"), label },
        { k("tone"), tone } };
    put(o, k("courier"), courier);
    put(o, k("fee"), fee);
    put(o, k("reference"), reference);
    put(o, k("tracking_url"), trackingUrl);
    put(o, k("driver_name"), driverName);
    put(o, k("driver_phone"), driverPhone);
    return o;
}

OfferSummary OfferSummary::fromJson(const QJsonObject& o)
{
    OfferSummary s;
    s.hasOffers = JsonKinds::flag(o, k("has_offers"));
    s.totalOfferDiscount = decimal(o, k("total_offer_discount"));
    s.totalOfferDiscountFormatted = text(o, k("total_offer_discount_formatted"));
    s.offersCount = whole(o, k("offers_count"));
    s.originalTotal = text(o, k("original_total"));
    s.originalTotalFormatted = text(o, k("original_total_formatted"));
    s.finalTotal = text(o, k("final_total"));
    s.finalTotalFormatted = text(o, k("final_total_formatted"));
    s.savingsAmount = decimal(o, k("savings_amount"));
    s.savingsAmountFormatted = text(o, k("savings_amount_formatted"));
    return s;
}

QJsonObject OfferSummary::toJson() const
{
    QJsonObject o;
    // An unset flag is left out, while a false one is written as false, so a reader can still tell
    // the two apart.
    if (hasOffers)
        o.insert(k("has_offers"), *hasOffers);
    put(o, k("total_offer_discount"), totalOfferDiscount);
    put(o, k("total_offer_discount_formatted"), totalOfferDiscountFormatted);
    put(o, k("offers_count"), offersCount);
    put(o, k("original_total"), originalTotal);
    put(o, k("original_total_formatted"), originalTotalFormatted);
    put(o, k("final_total"), finalTotal);
    put(o, k("final_total_formatted"), finalTotalFormatted);
    put(o, k("savings_amount"), savingsAmount);
    put(o, k("savings_amount_formatted"), savingsAmountFormatted);
    return o;
}

OfferBreakdown OfferBreakdown::fromJson(const QJsonObject& o)
{
    // The discount amount is kept as text in both its raw and its formatted form, while the step,
    // the offer id and the free item count are whole numbers.
    return { whole(o, k("step")), whole(o, k("offer_id")), text(o, k("offer_name")),
        text(o, k("discount_amount")), text(o, k("discount_amount_formatted")),
        whole(o, k("free_items_count")) };
}

QJsonObject OfferBreakdown::toJson() const
{
    QJsonObject o;
    put(o, k("step"), step);
    put(o, k("offer_id"), offerId);
    put(o, k("offer_name"), offerName);
    put(o, k("discount_amount"), discountAmount);
    put(o, k("discount_amount_formatted"), discountAmountFormatted);
    put(o, k("free_items_count"), freeItemsCount);
    return o;
}

FreeItem FreeItem::fromJson(const QJsonObject& o)
{
    return { whole(o, k("item_id")), text(o, k("item_name")), whole(o, k("quantity")),
        text(o, k("price")) };
}

QJsonObject FreeItem::toJson() const
{
    QJsonObject o;
    put(o, k("item_id"), itemId);
    put(o, k("item_name"), itemName);
    put(o, k("quantity"), quantity);
    put(o, k("price"), price);
    return o;
}

OrderTransaction OrderTransaction::fromJson(const QJsonObject& o)
{
    // Seven of the nine values are text, so position alone keeps them apart. The payment method is
    // text here, unlike the whole number under the same key in the order row itself.
    return { whole(o, k("id")), whole(o, k("order_id")), text(o, k("order_serial_no")),
        text(o, k("transaction_no")), text(o, k("amount")), text(o, k("payment_method")),
        text(o, k("type")), text(o, k("sign")), text(o, k("date")) };
}

QJsonObject OrderTransaction::toJson() const
{
    QJsonObject o;
    put(o, k("id"), id);
    put(o, k("order_id"), orderId);
    put(o, k("order_serial_no"), orderSerialNo);
    put(o, k("transaction_no"), transactionNo);
    put(o, k("amount"), amount);
    put(o, k("payment_method"), paymentMethod);
    put(o, k("type"), type);
    put(o, k("sign"), sign);
    put(o, k("date"), date);
    return o;
}

DiningTable DiningTable::fromJson(const QJsonObject& o)
{
    return { whole(o, k("id")), text(o, k("name")) };
}

QJsonObject DiningTable::toJson() const
{
    QJsonObject o;
    put(o, k("id"), id);
    put(o, k("name"), name);
    return o;
}

Customer Customer::fromJson(const QJsonObject& o)
{
    // The name is stored as sent; nothing is composed from the first and last names when it is
    // missing.
    return { whole(o, k("id")), text(o, k("name")), text(o, k("first_name")),
        text(o, k("last_name")), text(o, k("phone")), text(o, k("email")) };
}

QJsonObject Customer::toJson() const
{
    QJsonObject o;
    put(o, k("id"), id);
    put(o, k("name"), name);
    put(o, k("first_name"), firstName);
    put(o, k("last_name"), lastName);
    put(o, k("phone"), phone);
    put(o, k("email"), email);
    return o;
}

Restaurant Restaurant::fromJson(const QJsonObject& o)
{
    return { whole(o, k("id")), text(o, k("name")) };
}

QJsonObject Restaurant::toJson() const
{
    QJsonObject o;
    put(o, k("id"), id);
    put(o, k("name"), name);
    return o;
}

// The restaurant may come as an object or as an array, of which only the first entry is used. An
// array holding ids 4 and 9 gives restaurant 4.
Branch Branch::fromJson(const QJsonObject& o)
{
    Branch b;
    b.id = whole(o, k("id"));
    b.name = text(o, k("name"));
    b.email = text(o, k("email"));
    b.phone = text(o, k("phone"));
    b.city = text(o, k("city"));
    b.state = text(o, k("state"));
    b.zipCode = text(o, k("zip_code"));
    b.address = text(o, k("address"));
    QJsonValue restaurant = o.value(k("restaurant"));
    // An empty array skips this block and then fails the object test below, so the branch simply
    // has no restaurant. Null, text or a number ends the same way, without an error.
    if (restaurant.isArray() && !restaurant.toArray().isEmpty()) {
        restaurant = restaurant.toArray().first();
        // Inside a non-empty array the rule is stricter: a first entry that is not an object is
        // reported as a failure, with the index in the key so the message points at the entry.
        if (!restaurant.isObject())
            JsonKinds::fail(k("restaurant[0]"), k("a map"), restaurant);
    }
    if (restaurant.isObject())
        b.restaurant = JsonKinds::nested(
            k("restaurant"), [&] { return Restaurant::fromJson(restaurant.toObject()); });
    return b;
}

QJsonObject Branch::toJson() const
{
    QJsonObject o;
    put(o, k("id"), id);
    put(o, k("name"), name);
    put(o, k("email"), email);
    put(o, k("phone"), phone);
    put(o, k("city"), city);
    put(o, k("state"), state);
    put(o, k("zip_code"), zipCode);
    put(o, k("address"), address);
    // Written as a plain object even if it was read from an array. Branch::fromJson accepts both
    // shapes, so the row can still be read back, but further array entries are gone.
    if (restaurant)
        o.insert(k("restaurant"), restaurant->toJson());
    return o;
}

} // namespace orderlist
