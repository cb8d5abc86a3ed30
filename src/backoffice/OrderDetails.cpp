/*
 * Fills an OrderDetails from the back office's order JSON, one key at a time, through the
 * JsonKinds and OrderReadRules helpers. OrderDetails::read does the work and lets a helper's error
 * pass to its caller; OrderDetailsResponse::read unwraps the answer's "data" and calls it. The two
 * fromJson methods run their read() inside attempt, which gives callers an optional and takes the
 * error text pointer. Values are taken as sent: no total, tax or balance is computed or compared
 * here.
 */
#include "OrderDetails.h"

#include "JsonKinds.h"
#include "OrderReadRules.h"

#include <cmath>

using namespace JsonKinds;
using namespace OrderReadRules;
using namespace orderdetails;

// A helper that fails ends the whole read at that key, so a caller never gets a half-filled order.
OrderDetails OrderDetails::read(const QJsonObject& j)
{
    const auto s = [](const char* key) { return QString::fromLatin1(key); };
    OrderDetails d;
    d.id = integer(j, s("id"));
    d.orderSerialNo = anyText(j, s("order_serial_no"));
    d.localOrderNumber = anyText(j, s("local_order_number"));
    d.displayOrderNumber = anyText(j, s("display_order_number"));
    d.token = anyText(j, s("token"));
    d.collectionCode = anyText(j, s("collection_code"));
    // A brand made only of spaces counts as none and leaves brandName at its default; " Cafe " is
    // kept as "Cafe".
    if (const auto brand = anyText(j, s("brand_name")); brand && !brand->trimmed().isEmpty())
        d.brandName = brand->trimmed();
    // The price fields with "currency_price" in their key are kept as display texts; code that
    // needs to calculate should not expect numbers from them.
    d.subtotalCurrencyPrice = text(j, s("subtotal_currency_price"));
    d.discountCurrencyPrice = text(j, s("discount_currency_price"));
    d.deliveryChargeCurrencyPrice = text(j, s("delivery_charge_currency_price"));
    d.packagingChargeCurrencyPrice = text(j, s("packaging_charge_currency_price"));
    d.serviceChargeAmount = number(j, s("service_charge_amount"));
    d.serviceChargeTax = number(j, s("service_charge_tax"));
    d.serviceChargeLabel = anyText(j, s("service_charge_label"));
    d.serviceChargeWaived = trueOnly(j, s("service_charge_waived"));
    d.totalCurrencyPrice = text(j, s("total_currency_price"));
    d.roundOff = number(j, s("round_off"));
    d.roundOffCurrencyPrice = text(j, s("round_off_currency_price"));
    d.roundedTotalCurrencyPrice = text(j, s("rounded_total_currency_price"));
    d.totalTaxCurrencyPrice = text(j, s("total_tax_currency_price"));
    d.taxGroupName = text(j, s("tax_group_name"));
    d.orderType = integer(j, s("order_type"));
    d.orderDatetime = text(j, s("order_datetime"));
    d.orderDate = text(j, s("order_date"));
    d.orderTime = text(j, s("order_time"));
    d.deliveryTime = text(j, s("delivery_time"));
    d.paymentMethod = integer(j, s("payment_method"));
    d.paymentStatus = integer(j, s("payment_status"));
    d.discountType = text(j, s("discount_type"));
    d.discountValue = decimalFromText(j.value(s("discount_value")));
    d.membershipPlanName = text(j, s("membership_plan_name"));
    d.status = integer(j, s("status"));
    d.statusName = text(j, s("status_name"));
    // The customer and the creator go through the same User reader, so a change there affects
    // both.
    d.user = record<User>(j, s("user"));
    d.creator = record<User>(j, s("creator"));
    d.device = object(j, s("device"));
    d.orderAddress = raw(j, s("order_address"));
    d.branch = record<Branch>(j, s("branch"));
    d.transaction = record<OrderTransaction>(j, s("transaction"));
    d.orderItems = listOf<OrderItem>(j, s("order_items"));
    d.tableName = text(j, s("table_name"));
    d.posPaymentMethod = integer(j, s("pos_payment_method"));
    d.orderTypeText = text(j, s("order_type_text"));
    d.customerNote = text(j, s("customer_note"));
    d.cookingInstruction = text(j, s("cooking_instruction"));
    d.internalNotes = text(j, s("internal_notes"));
    d.servedByEmployeeId = integer(j, s("served_by_employee_id"));
    d.servedByEmployeeName = anyText(j, s("served_by_employee_name"));
    d.sourceText = text(j, s("source_text"));
    d.aggregatorName = anyText(j, s("aggregator_name"));
    d.offerSummary = record<OfferSummary>(j, s("offer_summary"));
    d.loyalty = record<LoyaltyInfo>(j, s("loyalty"));
    d.couponCode = text(j, s("coupon_code"));
    d.appliedOffers = listOf<AppliedOffer>(j, s("applied_offers"));
    d.offerBreakdown = listOf<OfferBreakdown>(j, s("offer_breakdown"));
    d.freeItems = listOf<FreeItem>(j, s("free_items"));
    // Unlike the lists above, this one is read only when the value is not null; otherwise
    // taxBreakdown keeps its default. An empty array still goes through listOf.
    if (!isNull(j.value(s("tax_breakdown"))))
        d.taxBreakdown = listOf<OrderTaxBreakdown>(j, s("tax_breakdown"));
    // A null value leaves pax at its default. A text such as "4" is refused and fails the whole
    // order under the key "pax", while a number is reduced by wholePart.
    if (const QJsonValue pax = j.value(s("pax")); !isNull(pax)) {
        if (!pax.isDouble())
            fail(s("pax"), QStringLiteral("a number"), pax);
        d.pax = JsonKinds::wholePart(pax.toDouble());
    }
    d.businessDate = anyText(j, s("business_date"));
    d.cancellationReason = anyText(j, s("cancellation_reason"));
    // The general "reason" is used only when "cancellation_reason" gave nothing; if both are
    // present the specific one wins.
    if (!d.cancellationReason)
        d.cancellationReason = anyText(j, s("reason"));
    d.riderInfo = record<RiderInfo>(j, s("rider_info"));
    d.aggregatorCharges = objects(j, s("aggregator_charges"));
    // A value of another kind than an object is ignored here and does not fail the order, in
    // contrast to pax.
    if (const QJsonValue extras = j.value(s("aggregator_extras")); extras.isObject())
        d.aggregatorExtras = extras.toObject();
    d.isPreOrder = flag(j, s("is_pre_order"));
    d.scheduledAt = anyText(j, s("scheduled_at"));
    // The amounts and their formatted texts further down are read independently, and nothing
    // checks that they agree.
    d.advanceAmount = decimalFromText(j.value(s("advance_amount")));
    d.balanceDue = decimalFromText(j.value(s("balance_due")));
    d.advanceAmountFormatted = anyText(j, s("advance_amount_formatted"));
    d.balanceDueFormatted = anyText(j, s("balance_due_formatted"));
    d.preorderNotes = anyText(j, s("preorder_notes"));
    d.paymentTransactions = objects(j, s("payment_transactions"));
    d.paymentLines = objects(j, s("payment_lines"));
    d.courierName = anyText(j, s("courier_name"));
    d.trackingNumber = anyText(j, s("tracking_number"));
    d.dispatchedAt = anyText(j, s("dispatched_at"));
    d.shiprocket = object(j, s("shiprocket"));
    // Apart from "reason", which may have filled cancellationReason above, none of the keys in
    // this call and the next fills a field. Their results are not used, so the calls matter only
    // by failing the read. A key that later gets its own field can move out of these lists.
    checkTexts(j,
        { "subtotal_without_tax_currency_price", "delivery_date", "discount", "reason",
            "pos_payment_note", "offer_discount_amount", "offer_discount_type" });
    checkIntegers(j,
        { "is_advance_order", "preparation_time", "source", "offer_id", "advance_payment_method" });
    return d;
}

std::optional<OrderDetails> OrderDetails::fromJson(const QJsonObject& json, QString* error)
{
    return attempt<OrderDetails>([&] { return read(json); }, error);
}

OrderDetailsResponse OrderDetailsResponse::read(const QJsonObject& answer)
{
    OrderDetailsResponse r;
    // If object() yields nothing, the response is returned with data unset and without an error,
    // so callers must check data before using it. Running the inner read inside nested with the
    // name "data" lets an error be placed under that key.
    if (const auto data = object(answer, QStringLiteral("data")))
        r.data = nested(QStringLiteral("data"), [&] { return OrderDetails::read(*data); });
    return r;
}

std::optional<OrderDetailsResponse> OrderDetailsResponse::fromJson(
    const QJsonObject& answer, QString* error)
{
    // Errors from the wrapper and from the order inside it reach the caller through this single
    // attempt, so OrderDetails::read is called directly and not through its own fromJson, which
    // would swallow them into an empty optional.
    return attempt<OrderDetailsResponse>([&] { return read(answer); }, error);
}
