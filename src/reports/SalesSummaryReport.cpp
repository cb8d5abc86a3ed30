/*
 * Turns the back office's JSON into the summary report and the order rows. Sections differ in
 * strictness: keyed sections and taxes keep what was read before an error, item and aggregator
 * lists are emptied by one bad element, and an error in the summary or the offer total goes up to
 * the caller. The raw answer text, when given, supplies the order in which keys were written. The
 * SalesSummaryReaders functions accept numbers or text and fall back to 0, while the required
 * readers make an order row fail.
 */
#include "SalesSummaryReport.h"

#include "JsonKinds.h"
#include "JsonScan.h"

#include <QDebug>
#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace JsonKinds;

namespace {
// Drops the fraction toward zero: 7.9 gives 7 and -7.9 gives -7. The limit lies just below the
// largest qint64, about 9.22e18, because converting a double outside the range is undefined
// behaviour; such values, infinity and NaN give 0.
qint64 salesTruncated(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return qint64(std::trunc(value));
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits.
std::optional<qint64> salesIntegerText(QString text)
{
    bool negative = false;
    // The sign is taken off by hand so that a "0x" behind it is still seen: "-0x1F" gives -31.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    // A second sign is refused here, since toLongLong would accept it and read "--5" as 5.
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        // The same holds after the prefix: "0x-5" is no number.
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else {
        value = text.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> salesDecimalText(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The keys of a keyed section in the order they were written, when the
// answer's text is known; else Qt's own order.
QStringList salesKeyOrder(const QJsonObject& section, const QStringList& written)
{
    if (written.isEmpty())
        return section.keys();
    QStringList keys;
    for (const QString& key : written)
        if (section.contains(key) && !keys.contains(key))
            keys << key;
    for (const QString& key : section.keys())
        if (!keys.contains(key))
            keys << key;
    return keys;
}

// A member that must be an object when present: the report fails otherwise.
QJsonObject salesObjectOrEmpty(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (isNull(v))
        return {};
    if (!v.isObject())
        fail(key, QStringLiteral("a map"), v);
    return v.toObject();
}

// The fallback stands in when integer yields no value.
qint64 salesIntegerOr(const QJsonObject& o, const char* key, qint64 fallback = 0)
{
    return integer(o, QLatin1String(key)).value_or(fallback);
}

// Null is ruled out first because the optional is then read without a check, which needs a value
// in it.
qint64 salesRequiredInteger(const QJsonObject& o, const char* key)
{
    const QString k = QLatin1String(key);
    if (isNull(o.value(k)))
        fail(k, QStringLiteral("an integer"), o.value(k));
    return *integer(o, k);
}

QString salesRequiredText(const QJsonObject& o, const char* key)
{
    const QString k = QLatin1String(key);
    if (isNull(o.value(k)))
        fail(k, QStringLiteral("text"), o.value(k));
    return *text(o, k);
}

void salesLogSection(const QString& key, const std::exception& error)
{
    qWarning().noquote() << QStringLiteral("Error parsing ") + key + QStringLiteral(": ")
            + QString::fromUtf8(error.what());
}

// A section read on its own: a failure is logged and the section keeps
// what it had read.
template <class Fn> void salesContained(const QString& key, Fn&& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        salesLogSection(key, error);
    }
}

// Reads a section whose keys are the row names. Row must be constructible from name, amount and
// order count in that order. A section that is not an object gives no rows and no log line.
template <class Row>
QList<Row> salesKeyedRows(const QJsonObject& data, const QString& key, const QStringList& written)
{
    QList<Row> rows;
    const QJsonValue section = data.value(key);
    if (!section.isObject())
        return rows;
    const QJsonObject entries = section.toObject();
    salesContained(key, [&] {
        for (const QString& name : salesKeyOrder(entries, written)) {
            const QJsonValue value = entries.value(name);
            // An entry of another kind is skipped and the rest are still read.
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            // These two readers turn an unreadable figure into 0, so the row stays in the report
            // with its name.
            rows << Row { name, SalesSummaryReaders::asMoney(entry.value(QLatin1String("amount"))),
                SalesSummaryReaders::asInt(entry.value(QLatin1String("order_count"))) };
        }
    });
    return rows;
}

// An all-or-nothing list: one element that does not read empties it.
template <class Row> QList<Row> salesListRows(const QJsonObject& data, const QString& key)
{
    const QJsonValue section = data.value(key);
    if (!section.isArray())
        return {};
    QList<Row> rows;
    try {
        const QJsonArray items = section.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Names the element in the error, counted from 0: the third item is "top_items[2]".
            const QString where = QStringLiteral("%1[%2]").arg(key).arg(i);
            if (!items.at(i).isObject())
                fail(where, QStringLiteral("a map"), items.at(i));
            rows << nested(where, [&] { return Row::fromJson(items.at(i).toObject()); });
        }
    } catch (const std::exception& error) {
        salesLogSection(key, error);
        // Returns a fresh empty list instead of rows, dropping the elements that had already been
        // read.
        return {};
    }
    return rows;
}

// Without a body the list is empty, which makes salesKeyOrder fall back to Qt's order. The path
// counts from the top of the answer, hence the leading "data." in the callers.
QStringList salesWritten(const QByteArray& body, const QString& path)
{
    return body.isEmpty() ? QStringList() : JsonScan::memberOrder(body, path);
}
} // namespace

namespace SalesSummaryReaders {

qint64 asInt(const QJsonValue& value)
{
    if (value.isDouble())
        return salesTruncated(value.toDouble());
    if (!value.isString())
        return 0;
    const QString text = value.toString().trimmed();
    // Whole numbers are tried before decimals, because a double would lose digits beyond 2^53.
    // "42" and "0x2A" end here with 42; "12.7" fails and is cut to 12 by the next step.
    if (const auto whole = salesIntegerText(text))
        return *whole;
    if (const auto decimal = salesDecimalText(text))
        return salesTruncated(*decimal);
    return 0;
}

double asDouble(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : 0;
    if (!value.isString())
        return 0;
    return salesDecimalText(value.toString().trimmed()).value_or(0);
}

// Rounds to two places, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double asMoney(const QJsonValue& value)
{
    return std::round(asDouble(value) * 100) / 100;
}

}

SalesSummary SalesSummary::fromJson(const QJsonObject& json)
{
    SalesSummary s;
    s.totalSales = number(json, QStringLiteral("total_sales"));
    s.netSales = number(json, QStringLiteral("net_sales"));
    s.totalOrders = salesIntegerOr(json, "total_orders");
    s.averageOrderValue = number(json, QStringLiteral("average_order_value"));
    s.totalGuests = salesIntegerOr(json, "total_guests");
    return s;
}

ItemWiseSale ItemWiseSale::fromJson(const QJsonObject& json)
{
    ItemWiseSale item;
    item.itemId = salesIntegerOr(json, "item_id");
    item.itemName = text(json, QStringLiteral("item_name"), QString());
    // A missing sku reads as "N/A", whereas a missing name stays empty.
    item.sku = text(json, QStringLiteral("sku"), QStringLiteral("N/A"));
    item.quantity = salesIntegerOr(json, "quantity");
    item.revenue = number(json, QStringLiteral("revenue"));
    item.orderCount = salesIntegerOr(json, "order_count");
    return item;
}

AggregatorBreakdown AggregatorBreakdown::fromJson(const QJsonObject& json)
{
    AggregatorBreakdown row;
    salesIntegerOr(json, "platform_id"); // read for its kind only
    row.platformName = text(json, QStringLiteral("platform_name"), QString());
    row.orderCount = salesIntegerOr(json, "order_count");
    row.revenue = number(json, QStringLiteral("revenue"));
    row.commission = number(json, QStringLiteral("commission"));
    // The value is dropped; the call is there for the check of its kind, as with platform_id.
    number(json, QStringLiteral("commission_rate"));
    row.netRevenue = number(json, QStringLiteral("net_revenue"));
    return row;
}

DiscountsOffers DiscountsOffers::fromJson(const QJsonObject& json, const QStringList& keyOrder)
{
    DiscountsOffers d;
    const QJsonValue sources = json.value(QLatin1String("by_source"));
    if (sources.isObject()) {
        const QJsonObject entries = sources.toObject();
        // A bad source ends this loop but keeps the sources before it. The total below is read
        // outside, so an error there reaches the caller.
        salesContained(QStringLiteral("by_source"), [&] {
            for (const QString& name : salesKeyOrder(entries, keyOrder))
                d.bySource.append({ name, number(entries, name) });
        });
    }
    d.totalDiscounts = number(json, QStringLiteral("total_discounts"));
    return d;
}

// Gives 0 for an unknown name as well as for a real amount of 0; hasSource tells the two apart.
double DiscountsOffers::source(const QString& name) const
{
    for (const auto& [key, amount] : bySource)
        if (key == name)
            return amount;
    return 0;
}

bool DiscountsOffers::hasSource(const QString& name) const
{
    for (const auto& entry : bySource)
        if (entry.first == name)
            return true;
    return false;
}

double DiscountsOffers::manualDiscount() const
{
    return source(QStringLiteral("Manual/Direct"));
}

// The promo key wins whenever it is present, even with an amount of 0, which is why hasSource is
// asked instead of testing the amount. The two keys are never added together.
double DiscountsOffers::swiggyDiscount() const
{
    return hasSource(QStringLiteral("Swiggy Promo")) ? source(QStringLiteral("Swiggy Promo"))
                                                     : source(QStringLiteral("Swiggy"));
}

double DiscountsOffers::zomatoDiscount() const
{
    return hasSource(QStringLiteral("Zomato Promo")) ? source(QStringLiteral("Zomato Promo"))
                                                     : source(QStringLiteral("Zomato"));
}

SalesSummaryReport SalesSummaryReport::fromJson(const QJsonObject& data, const QByteArray& body)
{
    // Paths of the answer's text start at its "data".
    std::optional<DecimalScope> decimals;
    std::optional<PathStep> inData;
    if (!body.isEmpty()) {
        decimals.emplace(body);
        inData.emplace(QStringLiteral("data"));
    }
    SalesSummaryReport r;
    r.orderTypeBreakdown = salesKeyedRows<OrderTypeSale>(data, QStringLiteral("order_type_breakdown"),
        salesWritten(body, QStringLiteral("data.order_type_breakdown")));
    r.paymentBreakdown = salesKeyedRows<PaymentSummary>(data, QStringLiteral("payment_breakdown"),
        salesWritten(body, QStringLiteral("data.payment_breakdown")));
    r.topItems = salesListRows<ItemWiseSale>(data, QStringLiteral("top_items"));
    r.aggregatorBreakdown = salesListRows<AggregatorBreakdown>(data, QStringLiteral("aggregator_breakdown"));
    const QJsonValue taxes = data.value(QLatin1String("tax_breakdown"));
    // Taxes are read only when by_type is an object inside tax_breakdown; anything else leaves the
    // list empty without a log line.
    if (taxes.isObject() && taxes.toObject().value(QLatin1String("by_type")).isObject()) {
        const QJsonObject byType = taxes.toObject().value(QLatin1String("by_type")).toObject();
        const QStringList written = salesWritten(body, QStringLiteral("data.tax_breakdown.by_type"));
        salesContained(QStringLiteral("tax_breakdown"), [&] {
            for (const QString& name : salesKeyOrder(byType, written))
                r.taxBreakdown.append({ name, number(byType, name) });
        });
    }
    // From here on errors are not contained: an exception discards the whole report, including the
    // sections already read.
    const QJsonObject summary = salesObjectOrEmpty(data, QStringLiteral("summary"));
    r.summary = nested(QStringLiteral("summary"), [&] { return SalesSummary::fromJson(summary); });
    const QJsonObject offers = salesObjectOrEmpty(data, QStringLiteral("offer_breakdown"));
    r.offerBreakdown = nested(QStringLiteral("offer_breakdown"), [&] {
        return DiscountsOffers::fromJson(
            offers, salesWritten(body, QStringLiteral("data.offer_breakdown.by_source")));
    });
    // The result is unused. The call makes the report fail when filters is present but is not an
    // object.
    salesObjectOrEmpty(data, QStringLiteral("filters"));
    return r;
}

// One absent or null required field throws, and fetchData then gives up the whole new list, not
// just this row.
SalesReport SalesReport::fromJson(const QJsonObject& json)
{
    SalesReport r;
    r.id = salesRequiredInteger(json, "id");
    r.orderSerialNo = salesRequiredText(json, "order_serial_no");
    r.orderType = salesRequiredInteger(json, "order_type");
    r.orderDatetime = salesRequiredText(json, "order_datetime");
    r.totalAmountPrice = salesRequiredText(json, "total_amount_price");
    r.discountAmountPrice = salesRequiredText(json, "discount_amount_price");
    r.deliveryChargeAmountPrice = salesRequiredText(json, "delivery_charge_amount_price");
    r.paymentMethod = salesRequiredInteger(json, "payment_method");
    r.paymentStatus = salesRequiredInteger(json, "payment_status");
    // The last two are taken as they come, unchecked, so a row without them still reads.
    r.transaction = json.value(QLatin1String("transaction"));
    r.posPaymentMethod = json.value(QLatin1String("pos_payment_method"));
    return r;
}
