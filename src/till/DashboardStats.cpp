/*
 * Turns the back office's JSON answers for one dashboard load into the plain values the screen
 * shows. readDashboardAnswers passes the answers in turn to readDashboardAnswer, which skips a
 * failed one, unwraps its "data" map and hands that to the matching reader. The readers write
 * straight into one shared DashboardStats, so a throw part-way leaves the earlier assignments in
 * place. Order counts: the menu answer comes after the enhanced one and replaces its item count,
 * and fallback order labels are sized from the counts just read.
 */
#include "DashboardStats.h"

#include "ApiResponse.h"
#include "DashboardController.h"
#include "JsonKinds.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

namespace {
// Used when a money text is missing. In readEnhancedStats it goes through ensureCurrencySymbol
// like a delivered text.
const QString kDashboardNoMoney = QStringLiteral("$0.00");

// When JsonKinds::list yields nothing the result is empty. An entry that is not text fails the
// whole list under its position, such as labels[2], so a caller's field is not assigned half a
// list.
QStringList dashboardTexts(const QJsonObject& o, const QString& key)
{
    QStringList out;
    const QJsonArray list = JsonKinds::list(o, key).value_or(QJsonArray());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isString())
            JsonKinds::fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("text"), list[i]);
        out << list[i].toString();
    }
    return out;
}

QList<int> dashboardCounts(const QJsonObject& o, const QString& key)
{
    QList<int> out;
    const QJsonArray list = JsonKinds::list(o, key).value_or(QJsonArray());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(key).arg(i);
        // Whether the number was written with a decimal point is asked by its path, not its value,
        // because 5 and 5.0 are the same number once parsed.
        if (!JsonKinds::isInteger(list[i]) || JsonKinds::writtenAsDecimal(at))
            JsonKinds::fail(at, QStringLiteral("an integer"), list[i]);
        out << int(list[i].toInteger());
    }
    return out;
}

// Goes by the value, not by the key being there: a key holding null does not count, which lets
// readOrderStats move on to its next key.
bool dashboardHas(const QJsonObject& o, const char* key)
{
    return !JsonKinds::isNull(o.value(QLatin1String(key)));
}

// One line of the tax breakdown card, read leniently: the back office's
// own texts, the rate as it was written (5 and 5.0 differ).
QVariantMap dashboardTaxRow(const QJsonObject& tax)
{
    const auto textOr = [&tax](const char* key, const QString& fallback) {
        return JsonKinds::textForm(tax, QLatin1String(key)).value_or(fallback);
    };
    // The badge joins rate and symbol: a rate of 5 without a symbol gives "5%", one written 5.0
    // gives "5.0%", and no rate at all gives "0%".
    return { { QStringLiteral("name"), textOr("tax_name", QString()) },
        { QStringLiteral("group"), textOr("tax_group_name", QString()) },
        { QStringLiteral("badge"), textOr("tax_rate", QStringLiteral("0")) + textOr("tax_type_symbol", QStringLiteral("%")) },
        { QStringLiteral("amount"), textOr("tax_amount_formatted", kDashboardNoMoney) } };
}
} // namespace

void DashboardStats::readEnhancedStats(const QJsonObject& d, const QString& symbol)
{
    using JsonKinds::integer;
    // The default is filled in before the symbol is handled, so missing and delivered money end up
    // with the same symbol.
    const auto money = [&symbol](const QJsonObject& o, const char* key) {
        return DashboardController::ensureCurrencySymbol(
            JsonKinds::text(o, QLatin1String(key), kDashboardNoMoney), symbol);
    };
    // These figures are assigned on each read, so a missing one falls back to zero instead of
    // keeping its old value as the groups below do. They are written one by one: a wrong kind in
    // total_discount leaves sales and tax new and the rest old.
    totalSales = money(d, "total_sales");
    totalTax = money(d, "total_tax");
    totalDiscount = money(d, "total_discount");
    totalDeliveryCharge = money(d, "total_delivery_charge");
    totalOrders = int(integer(d, QStringLiteral("total_orders")).value_or(0));
    cancelledOrders = int(integer(d, QStringLiteral("total_cancelled_orders")).value_or(0));
    totalMenuItems = int(integer(d, QStringLiteral("total_menu_items")).value_or(0));
    // A group that is missing keeps what it showed.
    if (const auto p = JsonKinds::object(d, QStringLiteral("payment_stats"))) {
        // The keys inside are given without their group, so nested supplies the group's name
        // around the reads.
        JsonKinds::nested(QStringLiteral("payment_stats"), [&] {
            cashTotal = money(*p, "cash_total");
            digitalTotal = money(*p, "digital_total");
            cashPercentage = JsonKinds::number(*p, QStringLiteral("cash_percentage"));
            digitalPercentage = JsonKinds::number(*p, QStringLiteral("digital_percentage"));
        });
    }
    if (const auto c = JsonKinds::object(d, QStringLiteral("coupon_stats"))) {
        JsonKinds::nested(QStringLiteral("coupon_stats"), [&] {
            totalCouponsClaimed = int(integer(*c, QStringLiteral("total_coupons_claimed")).value_or(0));
            couponDiscountAmount = money(*c, "total_discount_amount");
        });
    }
    if (const auto l = JsonKinds::object(d, QStringLiteral("loyalty_stats"))) {
        JsonKinds::nested(QStringLiteral("loyalty_stats"), [&] {
            totalPointsRedeemed = int(integer(*l, QStringLiteral("total_points_redeemed")).value_or(0));
            pointsEquivalentAmount = money(*l, "points_equivalent_amount");
        });
    }
}

void DashboardStats::readSalesSummary(const QJsonObject& d)
{
    const QJsonValue perDay = d.value(QLatin1String("per_day_sales"));
    // The sales list is required: an absent key gives an undefined value, which is no array and
    // fails here, while a missing order list just means no counts.
    if (!perDay.isArray())
        JsonKinds::fail(QStringLiteral("per_day_sales"), QStringLiteral("a list"), perDay);
    QList<double> sales;
    const QJsonArray list = perDay.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // isDouble holds for every JSON number, so 120 passes as well as 120.5.
        if (!list[i].isDouble())
            JsonKinds::fail(QStringLiteral("per_day_sales[%1]").arg(i), QStringLiteral("a number"), list[i]);
        sales << list[i].toDouble();
    }
    // Assigned only once the whole list has passed, so a bad entry keeps the old series. The
    // labels are read afterwards; if they fail, the new sales stand beside the old labels.
    salesData = sales;
    salesLabels = dashboardTexts(d, QStringLiteral("labels"));
}

void DashboardStats::readOrderStats(const QJsonObject& d, const std::optional<DateRange>& range)
{
    qInfo().noquote() << QStringLiteral("[Dashboard] Order Stats Response: ")
            + QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact));
    // total_orders wins when both keys are filled; orders is looked at only when total_orders
    // holds nothing.
    if (dashboardHas(d, "total_orders")) {
        orderData = dashboardCounts(d, QStringLiteral("total_orders"));
    } else if (dashboardHas(d, "orders")) {
        orderData = dashboardCounts(d, QStringLiteral("orders"));
    } else {
        orderData.clear();
        qInfo().noquote() << QStringLiteral("[Dashboard] No order data found in response");
    }
    const QStringList times = dashboardTexts(d, QStringLiteral("times"));
    // The answer's own times come first. Otherwise one label is made per count, so 24 counts on a
    // one-day range get 24 hour labels. With neither times nor a range the previous labels stay.
    if (!times.isEmpty())
        orderLabels = times;
    else if (range)
        orderLabels = DashboardController::orderLabelsFor(int(orderData.size()), *range);
}

void DashboardStats::readTotalMenuItems(const QJsonObject& d)
{
    // The same field readEnhancedStats fills, and the later read wins: after 42 there, an answer
    // here without the key leaves 0.
    totalMenuItems = int(JsonKinds::integer(d, QStringLiteral("total_menu_items")).value_or(0));
    qInfo().noquote() << QStringLiteral("Total Menu Items: %1").arg(totalMenuItems);
}

void DashboardStats::readTotalSales(const QJsonObject& d)
{
    const QJsonValue breakdown = d.value(QLatin1String("tax_breakdown"));
    // A breakdown that is missing or not a list empties the card instead of failing, unlike a bad
    // entry inside a list.
    if (!breakdown.isArray()) {
        taxBreakdown.clear();
        taxRows.clear();
        return;
    }
    const QList<QJsonObject> taxes = JsonKinds::objects(d, QStringLiteral("tax_breakdown"));
    QVariantList rows;
    for (qsizetype i = 0; i < taxes.size(); ++i)
        rows << JsonKinds::nested(
            QStringLiteral("tax_breakdown[%1]").arg(i), [&] { return dashboardTaxRow(taxes[i]); });
    // Both are set only after every row was built, so they keep the same length and order, and a
    // failing row leaves the old pair.
    taxBreakdown = taxes;
    taxRows = rows;
    qInfo().noquote() << QStringLiteral("Tax Breakdown Loaded: %1 components").arg(taxes.size());
}

void readDashboardAnswer(const ApiResponse& answer, const std::function<void(const QJsonObject&)>& read)
{
    if (!answer.success)
        return;
    // Must stay alive until the reader returns: it holds the raw body that the writtenAsDecimal
    // checks rely on, as the parsed data no longer shows how a number was written.
    const JsonKinds::DecimalScope decimals(answer.body.value_or(QByteArray()));
    const QJsonValue data = answer.data.value_or(QJsonValue(QJsonValue::Undefined));
    if (!data.isObject())
        JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
    JsonKinds::nested(QStringLiteral("data"), [&] { read(data.toObject()); });
}

void readDashboardAnswers(DashboardStats& stats, const DashboardAnswers& answers,
    const std::optional<DateRange>& range, const QString& symbol)
{
    // Nothing is caught here, so a wrong kind in the sales answer also leaves the order, menu and
    // tax answers of this load unread.
    readDashboardAnswer(answers.enhanced, [&](const QJsonObject& d) { stats.readEnhancedStats(d, symbol); });
    readDashboardAnswer(answers.sales, [&](const QJsonObject& d) { stats.readSalesSummary(d); });
    readDashboardAnswer(answers.orders, [&](const QJsonObject& d) { stats.readOrderStats(d, range); });
    readDashboardAnswer(answers.menu, [&](const QJsonObject& d) { stats.readTotalMenuItems(d); });
    readDashboardAnswer(answers.tax, [&](const QJsonObject& d) { stats.readTotalSales(d); });
}
