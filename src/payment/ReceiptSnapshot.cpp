/*
 * Builds the JSON object a receipt is printed from, either out of a live cart or out of a stored
 * offline order. fromCart turns each cart line into an item through itemOf, then adds payment,
 * customer and total fields from its input, with most amounts written as two-decimal text.
 * fromOfflineOrder reads the order's saved payload instead and passes many values on as they
 * stand, so an amount there keeps whatever JSON type the payload gave it. unfiredItemIds stands
 * apart from both and looks only at kitchen status. Nothing is remembered between calls.
 */
#include "ReceiptSnapshot.h"

#include "JsonRead.h"
#include "MoneyRounding.h"
#include "OfflineOrder.h"
#include "OrderPayloadItems.h"
#include "ReceiptRules.h"

#include <QJsonDocument>

#include <cmath>

namespace {
// Rounds by the shared money rule first, so the formatting step only sets the number of digits:
// 12.5 becomes "12.50".
QString money(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

// A missing, null or wrongly typed value gives an empty array, so callers can loop over or insert
// the result without a test of their own.
QJsonArray listOr(const QJsonValue& value)
{
    return value.isArray() ? value.toArray() : QJsonArray();
}

// Taxes of an open item priced without them.
double openItemTax(const CheckoutCartLine& line)
{
    // Percentage taxes are each taken on the same rounded base, never on top of one another, and
    // the sum is rounded once at the end. With price 100, quantity 2, a type 10 rate of 5 and
    // another type with rate 3, the base is 200 and the tax is 10 + 3 = 13.
    double tax = 0;
    const double base = MoneyRounding::round(line.numericPrice * line.quantity);
    for (const QJsonValue& entry : line.taxGroup.value(QStringLiteral("taxes")).toArray()) {
        const QJsonObject t = entry.toObject();
        const int type = JsonRead::toInt(t.value(QStringLiteral("type")));
        const double rate = JsonRead::toReal(t.value(QStringLiteral("tax_rate")));
        // Types 10 and 1 are percentages of the base. For other types the rate itself is the
        // amount, added once per line whatever the quantity.
        tax += type == 10 || type == 1 ? base * rate / 100 : rate;
    }
    return MoneyRounding::round(tax);
}

// Describes one cart line for printing. Sweet boxes, open items and weighed products each change
// some fields, but the common keys are written for every line, so a reader can count on them; only
// the sweet box keys are conditional.
QJsonObject itemOf(const CheckoutCartLine& line)
{
    const QJsonObject& c = line.customizations;
    const bool sweetBox = line.isSweetBox();
    // The customization's box name wins whenever it is a string, even an empty one; otherwise the
    // line's own name stands in.
    const QString boxName = c.value(QStringLiteral("sweet_box_name")).isString()
        ? c.value(QStringLiteral("sweet_box_name")).toString()
        : line.name;
    QJsonObject item;
    item.insert(QStringLiteral("item_name"), sweetBox ? boxName : line.name);
    // An ordinary line without a short code prints its name here, while sweet boxes and open items
    // get an empty text.
    item.insert(QStringLiteral("short_code"),
        sweetBox || line.isOpenItem ? QString() : line.shortCode.value_or(line.name));
    // The fraction is cut off, not rounded, so 2.75 prints as "2". The weight text below still
    // receives the full quantity.
    item.insert(QStringLiteral("quantity"), QString::number(qint64(std::trunc(line.quantity))));
    double total = line.totalPrice;
    // Only an open item with exclusive tax and a tax group needs its tax added here; other lines
    // print totalPrice as the cart holds it.
    if (line.isOpenItem && line.taxType == QLatin1String("exclusive") && !line.taxGroup.isEmpty())
        total += openItemTax(line);
    item.insert(QStringLiteral("total_currency_price"), money(total));
    item.insert(QStringLiteral("variations"),
        line.isOpenItem ? QJsonArray() : listOr(c.value(QStringLiteral("variations"))));
    // Starts from a copy of the modifier lines, so they come before the addons in print and the
    // cart line stays untouched.
    QJsonArray extras = line.billModifierLines;
    for (const QJsonValue& addon : listOr(c.value(QStringLiteral("addons"))))
        extras.append(addon);
    item.insert(QStringLiteral("extras"), extras);
    item.insert(QStringLiteral("instruction"),
        sweetBox ? QString() : JsonRead::text(c.value(QStringLiteral("instruction"))));
    item.insert(QStringLiteral("is_weight_product"), line.isWeightedProduct);
    // An absent kitchen is written as JSON null, so the key is there in either case.
    item.insert(QStringLiteral("kitchen_id"),
        line.kitchenId ? QJsonValue(*line.kitchenId) : QJsonValue());
    item.insert(QStringLiteral("kitchen_name"),
        line.kitchenName ? QJsonValue(*line.kitchenName) : QJsonValue());
    QString weightInfo;
    if (line.isWeightedProduct) {
        const QJsonValue info = c.value(QStringLiteral("weight_info"));
        // A ready-made text from the customizations is preferred. Without one, the text is built
        // from weight and unit, for example "2 kg" for weight 2 when no unit is given.
        weightInfo = info.isString() && !info.toString().isEmpty()
            ? info.toString()
            : QString::number(line.weight) + QLatin1Char(' ')
                + JsonRead::text(c.value(QStringLiteral("unit")), QStringLiteral("kg"));
        // The gram-to-kilogram relabelling runs first, so the quantity scaling already works on
        // the label that will be printed: "1500 g" reaches it as "1.5 kg".
        weightInfo = scaleWeightDisplayForQuantity(
            ReceiptRules::weightLabel(weightInfo), line.quantity);
    }
    item.insert(QStringLiteral("weight_info"), weightInfo);
    item.insert(QStringLiteral("combo_groups"), listOr(c.value(QStringLiteral("combo_groups"))));
    item.insert(
        QStringLiteral("combo_components"), listOr(c.value(QStringLiteral("combo_components"))));
    if (sweetBox) {
        item.insert(QStringLiteral("is_sweet_box"), true);
        item.insert(QStringLiteral("sweet_box_name"), boxName);
        item.insert(
            QStringLiteral("sweet_box_items"), listOr(c.value(QStringLiteral("sweet_box_items"))));
        const double packaging
            = JsonRead::toReal(c.value(QStringLiteral("sweet_box_packaging_cost")));
        // A zero or negative packaging cost leaves the key out. When present it is a number,
        // unlike the text used for the line total.
        if (packaging > 0)
            item.insert(
                QStringLiteral("sweet_box_packaging_cost"), MoneyRounding::round(packaging));
    }
    return item;
}

// Maps the service code to its printed label by exact match; unknown or empty codes become "POS".
// fromCart compares these labels again to decide on table and address, so a change of wording here
// must be made there too.
QString orderTypeLabel(const QString& service)
{
    if (service == QLatin1String("DINEIN"))
        return QStringLiteral("Dine In");
    if (service == QLatin1String("TAKEAWAY"))
        return QStringLiteral("Take Away");
    if (service == QLatin1String("DELIVERY"))
        return QStringLiteral("Delivery");
    return QStringLiteral("POS");
}
}

QJsonObject ReceiptSnapshot::fromCart(const Input& in)
{
    const CartFigures& f = in.figures;
    // Must be settled before the name and phone are read: it is true when no customer is set,
    // which keeps the later dereferences of the optional from touching an empty one.
    const bool walkIn = !in.customer || in.customer->isWalkIn;
    const QString type = orderTypeLabel(in.service);
    QJsonObject s;
    s.insert(QStringLiteral("order_serial_no"), in.orderSerialNo);
    s.insert(QStringLiteral("order_number"), in.orderSerialNo);
    s.insert(QStringLiteral("token_number"), in.token);
    s.insert(QStringLiteral("token"), in.token);
    // Date and time come from the one moment in the input, so they cannot fall on different sides
    // of midnight.
    s.insert(QStringLiteral("order_date"), in.moment.toString(QStringLiteral("yyyy-MM-dd")));
    s.insert(QStringLiteral("order_time"), in.moment.toString(QStringLiteral("HH:mm:ss")));
    // Only the "due" method counts as unpaid; any other text, including an unexpected one, prints
    // as PAID.
    s.insert(QStringLiteral("payment_status"),
        in.paymentMethod == QLatin1String("due") ? QStringLiteral("PENDING")
                                                 : QStringLiteral("PAID"));
    s.insert(QStringLiteral("pos_payment_method"), in.paymentMethod);
    // One confirmed line is no split: payment_lines appears from two lines on, and its absence
    // leaves pos_payment_method as the only statement of how the order was paid.
    if (in.confirmedSplit.size() >= 2) {
        QJsonArray lines;
        for (const SplitPaymentLine& line : in.confirmedSplit)
            lines.append(QJsonObject { { QStringLiteral("method"), SplitPayment::methodCode(line) },
                { QStringLiteral("amount"), MoneyRounding::round(line.amount) } });
        s.insert(QStringLiteral("payment_lines"), lines);
    }
    s.insert(QStringLiteral("customer_name"), walkIn ? QString() : in.customer->name);
    s.insert(QStringLiteral("customer_phone"), walkIn ? QString() : in.customer->phone);
    s.insert(QStringLiteral("cashier_name"), in.cashierName);
    QJsonArray items;
    for (const CheckoutCartLine& line : in.lines)
        items.append(itemOf(line));
    s.insert(QStringLiteral("items"), items);
    s.insert(QStringLiteral("order_type"), type);
    // The table is printed for dine-in alone and the address below for delivery alone, so a value
    // left in the input from another service does not reach the receipt.
    s.insert(QStringLiteral("table_name"),
        type == QLatin1String("Dine In") ? in.tableValue : QString());
    s.insert(QStringLiteral("delivery_address"),
        type == QLatin1String("Delivery") ? in.deliveryAddress : QString());
    s.insert(QStringLiteral("cooking_instruction"), f.orderCookingInstruction);
    s.insert(QStringLiteral("order_note"), f.orderCookingInstruction);
    s.insert(QStringLiteral("subtotal"), money(f.subtotal));
    s.insert(QStringLiteral("tax"), ReceiptRules::taxAmount(f.totalTax));
    s.insert(QStringLiteral("tax_breakdown"), ReceiptRules::taxBreakdown(f.taxBreakdown));
    s.insert(QStringLiteral("discount"), money(f.discountAmount));
    s.insert(QStringLiteral("round_off"), money(f.roundOff()));
    // The total before and the total after rounding are separate keys; round_off carries the
    // figures' own rounding difference.
    s.insert(QStringLiteral("total"), money(f.grandTotalWithOffers));
    s.insert(QStringLiteral("rounded_total"), money(f.collectedTotal));
    s.insert(QStringLiteral("delivery_charge_currency_price"), money(f.deliveryFee));
    s.insert(QStringLiteral("packaging_charge_currency_price"), money(f.packagingCharge));
    // Without a service charge the three keys are left out altogether, not written as zero.
    if (f.serviceCharge) {
        s.insert(QStringLiteral("service_charge_currency_price"), money(f.serviceCharge->amount));
        s.insert(QStringLiteral("service_charge_tax_currency_price"), money(f.serviceCharge->tax));
        s.insert(QStringLiteral("service_charge_label"), f.serviceCharge->label);
    }
    s.insert(QStringLiteral("discount_currency_price"), money(f.discountAmount));
    s.insert(QStringLiteral("discount_type"), f.discountType);
    s.insert(QStringLiteral("discount_value"), f.discountValue);
    // Null tells a reader that the discount did not come from a membership, which an empty plan
    // name would not.
    s.insert(QStringLiteral("membership_plan_name"),
        f.isMembershipDiscount ? QJsonValue(f.membershipPlanName) : QJsonValue());
    s.insert(QStringLiteral("total_offer_discount"), money(f.offerDiscountTotal));
    // A failed redemption prints "0" whatever number of points was asked for. The 'f' format with
    // no decimals keeps large numbers whole: 1234567 stays "1234567", where the default format
    // would give "1.23457e+06".
    s.insert(QStringLiteral("loyalty_points_used"),
        f.loyaltyRedeemError.isEmpty() ? QString::number(f.loyaltyRedeemPoints, 'f', 0)
                                       : QStringLiteral("0"));
    s.insert(QStringLiteral("loyalty_discount"), money(f.loyaltyDiscountAmount));
    return s;
}

QSet<QString> ReceiptSnapshot::unfiredItemIds(const QList<CheckoutCartLine>& lines)
{
    QSet<QString> ids;
    for (const CheckoutCartLine& line : lines) {
        // A line with no status at all counts the same as status 0. Being a set, the result holds
        // an id once even if several lines share it.
        if (!line.kitchenStatus || *line.kitchenStatus == 0)
            ids.insert(line.id);
    }
    return ids;
}

std::optional<QJsonObject> ReceiptSnapshot::fromOfflineOrder(
    const OfflineOrder& order, const QString& token)
{
    const QJsonDocument document = QJsonDocument::fromJson(order.orderPayload.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject p = document.object();
    const QString serverSerial = order.serverOrderSerialNo.value_or(QString());
    // Both conditions are needed: an order marked synced but lacking a serial still prints its
    // local number as order_serial_no.
    const bool synced = order.isSynced() && !serverSerial.isEmpty();
    // The caller's token wins; the stored one is used only when the caller passes an empty text.
    const QString usedToken = token.isEmpty() ? order.tokenNumber.value_or(QString()) : token;

    QJsonValue itemsValue = p.value(QStringLiteral("items"));
    // The payload may hold the items as an array or as a string containing one. A string that does
    // not parse to an array gives an empty list, and the receipt is still built.
    if (itemsValue.isString())
        itemsValue = QJsonDocument::fromJson(itemsValue.toString().toUtf8()).array();
    QJsonArray items;
    for (const QJsonValue& entry : listOr(itemsValue)) {
        if (entry.isObject())
            items.append(entry);
    }

    QJsonObject d;
    d.insert(QStringLiteral("order_serial_no"), synced ? serverSerial : order.localOrderNumber);
    d.insert(QStringLiteral("local_order_number"), order.localOrderNumber);
    // The preference is the reverse of order_serial_no: here the local number comes first and the
    // server serial only fills in for an empty one.
    d.insert(QStringLiteral("order_number"),
        ReceiptRules::displayNumberFor(serverSerial, order.localOrderNumber));
    d.insert(QStringLiteral("token"), usedToken);
    d.insert(QStringLiteral("token_number"), usedToken);
    d.insert(QStringLiteral("table_name"), JsonRead::text(p.value(QStringLiteral("table_name"))));
    d.insert(QStringLiteral("items"), items);
    d.insert(QStringLiteral("order_items"), items);
    // Inserting an undefined value into a QJsonObject leaves the key out, so payload fields copied
    // this way are simply absent when the payload lacks them.
    d.insert(QStringLiteral("subtotal"), p.value(QStringLiteral("subtotal")));
    const QJsonValue total = p.value(QStringLiteral("total"));
    // Falls back to the amount stored with the order only when the payload's total is missing or
    // null; a total of 0 in the payload is kept.
    d.insert(QStringLiteral("total"),
        total.isUndefined() || total.isNull() ? money(order.totalAmount) : JsonRead::text(total));
    d.insert(QStringLiteral("tax"), p.value(QStringLiteral("total_tax")));
    d.insert(QStringLiteral("delivery_charge_currency_price"),
        p.value(QStringLiteral("delivery_charge")));
    d.insert(QStringLiteral("packaging_charge_currency_price"),
        p.value(QStringLiteral("packing_charges")));
    if (p.value(QStringLiteral("service_charge_apply")).toBool()) {
        d.insert(QStringLiteral("service_charge_currency_price"),
            p.value(QStringLiteral("service_charge_amount")));
        d.insert(QStringLiteral("service_charge_tax_currency_price"),
            p.value(QStringLiteral("service_charge_tax")));
        d.insert(
            QStringLiteral("service_charge_label"), p.value(QStringLiteral("service_charge_label")));
    }
    // The order's own discount comes first, then the payload's, then 0, so this key is present in
    // every result.
    QJsonValue discount = order.discountValue ? QJsonValue(*order.discountValue)
                                              : p.value(QStringLiteral("discount"));
    if (discount.isUndefined() || discount.isNull())
        discount = 0;
    d.insert(QStringLiteral("discount"), discount);
    d.insert(QStringLiteral("payment_status"), 5);
    d.insert(QStringLiteral("order_type"), p.value(QStringLiteral("order_type")));
    d.insert(QStringLiteral("order_date"), p.value(QStringLiteral("order_date")));
    d.insert(QStringLiteral("order_time"), p.value(QStringLiteral("order_time")));
    d.insert(QStringLiteral("payment_method"), p.value(QStringLiteral("payment_method")));
    d.insert(QStringLiteral("pos_payment_method"), p.value(QStringLiteral("pos_payment_method")));
    if (p.value(QStringLiteral("payments")).isArray())
        d.insert(QStringLiteral("payment_lines"), p.value(QStringLiteral("payments")));
    d.insert(QStringLiteral("customer_note"), p.value(QStringLiteral("customer_note")));
    d.insert(QStringLiteral("cooking_instruction"), p.value(QStringLiteral("cooking_instruction")));
    // Presence of the key decides, not its content: an empty customer_note still wins over a
    // filled cooking_instruction.
    const QJsonValue note = p.contains(QStringLiteral("customer_note"))
        ? p.value(QStringLiteral("customer_note"))
        : p.value(QStringLiteral("cooking_instruction"));
    d.insert(QStringLiteral("order_note"), JsonRead::text(note));
    d.insert(QStringLiteral("source"), 15);
    d.insert(QStringLiteral("source_text"), QStringLiteral("POS"));
    return d;
}
