/*
 * Serves a fixed end-of-shift report for the demo outlet on GET /pos/end-shift-report. seed()
 * registers a handler that asks the till callback for the session on each request and passes it to
 * report(), which sets it beside constant sales, payment and stock figures. Only the dates and the
 * till session vary between replies. cashSales() exposes the cash constant, so callers need no
 * copy of it.
 */
#include "DemoShiftReport.h"

#include "FakeBackOffice.h"

#include <QDate>
#include <QJsonArray>
#include <QLocale>

namespace {
// The locale is fixed so that the text doesn't follow the machine's settings: 1234.5 gives
// "1,234.50".
QString grouped(double value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 2);
}

QJsonObject payment(const char* method, int orders, double amount)
{
    return { { QStringLiteral("method"), QLatin1String(method) },
        { QStringLiteral("order_count"), orders }, { QStringLiteral("amount"), amount },
        { QStringLiteral("amount_fmt"), grouped(amount) } };
}

// Closing and current stock are both opening less used, so a row can't contradict itself: 12 kg of
// beans less 1.75 gives 10.25, and 30 croissants less 30 gives a sold-out row.
QJsonObject stock(const char* name, const char* location, double opening, double used,
    const char* unit, const char* type = "production_item")
{
    const double current = opening - used;
    return { { QStringLiteral("item_name"), QLatin1String(name) },
        { QStringLiteral("location_name"), QLatin1String(location) },
        { QStringLiteral("opening_stock"), opening }, { QStringLiteral("consumed_qty"), used },
        { QStringLiteral("closing_stock"), current }, { QStringLiteral("current_stock"), current },
        { QStringLiteral("unit"), QLatin1String(unit) }, { QStringLiteral("item_type"), QLatin1String(type) } };
}

constexpr double kCashSales = 268.40;
}

namespace DemoShiftReport {

double cashSales() { return kCashSales; }

// Anything but an object, undefined included, becomes an explicit null. QJsonObject::insert
// removes the key for an undefined value, so this keeps till_session in the report.
QJsonValue tillCard(const QJsonValue& session)
{
    // The demo's till keeps its figures and their texts as the report
    // carries them.
    return session.isObject() ? session : QJsonValue(QJsonValue::Null);
}

QJsonObject report(const QJsonValue& till)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // These totals tie up with the payment rows: 268.40 + 196.35 + 34.20 + 13.80 due = 512.75, and
    // 24 + 19 + 3 orders + 1 due = 47. The average is 512.75 / 47, rounded to 10.91. Change one
    // figure and the others must follow.
    const QJsonObject summary { { QStringLiteral("total_sales"), 512.75 },
        { QStringLiteral("total_sales_fmt"), grouped(512.75) }, { QStringLiteral("net_sales"), 488.33 },
        { QStringLiteral("net_sales_fmt"), grouped(488.33) }, { QStringLiteral("total_orders"), 47 },
        { QStringLiteral("avg_order_value"), 10.91 }, { QStringLiteral("avg_order_value_fmt"), grouped(10.91) },
        { QStringLiteral("cancel_count"), 2 }, { QStringLiteral("cancel_amount"), 9.80 },
        { QStringLiteral("discount_amount"), 6.50 }, { QStringLiteral("discount_amount_fmt"), grouped(6.50) },
        { QStringLiteral("due_order_count"), 1 }, { QStringLiteral("due_amount"), 13.80 },
        { QStringLiteral("due_amount_fmt"), grouped(13.80) } };
    const QJsonArray payments { payment("Cash", 24, kCashSales), payment("Card", 19, 196.35),
        payment("Mobile Wallet", 3, 34.20) };
    const QJsonArray stockItems { stock("Espresso Beans", "Store Room", 12, 1.75, "kg", "raw_material"),
        stock("Whole Milk", "Counter Fridge", 24, 9.5, "L"), stock("Butter Croissant", "Counter", 30, 30, "pcs"),
        stock("Blueberry Muffin", "Counter", 24, 17, "pcs"), stock("Cinnamon Roll", "Counter", 18, 11, "pcs"),
        stock("Chicken Club", "Kitchen", 15, 8, "pcs"), stock("Caprese Panini", "Kitchen", 15, 6, "pcs"),
        stock("House Coffee Beans", "Store Room", 10, 0.5, "kg") };
    QJsonObject data { { QStringLiteral("counter"),
                           QJsonObject { { QStringLiteral("device_name"), QStringLiteral("Front Counter") } } },
        { QStringLiteral("employee"), QJsonObject { { QStringLiteral("name"), QStringLiteral("Maya Fernandes") } } },
        { QStringLiteral("from_date"), today }, { QStringLiteral("to_date"), today },
        { QStringLiteral("summary"), summary }, { QStringLiteral("payment_methods"), payments },
        { QStringLiteral("stock_items"), stockItems } };
    data.insert(QStringLiteral("till_session"), tillCard(till));
    return data;
}

void seed(FakeBackOffice& backOffice, std::function<QJsonValue()> till)
{
    // The callback runs per request, so a session opened or closed after seeding shows in the next
    // reply. Whatever it refers to must outlive the handler. An empty callback is reported as
    // null, since calling it would throw.
    backOffice.on("GET", QStringLiteral("/pos/end-shift-report"),
        [till = std::move(till)](const RecordedRequest&) {
            return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
                { QStringLiteral("message"), QStringLiteral("End of shift report") },
                { QStringLiteral("data"), report(till ? till() : QJsonValue(QJsonValue::Null)) } });
        });
}

}
