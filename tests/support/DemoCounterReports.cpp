/*
 * Produces a made-up counter sales report and a fixed stock list, and serves both over the fake
 * back office. counterReport() works from the bottom up: staff rows are summed into days, days
 * into the summary, and the summary total is split into payment methods, so the figures on every
 * level agree. Amounts go out as raw numbers, many with a formatted "_fmt" twin made by
 * demoCounterGrouped(). Nothing is stored between requests; the same dates give the same report.
 */
#include "DemoCounterReports.h"

#include "FakeBackOffice.h"

#include <QLocale>

namespace {
// The locale is fixed so the text does not depend on the machine's settings: 1526.85 always
// becomes "1,526.85".
QString demoCounterGrouped(double value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 2);
}

QJsonObject demoCounterPerson(int id, const char* name, int orders, double sales, int cancels = 0,
    double cancelled = 0, double discount = 0)
{
    return { { QStringLiteral("creator_id"), id }, { QStringLiteral("employee_name"), QLatin1String(name) },
        { QStringLiteral("order_count"), orders }, { QStringLiteral("total_sales"), sales },
        { QStringLiteral("total_sales_fmt"), demoCounterGrouped(sales) },
        { QStringLiteral("cancel_count"), cancels }, { QStringLiteral("cancel_amount"), cancelled },
        { QStringLiteral("cancel_amount_fmt"), demoCounterGrouped(cancelled) },
        { QStringLiteral("discount_amount"), discount },
        { QStringLiteral("discount_amount_fmt"), demoCounterGrouped(discount) } };
}

// A null opening leaves the opening_stock key out altogether instead of sending null, as the cold
// brew row does; current is inserted as given.
QJsonObject demoStockRow(const char* name, QJsonValue opening, double closing, QJsonValue current,
    const char* unit)
{
    QJsonObject row { { QStringLiteral("item_name"), QLatin1String(name) },
        { QStringLiteral("location_name"), QStringLiteral("Front Counter") },
        { QStringLiteral("unit"), QLatin1String(unit) }, { QStringLiteral("closing_stock"), closing },
        { QStringLiteral("current_stock"), current } };
    if (!opening.isNull())
        row.insert(QStringLiteral("opening_stock"), opening);
    return row;
}

// A missing or malformed date falls back quietly, so the report routes answer without any query at
// all.
QDate demoCounterDate(const RecordedRequest& request, const char* key, const QDate& fallback)
{
    const QDate date = QDate::fromString(request.query.queryItemValue(QLatin1String(key)), Qt::ISODate);
    return date.isValid() ? date : fallback;
}
}

namespace DemoCounterReports {

// The rows cover the seven days ending at to, whatever the range asked for; from is only echoed in
// from_date. Over the week they add up to 115 orders and 1526.85 in sales.
QJsonObject counterReport(const QDate& from, const QDate& to)
{
    QJsonArray days;
    double total = 0, cancelTotal = 0, discountTotal = 0;
    int orders = 0, cancels = 0;
    // Counting down puts the oldest day first: with to at 2025-03-07 the rows run from 2025-03-01
    // to 2025-03-07.
    for (int i = 6; i >= 0; --i) {
        const QDate date = to.addDays(-i);
        QJsonArray staff;
        // Every third day two people share the counter.
        if (i % 3 == 0) {
            // Taken for i = 6, 3 and 0, so the last day is always a shared one. Such a day comes
            // to 23 orders and 308.15 in sales, with one cancellation of 6.20.
            staff << demoCounterPerson(101, "Maya Fernandes", 14, 186.40, 1, 6.20, 3.50)
                  << demoCounterPerson(102, "Ravi Menon", 9, 121.75);
        } else {
            // Odd i (5 and 1) gives employee 103, even i (4 and 2) gives employee 101, who then
            // has a discount but no cancellation.
            staff << (i % 2 ? demoCounterPerson(103, "Ana Souza", 11, 142.30)
                            : demoCounterPerson(101, "Maya Fernandes", 12, 158.90, 0, 0, 2.00));
        }
        int dayOrders = 0, dayCancels = 0;
        double daySales = 0, dayCancelled = 0, dayDiscount = 0;
        // Reads the figures back from the staff rows, so editing a person above carries through to
        // the day and the summary.
        for (const QJsonValue& person : staff) {
            const QJsonObject p = person.toObject();
            dayOrders += p.value(QStringLiteral("order_count")).toInt();
            daySales += p.value(QStringLiteral("total_sales")).toDouble();
            dayCancels += p.value(QStringLiteral("cancel_count")).toInt();
            dayCancelled += p.value(QStringLiteral("cancel_amount")).toDouble();
            dayDiscount += p.value(QStringLiteral("discount_amount")).toDouble();
        }
        orders += dayOrders;
        total += daySales;
        cancels += dayCancels;
        cancelTotal += dayCancelled;
        discountTotal += dayDiscount;
        days << QJsonObject { { QStringLiteral("date"), date.toString(Qt::ISODate) },
            { QStringLiteral("order_count"), dayOrders }, { QStringLiteral("total_sales"), daySales },
            { QStringLiteral("total_sales_fmt"), demoCounterGrouped(daySales) },
            { QStringLiteral("cancel_count"), dayCancels }, { QStringLiteral("cancel_amount"), dayCancelled },
            { QStringLiteral("discount_amount"), dayDiscount },
            { QStringLiteral("discount_amount_fmt"), demoCounterGrouped(dayDiscount) },
            { QStringLiteral("employees"), staff } };
    }
    // Only discounts are taken off, 1526.85 - 14.50 = 1512.35; cancelled amounts are reported
    // separately and leave net sales alone.
    const double net = total - discountTotal;
    // Guards the division should the rows ever hold no orders; here it is 1526.85 / 115, shown as
    // 13.28.
    const double average = orders ? total / orders : 0;
    const QJsonObject summary { { QStringLiteral("total_sales"), total },
        { QStringLiteral("total_sales_fmt"), demoCounterGrouped(total) }, { QStringLiteral("net_sales"), net },
        { QStringLiteral("net_sales_fmt"), demoCounterGrouped(net) }, { QStringLiteral("total_orders"), orders },
        { QStringLiteral("avg_order_value"), average },
        { QStringLiteral("avg_order_value_fmt"), demoCounterGrouped(average) },
        { QStringLiteral("cancel_count"), cancels }, { QStringLiteral("cancel_amount"), cancelTotal },
        { QStringLiteral("discount_amount"), discountTotal },
        { QStringLiteral("discount_amount_fmt"), demoCounterGrouped(discountTotal) },
        { QStringLiteral("due_order_count"), 1 }, { QStringLiteral("due_amount"), 24.60 },
        { QStringLiteral("due_amount_fmt"), demoCounterGrouped(24.60) } };
    // Card is the remainder and not a second percentage, so the two parts add up to the total:
    // 916.11 and 610.74.
    const double cash = total * 0.6, card = total - cash;
    // The card count is fixed at 30 and cash takes the other 85, so the weekly order count must
    // stay at 30 or more to keep the cash count from going negative.
    const QJsonArray payments {
        QJsonObject { { QStringLiteral("method"), QStringLiteral("Cash") }, { QStringLiteral("order_count"), orders - 30 },
            { QStringLiteral("amount"), cash }, { QStringLiteral("amount_fmt"), demoCounterGrouped(cash) } },
        QJsonObject { { QStringLiteral("method"), QStringLiteral("Card") }, { QStringLiteral("order_count"), 30 },
            { QStringLiteral("amount"), card }, { QStringLiteral("amount_fmt"), demoCounterGrouped(card) } } };
    return { { QStringLiteral("counter"), QJsonObject { { QStringLiteral("device_name"), QStringLiteral("Front Counter") } } },
        { QStringLiteral("from_date"), from.toString(Qt::ISODate) },
        { QStringLiteral("to_date"), to.toString(Qt::ISODate) }, { QStringLiteral("summary"), summary },
        { QStringLiteral("payment_methods"), payments }, { QStringLiteral("days"), days } };
}

// The rows mix whole pieces with fractional kg and L amounts, include one item sold down to zero,
// and have closing equal to current stock throughout.
QJsonArray stockRows()
{
    return { demoStockRow("Butter Croissant", 30, 4, 4, "pcs"),
        demoStockRow("Blueberry Muffin", 24, 7, 7, "pcs"), demoStockRow("Cinnamon Roll", 18, 0, 0, "pcs"),
        demoStockRow("Chocolate Truffle Cake", 3.5, 2.25, 2.25, "kg"),
        demoStockRow("Chicken Club", 15, 7, 7, "pcs"), demoStockRow("Caprese Panini", 15, 9, 9, "pcs"),
        demoStockRow("Cold Brew Concentrate", QJsonValue(), 3.5, 3.5, "L"),
        demoStockRow("Almond Biscotti", 40, 22, 22, "pcs") };
}

void seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/admin/counter-sales-report/detail"), [](const RecordedRequest& request) {
        // to is resolved first because it is the fallback for from: a request with neither date
        // reports from and to as today.
        const QDate to = demoCounterDate(request, "to_date", QDate::currentDate());
        const QDate from = demoCounterDate(request, "from_date", to);
        return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
            { QStringLiteral("message"), QStringLiteral("Counter sales report") },
            { QStringLiteral("data"), counterReport(from, to) } });
    });
    backOffice.on("GET", QStringLiteral("/admin/reports/location-stock"), [](const RecordedRequest&) {
        return FakeResponse::json(QJsonObject { { QStringLiteral("success"), true },
            { QStringLiteral("data"), stockRows() } });
    });
}

}
