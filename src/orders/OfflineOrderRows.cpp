/*
 * Turns an order held on the terminal into what the order list and the order page show. The
 * payload text is parsed once per call, then read either into a list row or into a JSON object
 * that OrderDetails::read takes over. The two roads treat bad data differently: a list row keeps
 * whatever was read before the first bad value, while the full details are all or nothing, so one
 * JsonKindError logs a warning and yields no order. A list row can also be widened into details
 * with no lines, without going back to the payload. No state is kept between calls, so the
 * functions can be called in any order.
 */
#include "OfflineOrderRows.h"

#include "JsonKinds.h"
#include "MoneyRounding.h"
#include "OfflineOrder.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace OfflineOrderRows {
namespace {
QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// Rounds first and formats second, so the digits come from MoneyRounding and the format merely
// pads them: 3 becomes "3.00".
QString money(double value)
{
    return QString::number(MoneyRounding::round(value), 'f', 2);
}

// A number, or nothing for null or absent; any other kind throws.
std::optional<double> payloadNumber(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (JsonKinds::isNull(v))
        return std::nullopt;
    // A number written as text, such as "2", is also refused here, unlike in twoDecimals, which
    // converts it.
    if (!v.isDouble())
        JsonKinds::fail(key, k("a number"), v);
    return v.toDouble();
}

// The payload as an object, or nothing when the text is not JSON or its top level is something
// else, such as a list. Callers decide what that means: a row goes on without payload values, the
// details give up.
std::optional<QJsonObject> payloadObject(const OfflineOrder& order)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(order.orderPayload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// "items" as a list: a JSON text is read first; anything else is empty.
QJsonArray payloadItems(const QJsonObject& payload)
{
    // Text that does not parse leaves a null document whose array() is empty, so a broken list
    // ends as no items instead of an error.
    QJsonValue items = payload.value(k("items"));
    if (items.isString())
        items = QJsonDocument::fromJson(items.toString().toUtf8()).array();
    return items.isArray() ? items.toArray() : QJsonArray();
}

// An absent value leaves the key out altogether instead of writing a JSON null, so the reader can
// tell "not given" from an empty text.
void putText(QJsonObject& o, const QString& key, const std::optional<QString>& value)
{
    if (value)
        o.insert(key, *value);
}

// The same rule as putText for numbers: no value, no key. T must be a type that QJsonValue can be
// built from, such as qint64 or double.
template <class T> void putValue(QJsonObject& o, const QString& key, const std::optional<T>& value)
{
    if (value)
        o.insert(key, QJsonValue(*value));
}

// Runs make over the objects of a list and drops entries of any other kind, so the result can be
// shorter than the input. A value that is not a list counts as empty here; callers that must
// refuse one pass it through listOrFail first.
QJsonArray objectsOf(const QJsonValue& list, const std::function<QJsonObject(const QJsonObject&)>& make)
{
    QJsonArray out;
    for (const QJsonValue& v : list.toArray()) {
        if (v.isObject())
            out.append(make(v.toObject()));
    }
    return out;
}

// Null and absent pass through and later become an empty list in objectsOf. Any other kind throws,
// even a JSON text holding a list, which payloadItems would accept for "items".
QJsonValue listOrFail(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!JsonKinds::isNull(v) && !v.isArray())
        JsonKinds::fail(key, k("a list"), v);
    return v;
}
} // namespace

QString statusText(const QString& syncStatus)
{
    if (syncStatus == OfflineOrder::Pending)
        return QStringLiteral("Pending Sync");
    if (syncStatus == OfflineOrder::Syncing)
        return QStringLiteral("Syncing\u2026");
    if (syncStatus == OfflineOrder::Failed)
        return QStringLiteral("Sync Failed");
    // Any other status, a synced one included, is shown as its raw text.
    return syncStatus;
}

std::optional<qint64> orderTypeCode(const QString& orderType)
{
    if (orderType == QLatin1String("dine_in"))
        return 20;
    if (orderType == QLatin1String("takeaway"))
        return 10;
    if (orderType == QLatin1String("delivery"))
        return 5;
    return std::nullopt;
}

// Pending and syncing orders both give 0; the two are told apart by statusText alone.
qint64 localStatus(const OfflineOrder& order)
{
    return order.isFailed() ? -1 : 0;
}

bool isPreOrderPayload(const OfflineOrder& order)
{
    const std::optional<QJsonObject> payload = payloadObject(order);
    // Comparing with a QJsonValue keeps the kind in play: 1 or the text "true" is not equal to the
    // boolean, and a payload that does not parse counts as no pre-order.
    return payload && payload->value(k("is_pre_order")) == QJsonValue(true);
}

namespace {
// Takes the payload already parsed, so that unsyncedRow can look at it first without parsing the
// text twice. Without a payload the row is still built from the order's own fields, with an item
// count of 0.
Order rowOf(const OfflineOrder& order, const std::optional<QJsonObject>& payload)
{
    qint64 itemCount = 0;
    std::optional<qint64> paymentStatus;
    std::optional<QString> businessDate;
    std::optional<qint64> orderStatus;
    // Read in this order; the first unreadable value leaves the rest unset.
    [&] {
        if (!payload)
            return;
        // The count is taken outside the try block, so it survives a bad value further down. It
        // counts every entry of the list, whatever its kind, whether the list is stored as such or
        // as JSON text.
        const QJsonValue items = payload->value(k("items"));
        if (items.isArray())
            itemCount = items.toArray().size();
        else if (items.isString())
            itemCount = QJsonDocument::fromJson(items.toString().toUtf8()).array().size();
        // Each assignment stands once made. If business_date throws after a payment_status of 5
        // was read, the row keeps the 5, has no business date, and takes its status from
        // localStatus because order_status was not reached.
        try {
            paymentStatus = JsonKinds::integer(*payload, k("payment_status"));
            businessDate = JsonKinds::text(*payload, k("business_date"));
            orderStatus = JsonKinds::integer(*payload, k("order_status"));
        } catch (const JsonKindError&) {
        }
    }();

    Order row;
    row.id = order.serverOrderId;
    // The back office's serial number wins once there is one; until then the local number stands
    // in for it.
    row.orderSerialNo = order.serverOrderSerialNo.value_or(order.localOrderNumber);
    row.localOrderNumber = order.localOrderNumber;
    row.orderItems = itemCount;
    row.totalAmountPrice = order.totalAmount;
    row.paymentStatus = paymentStatus;
    row.orderType = orderTypeCode(order.orderType);
    row.orderDatetime = order.createdAt.toString(Qt::ISODateWithMs);
    row.businessDate = businessDate;
    // A readable order_status in the payload wins even for a failed order, so -1 shows up here
    // just when the payload gives no status. The failure itself is still visible in statusName.
    row.status = orderStatus.value_or(localStatus(order));
    row.statusName = statusText(order.syncStatus);
    row.source = 15;
    return row;
}
} // namespace

Order toOrder(const OfflineOrder& order)
{
    return rowOf(order, payloadObject(order));
}

std::optional<Order> unsyncedRow(const OfflineOrder& order)
{
    // Tested before the payload is parsed, so a synced order costs no JSON work.
    if (order.isSynced())
        return std::nullopt;
    const std::optional<QJsonObject> payload = payloadObject(order);
    // The same test as isPreOrderPayload, made on the parsed object so that rowOf can use that
    // object again.
    if (payload && payload->value(k("is_pre_order")) == QJsonValue(true))
        return std::nullopt;
    return rowOf(order, payload);
}

std::optional<QString> twoDecimals(const QJsonValue& value)
{
    if (JsonKinds::isNull(value))
        return std::nullopt;
    if (value.isDouble())
        return money(value.toDouble());
    // Text is trimmed and read with a point as the decimal sign, whatever the system's locale: " 7
    // " becomes "7.00", while "1,50" does not read and is returned unchanged, spaces included.
    const QString text = JsonKinds::textForm(value).value_or(QString());
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    return ok ? money(n) : text;
}

// Builds a line from the item's own fields plus fixed defaults. Numbers and the variation and
// extra lists are strict and throw on a wrong kind; the id and the combo lists are lenient. In
// toOrderDetails a throw from one item therefore costs the whole order, not just that line.
QJsonObject payloadItemToOrderItem(const QJsonObject& item)
{
    QJsonObject line;
    const QJsonValue itemId = item.value(k("item_id"));
    // An integer id is copied as it is. Otherwise its text form is tried, so "12" is stored as 12,
    // and an id that does not read as a whole number leaves the key out.
    if (JsonKinds::isInteger(itemId)) {
        line.insert(k("item_id"), itemId);
    } else {
        bool ok = false;
        const qint64 id = JsonKinds::textForm(itemId).value_or(QString()).trimmed().toLongLong(&ok);
        if (ok)
            line.insert(k("item_id"), id);
    }
    // item_name comes first, then product_name. The key is written even when neither is there,
    // with an empty text.
    line.insert(k("item_name"),
        JsonKinds::textForm(item, k("item_name"))
            .value_or(JsonKinds::textForm(item, k("product_name")).value_or(QString())));
    const double quantity = payloadNumber(item, k("quantity")).value_or(0);
    const double price = payloadNumber(item, k("item_price")).value_or(0);
    line.insert(k("quantity"), quantity);
    line.insert(k("price"), money(price));
    const std::optional<double> total = payloadNumber(item, k("total_price"));
    // A given total_price wins, even a 0. Otherwise the unrounded price is multiplied and the
    // product rounded once: 2.5 times 3 gives "7.50".
    line.insert(k("total_currency_price"), money(total ? *total : price * quantity));
    putText(line, k("instruction"), JsonKinds::textForm(item, k("instruction")));
    line.insert(k("item_variations"),
        objectsOf(listOrFail(item, k("item_variations")), [](const QJsonObject& v) {
            QJsonObject out;
            putText(out, k("variation_name"), JsonKinds::textForm(v, k("variation_name")));
            putText(out, k("name"), JsonKinds::textForm(v, k("name")));
            return out;
        }));
    line.insert(k("item_extras"),
        objectsOf(listOrFail(item, k("item_extras")), [](const QJsonObject& e) {
            QJsonObject out;
            putText(out, k("name"), JsonKinds::textForm(e, k("name")));
            putText(out, k("price"), JsonKinds::textForm(e, k("price")));
            return out;
        }));
    line.insert(k("is_comp"), false);
    line.insert(k("is_open_item"), false);
    line.insert(k("spice_level"), 0);
    // Entries are copied unchanged. A value that is not a list becomes an empty one here instead
    // of throwing.
    for (const char* key : { "combo_groups", "combo_components" }) {
        const QJsonValue list = item.value(k(key));
        line.insert(k(key), list.isArray() ? list.toArray() : QJsonArray());
    }
    return line;
}

// Gathers everything into one JSON object and lets OrderDetails::read do the final reading. The
// payload supplies most texts and amounts; the numbers, times, discount and sync state come from
// the stored order.
std::optional<OrderDetails> toOrderDetails(const OfflineOrder& order, const CustomerLookup& customers)
{
    const std::optional<QJsonObject> parsed = payloadObject(order);
    if (!parsed) {
        qWarning().noquote() << QStringLiteral(
            "Failed to build offline order details: the payload is not a JSON object");
        return std::nullopt;
    }
    // Refers into parsed, which must stay alive and unchanged for the rest of the function.
    const QJsonObject& payload = *parsed;
    try {
        std::optional<QJsonObject> user;
        // An empty lookup has to be ruled out before the call: calling an empty std::function
        // throws std::bad_function_call, which the handler below does not catch.
        if (payload.contains(k("customer_id")) && customers) {
            if (const auto found = customers(payload.value(k("customer_id")))) {
                QJsonObject u;
                const QJsonValue id = found->value(k("id"));
                // An id of another kind is left out, and the customer is still shown with the
                // texts found.
                if (JsonKinds::isInteger(id))
                    u.insert(k("id"), id);
                for (const char* key : { "name", "phone", "email" })
                    putText(u, k(key), JsonKinds::textForm(*found, k(key)));
                user = u;
            }
        }

        const QJsonArray items = payloadItems(payload);
        QJsonArray lines;
        for (const QJsonValue& item : items) {
            if (item.isObject())
                lines.append(payloadItemToOrderItem(item.toObject()));
        }
        // Logs the kind of "items" and the names of the payload's keys, not their values.
        qInfo().noquote() << QStringLiteral("[offline-details] payload items: %1 (keys: %2)")
                                 .arg(payload.value(k("items")).isArray() ? k("list")
                                         : payload.value(k("items")).isString() ? k("text")
                                                                                 : k("none"),
                                     payload.keys().join(QStringLiteral(", ")));
        qInfo().noquote() << QStringLiteral("[offline-details] built %1 line(s) for %2")
                                 .arg(lines.size())
                                 .arg(order.localOrderNumber);

        QJsonObject d;
        // Both numbers are the local one here, even when the back office has given a serial
        // number, whereas the list row prefers the latter.
        d.insert(k("order_serial_no"), order.localOrderNumber);
        d.insert(k("local_order_number"), order.localOrderNumber);
        putText(d, k("subtotal_currency_price"), twoDecimals(payload.value(k("subtotal"))));
        // The total is the one payload amount that is filled in when missing, from the stored
        // order; the other amounts leave their keys out.
        d.insert(k("total_currency_price"),
            twoDecimals(payload.value(k("total"))).value_or(money(order.totalAmount)));
        putText(d, k("total_tax_currency_price"), twoDecimals(payload.value(k("total_tax"))));
        putText(d, k("delivery_charge_currency_price"),
            twoDecimals(payload.value(k("delivery_charge"))));
        putText(d, k("packaging_charge_currency_price"),
            twoDecimals(payload.value(k("packing_charges"))));
        // The charge and its tax are read just when this flag is the boolean true. With the flag
        // off, a stored amount of 5 still gives 0, and a value of the wrong kind there does not
        // throw because it is not looked at.
        const bool serviceCharge = payload.value(k("service_charge_apply")) == QJsonValue(true);
        d.insert(k("service_charge_amount"),
            serviceCharge ? payloadNumber(payload, k("service_charge_amount")).value_or(0) : 0.0);
        d.insert(k("service_charge_tax"),
            serviceCharge ? payloadNumber(payload, k("service_charge_tax")).value_or(0) : 0.0);
        putText(d, k("service_charge_label"), JsonKinds::textForm(payload, k("service_charge_label")));
        d.insert(k("service_charge_waived"), false);
        d.insert(k("round_off"), 0);
        // The discount goes out twice: as two-decimal money text here and as the plain number
        // under discount_value below.
        if (order.discountValue)
            d.insert(k("discount_currency_price"), money(*order.discountValue));
        putText(d, k("discount_type"), order.discountType);
        putValue(d, k("discount_value"), order.discountValue);
        putValue(d, k("order_type"), orderTypeCode(order.orderType));
        d.insert(k("order_datetime"), order.createdAt.toString(Qt::ISODateWithMs));
        putText(d, k("order_date"), JsonKinds::textForm(payload, k("order_date")));
        putText(d, k("order_time"), JsonKinds::textForm(payload, k("order_time")));
        for (const char* key : { "payment_method", "pos_payment_method", "payment_status" })
            putValue(d, k(key), JsonKinds::integer(payload, k(key)));
        // Taken from the sync state alone; the payload's order_status, which a list row prefers,
        // plays no part here.
        d.insert(k("status"), localStatus(order));
        d.insert(k("status_name"), statusText(order.syncStatus));
        if (user)
            d.insert(k("user"), *user);
        d.insert(k("order_items"), lines);
        for (const char* key : { "table_name", "customer_note", "cooking_instruction" })
            putText(d, k(key), JsonKinds::textForm(payload, k(key)));
        d.insert(k("source_text"), QStringLiteral("POS"));
        for (const char* key : { "applied_offers", "offer_breakdown", "free_items",
                 "aggregator_charges", "payment_transactions", "payment_lines" })
            d.insert(k(key), QJsonArray());
        // Reading happens inside the try block, so a JsonKindError raised there ends the same way
        // as one from the payload.
        return OrderDetails::read(d);
    } catch (const JsonKindError& e) {
        qWarning().noquote() << QStringLiteral("Failed to build offline order details: ") + e.text();
        return std::nullopt;
    }
}

// Copies the fields the row has and leaves out the keys of those it lacks. Charges and rounding
// are set to 0 and the line list is empty, because nothing of them is taken from the row.
std::optional<OrderDetails> rowToOrderDetails(const Order& row)
{
    try {
        QJsonObject d;
        putValue(d, k("id"), row.id);
        putText(d, k("order_serial_no"), row.orderSerialNo);
        putText(d, k("local_order_number"), row.localOrderNumber);
        putText(d, k("display_order_number"), row.displayOrderNumber);
        putText(d, k("discount_currency_price"), row.discountCurrencyPrice);
        putText(d, k("delivery_charge_currency_price"), row.deliveryChargeCurrencyPrice);
        putText(d, k("total_currency_price"), row.totalCurrencyPrice);
        putText(d, k("total_tax_currency_price"), row.totalTaxCurrencyPrice);
        d.insert(k("service_charge_amount"), 0);
        d.insert(k("service_charge_tax"), 0);
        d.insert(k("round_off"), 0);
        d.insert(k("service_charge_waived"), false);
        putValue(d, k("order_type"), row.orderType);
        putText(d, k("order_datetime"), row.orderDatetime);
        putValue(d, k("payment_method"), row.paymentMethod);
        putValue(d, k("payment_status"), row.paymentStatus);
        putValue(d, k("status"), row.status);
        putText(d, k("status_name"), row.statusName);
        // The customer, branch and transaction objects are written just when the row has them, so
        // a missing one stays an absent key instead of an empty object.
        if (row.customer) {
            QJsonObject u;
            putValue(u, k("id"), row.customer->id);
            putText(u, k("name"), row.customer->name);
            putText(u, k("phone"), row.customer->phone);
            putText(u, k("email"), row.customer->email);
            d.insert(k("user"), u);
        }
        if (row.branch) {
            QJsonObject b;
            putValue(b, k("id"), row.branch->id);
            putText(b, k("name"), row.branch->name);
            putText(b, k("phone"), row.branch->phone);
            putText(b, k("address"), row.branch->address);
            if (row.branch->restaurant)
                b.insert(k("restaurant"), row.branch->restaurant->toJson());
            d.insert(k("branch"), b);
        }
        if (row.transaction) {
            const orderlist::OrderTransaction& t = *row.transaction;
            QJsonObject tx;
            putValue(tx, k("id"), t.id);
            putText(tx, k("transaction_no"), t.transactionNo);
            putText(tx, k("amount"), t.amount);
            putText(tx, k("payment_method"), t.paymentMethod);
            putText(tx, k("type"), t.type);
            putText(tx, k("date"), t.date);
            d.insert(k("transaction"), tx);
        }
        d.insert(k("order_items"), QJsonArray());
        // The table's name wins over the seat text. A table without a name falls through to the
        // seat text, and an empty seat text leaves the key out.
        if (row.diningTable && row.diningTable->name)
            d.insert(k("table_name"), *row.diningTable->name);
        else if (row.seatDisplay && !row.seatDisplay->isEmpty())
            d.insert(k("table_name"), *row.seatDisplay);
        putText(d, k("order_type_text"), row.orderTypeText);
        putText(d, k("customer_note"), row.customerNote);
        putText(d, k("source_text"), row.sourceText);
        putText(d, k("coupon_code"), row.couponCode);
        if (row.offerSummary)
            d.insert(k("offer_summary"), row.offerSummary->toJson());
        // Unlike the optional objects above, this list and the free items are written even when
        // empty.
        QJsonArray breakdown;
        for (const orderlist::OfferBreakdown& b : row.offerBreakdown) {
            QJsonObject o;
            putText(o, k("offer_name"), b.offerName);
            putText(o, k("discount_amount_formatted"), b.discountAmountFormatted);
            putValue(o, k("free_items_count"), b.freeItemsCount);
            breakdown.append(o);
        }
        d.insert(k("offer_breakdown"), breakdown);
        QJsonArray free;
        for (const orderlist::FreeItem& f : row.freeItems) {
            QJsonObject o;
            putValue(o, k("item_id"), f.itemId);
            putText(o, k("item_name"), f.itemName);
            if (f.quantity)
                o.insert(k("quantity"), double(*f.quantity));
            free.append(o);
        }
        d.insert(k("free_items"), free);
        putText(d, k("scheduled_at"), row.scheduledAt);
        // These two go out as text, not as JSON numbers.
        if (row.advanceAmount)
            d.insert(k("advance_amount"), QString::number(*row.advanceAmount));
        if (row.balanceDue)
            d.insert(k("balance_due"), QString::number(*row.balanceDue));
        putText(d, k("courier_name"), row.courierName);
        putText(d, k("tracking_number"), row.trackingNumber);
        putText(d, k("dispatched_at"), row.dispatchedAt);
        for (const char* key :
            { "applied_offers", "aggregator_charges", "payment_transactions", "payment_lines" })
            d.insert(k(key), QJsonArray());
        return OrderDetails::read(d);
    } catch (const JsonKindError& e) {
        qWarning().noquote() << QStringLiteral("Failed to build cached order details: ") + e.text();
        return std::nullopt;
    }
}

} // namespace OfflineOrderRows
