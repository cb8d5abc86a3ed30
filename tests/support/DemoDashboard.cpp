/*
 * Answers the demo dashboard's requests with figures computed from the dates in the query, so
 * nothing about sales is stored. A sales handler first reads the range, then builds a series of
 * orders and sales from it, then takes totals or arrays from that series, which keeps the separate
 * cards in step for the same range. Platforms, dishes and the menu item count are fixed. The one
 * piece of shared state is the store's open flag: the status POST writes it, the platform answer
 * reads it, and seeding puts it back to open.
 */
#include "DemoDashboard.h"

#include "FakeBackOffice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

namespace {
struct DemoDashboardState {
    bool storeOpen = true;
};

// The function-local static is built on first use and lives as long as the process, so every
// FakeBackOffice in one test program shares the same flag.
DemoDashboardState& dashboardState()
{
    static DemoDashboardState s;
    return s;
}

// The US locale groups thousands, so 1234.5 becomes "$1,234.50". The fixed locale keeps the text
// the same whatever the machine's own settings are.
QString demoDashboardMoney(double value)
{
    return QStringLiteral("$") + QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 2);
}

// The range the terminal asked for, in local dates; today without one.
struct DemoDashboardRange {
    QDate first;
    QDate last;
    bool oneDay() const { return first == last; }
};

DemoDashboardRange demoDashboardRange(const RecordedRequest& request)
{
    // The conversion to local time comes before the date is taken: an instant given in UTC near
    // midnight may belong to the neighbouring local day. An absent or malformed parameter gives an
    // invalid QDateTime, which the check below catches.
    const auto at = [&request](const char* key) {
        return QDateTime::fromString(request.query.queryItemValue(QLatin1String(key)), Qt::ISODateWithMs).toLocalTime();
    };
    const QDateTime first = at("first_date");
    const QDateTime last = at("last_date");
    // One bad end is enough to drop both, so the caller gets either the full requested range or
    // today, and first is never after last.
    if (!first.isValid() || !last.isValid() || last < first)
        return { QDate::currentDate(), QDate::currentDate() };
    return { first.date(), last.date() };
}

// A steady but uneven figure for a day, the same on every run.
int demoDashboardSpread(const QDate& day, int salt, int range)
{
    // A present-day Julian day is about 2.46 million, so the product is near 19 billion and needs
    // 64 bits. The salt gives one date several unrelated figures.
    const qint64 n = day.toJulianDay() * 7919 + salt * 104729;
    // The shift mixes higher bits into the low ones before the remainder is taken. For present-day
    // dates the result runs from 0 to range - 1, and range must not be zero.
    return int((n ^ (n >> 7)) % range);
}

// Orders of one opening hour (09:00 to 22:00), with the lunch and dinner rush.
int demoDashboardHourOrders(const QDate& day, int hour)
{
    // The last counted hour starts at 21:00 and ends at 22:00, hence 21 and not 22 as the bound.
    if (hour < 9 || hour > 21)
        return 0;
    // The conditional applies to the whole "or", so both rushes give 9. With the spread of 0 to 3
    // a rush hour has 9 to 12 orders and a quiet one 3 to 6; the hour is the salt, so hours of one
    // day differ.
    const int rush = (hour >= 12 && hour <= 14) || (hour >= 19 && hour <= 21) ? 9 : 3;
    return rush + demoDashboardSpread(day, hour, 4);
}

// Weekdays come to 70 to 114 orders, Saturdays and Sundays (days 6 and 7) to 100 to 144. This is
// worked out apart from the hourly figures, so a date's day count need not equal the sum of its
// hours.
int demoDashboardDayOrders(const QDate& day)
{
    return 70 + demoDashboardSpread(day, 1, 45) + (day.dayOfWeek() >= 6 ? 30 : 0);
}

constexpr double kDemoTicket = 18.4; // the average order

struct DemoDashboardSeries {
    QJsonArray sales;
    QJsonArray orders;
    QJsonArray labels;
    int totalOrders = 0;
    double totalSales = 0;
};

// Builds the three arrays in step, one entry per hour or day, and sums the totals from the same
// values. Index n therefore means the same hour or day in sales, orders and labels.
DemoDashboardSeries demoDashboardSeries(const DemoDashboardRange& range)
{
    DemoDashboardSeries s;
    const auto add = [&s](int orders, double sales, const QString& label) {
        s.orders.append(orders);
        s.sales.append(sales);
        s.labels.append(label);
        s.totalOrders += orders;
        s.totalSales += sales;
    };
    // A single day always yields 24 entries; closed hours stay in as zeros so that the position in
    // the array is the hour itself.
    if (range.oneDay()) {
        for (int hour = 0; hour < 24; ++hour) {
            const int orders = demoDashboardHourOrders(range.first, hour);
            // Sales are rounded to cents before they are summed, so the total matches the entries.
            // 11 orders give 11 * 18.4 = 202.4, and hour 9 is labelled "09:00".
            add(orders, qRound(orders * kDemoTicket * 100) / 100.0,
                QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
        }
        return s;
    }
    // The size check stops after 400 days, which bounds the answer for a very long range; the
    // totals then cover those first 400 days only.
    for (QDate day = range.first; day <= range.last && s.orders.size() < 400; day = day.addDays(1)) {
        const int orders = demoDashboardDayOrders(day);
        // Salt 2 varies the average order by 0 to 2.9, so a day's ticket lies between 18.4 and
        // 21.3 and sales don't simply mirror the order count.
        add(orders, qRound(orders * (kDemoTicket + demoDashboardSpread(day, 2, 30) / 10.0) * 100) / 100.0,
            QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("d MMM")));
    }
    return s;
}

// Derives each card from the order and sales totals. The counts use integer division, so 103
// orders give 8 coupons worth $24.00, 2 cancellations, and 20 charged deliveries at 2.5, or
// $50.00.
FakeResponse demoDashboardEnhanced(const RecordedRequest& request)
{
    const DemoDashboardSeries s = demoDashboardSeries(demoDashboardRange(request));
    const double sales = s.totalSales;
    // With no orders both shares are 0, rather than a digital share of 100 percent of nothing.
    const double cashShare = s.totalOrders ? 38.5 : 0;
    const int coupons = s.totalOrders / 12;
    const int points = s.totalOrders * 6;
    return FakeResponse::envelope(QJsonObject {
        { QStringLiteral("total_sales"), demoDashboardMoney(sales) },
        { QStringLiteral("total_tax"), demoDashboardMoney(sales * 0.05) },
        { QStringLiteral("total_discount"), demoDashboardMoney(sales * 0.02) },
        { QStringLiteral("total_delivery_charge"), demoDashboardMoney(s.totalOrders / 5 * 2.5) },
        { QStringLiteral("total_orders"), s.totalOrders },
        { QStringLiteral("total_cancelled_orders"), s.totalOrders / 40 },
        { QStringLiteral("total_menu_items"), 48 },
        { QStringLiteral("payment_stats"),
            QJsonObject { { QStringLiteral("cash_total"), demoDashboardMoney(sales * cashShare / 100) },
                { QStringLiteral("cash_percentage"), cashShare },
                { QStringLiteral("digital_total"), demoDashboardMoney(sales - sales * cashShare / 100) },
                { QStringLiteral("digital_percentage"), s.totalOrders ? 100 - cashShare : 0.0 } } },
        { QStringLiteral("coupon_stats"),
            QJsonObject { { QStringLiteral("total_coupons_claimed"), coupons },
                { QStringLiteral("total_discount_amount"), demoDashboardMoney(coupons * 3.0) } } },
        { QStringLiteral("loyalty_stats"),
            QJsonObject { { QStringLiteral("total_points_redeemed"), points },
                { QStringLiteral("points_equivalent_amount"), demoDashboardMoney(points / 100.0) } } } });
}

FakeResponse demoDashboardTaxes(const RecordedRequest& request)
{
    // Each of the two taxes takes half of the 5 percent that the enhanced figures report as total
    // tax: sales of 2000 give $50.00 twice against $100.00 there. Change the two rates together.
    const double tax = demoDashboardSeries(demoDashboardRange(request)).totalSales * 0.025;
    QJsonArray taxes;
    for (const char* name : { "CGST", "SGST" })
        taxes.append(QJsonObject { { QStringLiteral("tax_name"), QLatin1String(name) },
            { QStringLiteral("tax_group_name"), QStringLiteral("GST 5%") }, { QStringLiteral("tax_rate"), 2.5 },
            { QStringLiteral("tax_type_symbol"), QStringLiteral("%") },
            { QStringLiteral("tax_amount_formatted"), demoDashboardMoney(tax) } });
    return FakeResponse::envelope(QJsonObject { { QStringLiteral("tax_breakdown"), taxes } });
}

// The order count is the sum of the four states, so the breakdown always adds up. Five orders make
// 108.00 in revenue, split into 21.60 commission and 86.40 net.
QJsonObject demoPlatform(int id, const char* name, bool active, int pending, int accepted, int ready, int out)
{
    const int orders = pending + accepted + ready + out;
    const double revenue = orders * 21.6;
    return { { QStringLiteral("platform_id"), id }, { QStringLiteral("platform_name"), QLatin1String(name) },
        { QStringLiteral("platform_key"), QString::fromLatin1(name).toLower() },
        { QStringLiteral("logo_url"), QJsonValue::Null }, { QStringLiteral("active_orders_count"), orders },
        { QStringLiteral("total_revenue"), demoDashboardMoney(revenue) },
        { QStringLiteral("total_commission"), demoDashboardMoney(revenue * 0.2) },
        { QStringLiteral("net_revenue"), demoDashboardMoney(revenue * 0.8) }, { QStringLiteral("is_active"), active },
        { QStringLiteral("status_breakdown"),
            QJsonObject { { QStringLiteral("pending"), pending }, { QStringLiteral("accepted"), accepted },
                { QStringLiteral("ready"), ready }, { QStringLiteral("out_for_delivery"), out } } } };
}

FakeResponse demoAggregators(const RecordedRequest&)
{
    // These give 5 and 1 active orders. The totals below are written out as 6 and don't follow
    // from the platforms, so a changed count here needs a change there too.
    const QJsonArray platforms { demoPlatform(1, "Swiggy", true, 2, 1, 1, 1), demoPlatform(2, "Zomato", false, 0, 1, 0, 0) };
    return FakeResponse::envelope(QJsonObject { { QStringLiteral("total_active_orders"), 6 },
        { QStringLiteral("total_active_revenue"), demoDashboardMoney(6 * 21.6) },
        { QStringLiteral("integrated_platforms_count"), 2 },
        { QStringLiteral("store_status"), dashboardState().storeOpen ? QStringLiteral("open") : QStringLiteral("closed") },
        { QStringLiteral("aggregators"), platforms } });
}

FakeResponse demoStoreStatus(const RecordedRequest& request)
{
    // Only a real JSON boolean is accepted. A missing key, a number or a string gets the 422
    // answer and leaves the remembered state as it was.
    const QJsonValue open = request.json().value(QLatin1String("is_open"));
    if (!open.isBool())
        return FakeResponse::failure(422, QStringLiteral("is_open is required"));
    dashboardState().storeOpen = open.toBool();
    return FakeResponse::json(QJsonObject { { QStringLiteral("success"), true },
        { QStringLiteral("message"), open.toBool() ? QStringLiteral("Store is now online") : QStringLiteral("Store is now offline") } });
}

QJsonArray demoDashboardItems(const QList<QPair<const char*, double>>& dishes, int firstId)
{
    QJsonArray items;
    // The id is taken before the dish is appended, so the first one gets firstId itself and five
    // dishes from 101 end at 105.
    for (const auto& [name, price] : dishes)
        items.append(QJsonObject { { QStringLiteral("id"), firstId + items.size() },
            { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("category_name"), QStringLiteral("Mains") },
            { QStringLiteral("currency_price"), demoDashboardMoney(price) },
            { QStringLiteral("convert_price"), QString::number(price, 'f', 2) }, { QStringLiteral("thumb"), QString() } });
    return items;
}
} // namespace

void DemoDashboard::seed(FakeBackOffice& backOffice)
{
    // Without this reset a store closed by an earlier test would still be closed after seeding
    // again.
    dashboardState() = {};
    backOffice.on("GET", QStringLiteral("/admin/dashboard/enhanced-stats"), &demoDashboardEnhanced);
    // The handler computes the series on each request, unlike the menu count and dish lists, whose
    // answers are built once while seeding. For a single day per_day_sales holds hours.
    backOffice.on("GET", QStringLiteral("/admin/dashboard/sales-summary"), [](const RecordedRequest& r) {
        const DemoDashboardSeries s = demoDashboardSeries(demoDashboardRange(r));
        return FakeResponse::envelope(
            QJsonObject { { QStringLiteral("per_day_sales"), s.sales }, { QStringLiteral("labels"), s.labels } });
    });
    // Counts only: the terminal names the hours or days itself.
    backOffice.on("GET", QStringLiteral("/admin/dashboard/order-stats"), [](const RecordedRequest& r) {
        return FakeResponse::envelope(
            QJsonObject { { QStringLiteral("total_orders"), demoDashboardSeries(demoDashboardRange(r)).orders } });
    });
    backOffice.on("GET", QStringLiteral("/admin/dashboard/total-menu-items"),
        FakeResponse::envelope(QJsonObject { { QStringLiteral("total_menu_items"), 48 } }));
    backOffice.on("GET", QStringLiteral("/admin/dashboard/total-sales"), &demoDashboardTaxes);
    backOffice.on("GET", QStringLiteral("/admin/dashboard/active-aggregator-orders"), &demoAggregators);
    backOffice.on("POST", QStringLiteral("/admin/urbanpiper/update-store-status"), &demoStoreStatus);
    backOffice.on("GET", QStringLiteral("/admin/dashboard/popular-items"),
        FakeResponse::envelope(demoDashboardItems({ { "Masala Dosa", 6.5 }, { "Paneer Butter Masala", 11.0 },
                                                        { "Veg Biryani", 9.5 }, { "Filter Coffee", 2.5 },
                                                        { "Gulab Jamun", 3.75 } },
            1)));
    // Ids start at 101 to stay clear of the popular dishes, which use 1 to 5.
    backOffice.on("GET", QStringLiteral("/admin/dashboard/featured-items"),
        FakeResponse::envelope(demoDashboardItems({ { "Chef's Thali", 14.0 }, { "Mango Lassi", 4.25 },
                                                        { "Hyderabadi Biryani", 12.5 }, { "Chole Bhature", 8.0 },
                                                        { "Rasmalai", 4.5 } },
            101)));
}
