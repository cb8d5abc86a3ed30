#include "DemoPreOrders.h"

#include "Clock.h"
#include "DemoDelivery.h"
#include "FakeBackOffice.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {
QList<QJsonObject> s_demoPreOrders;
int s_demoPreOrderEdits = 0;

QString demoAmount(double amount)
{
    return QString::number(amount, 'f', 2);
}

// A new time on every change, even while the clock stands.
QString demoStamp()
{
    return Clock::instance()
        .nowUtc()
        .addMSecs(++s_demoPreOrderEdits)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

// Two lines sharing the total.
QJsonArray demoPreOrderItems(int id, double total)
{
    const double first = std::round(total * 60) / 100;
    return QJsonArray {
        QJsonObject { { QStringLiteral("id"), id * 10 }, { QStringLiteral("item_id"), 221 },
            { QStringLiteral("item_name"), QStringLiteral("Chicken Club Platter") }, { QStringLiteral("quantity"), 1 },
            { QStringLiteral("total_currency_price"), QStringLiteral("$") + demoAmount(first) } },
        QJsonObject { { QStringLiteral("id"), id * 10 + 1 }, { QStringLiteral("item_id"), 213 },
            { QStringLiteral("item_name"), QStringLiteral("Cinnamon Roll Box") }, { QStringLiteral("quantity"), 1 },
            { QStringLiteral("total_currency_price"), QStringLiteral("$") + demoAmount(total - first) } } };
}

QJsonObject demoPreOrder(int id, int dayOffset, const char* time, int type, int status,
    double total, double advance, const char* customer)
{
    const QDate day = Clock::instance().now().date().addDays(dayOffset);
    const double balance = total - advance;
    return QJsonObject { { QStringLiteral("id"), id },
        { QStringLiteral("order_serial_no"), QString::number(2000000 + id) },
        { QStringLiteral("status"), status },
        { QStringLiteral("status_name"), status == 4 ? QStringLiteral("Accept") : QStringLiteral("Pending") },
        { QStringLiteral("payment_status"), advance <= 0 ? 10 : (balance <= 0 ? 5 : 20) },
        { QStringLiteral("order_type"), type },
        { QStringLiteral("order_type_text"), type == 5 ? QStringLiteral("Delivery") : QStringLiteral("Takeaway") },
        { QStringLiteral("is_advance_order"), 5 },
        { QStringLiteral("order_datetime"),
            Clock::instance().now().addDays(-1).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) },
        { QStringLiteral("scheduled_at"), day.toString(Qt::ISODate) + QLatin1Char('T') + QLatin1String(time) },
        { QStringLiteral("total"), demoAmount(total) },
        { QStringLiteral("total_currency_price"), QStringLiteral("$") + demoAmount(total) },
        { QStringLiteral("advance_amount"), demoAmount(advance) },
        { QStringLiteral("balance_due"), demoAmount(balance) },
        { QStringLiteral("order_items"), demoPreOrderItems(id, total) },
        { QStringLiteral("customer"),
            QJsonObject { { QStringLiteral("id"), 400 + id % 10 }, { QStringLiteral("name"), QLatin1String(customer) } } },
        { QStringLiteral("updated_at"), demoStamp() } };
}

QJsonObject* demoPreOrderOf(const RecordedRequest& request)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    for (QJsonObject& order : s_demoPreOrders) {
        if (order.value(QStringLiteral("id")).toInt() == id)
            return &order;
    }
    return nullptr;
}

FakeResponse demoAnswer(const QJsonObject& order, const QString& message)
{
    return FakeResponse::json({ { QStringLiteral("success"), true }, { QStringLiteral("message"), message },
        { QStringLiteral("data"), order } });
}

// The change, unless the terminal's copy is older than the order.
FakeResponse demoChange(const RecordedRequest& request, const QString& message,
    const std::function<void(QJsonObject&, const QJsonObject&)>& apply)
{
    QJsonObject* order = demoPreOrderOf(request);
    if (!order)
        return FakeResponse::failure(404, QStringLiteral("Pre-order not found"));
    const QJsonObject body = request.json();
    const QJsonValue expected = body.value(QStringLiteral("expected_updated_at"));
    if (expected.isString() && expected != order->value(QStringLiteral("updated_at")))
        return FakeResponse::failure(409, QStringLiteral("This pre-order was changed on another till."));
    apply(*order, body);
    order->insert(QStringLiteral("updated_at"), demoStamp());
    return demoAnswer(*order, message);
}

// A pre-order the terminal made offline, placed once per key as the back
// office counts them: listed from then on, pending, with its advance.
FakeResponse demoPlacePreOrder(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    const QJsonValue key = body.value(QStringLiteral("client_order_key"));
    for (const QJsonObject& order : std::as_const(s_demoPreOrders)) {
        if (key.isString() && order.value(QStringLiteral("client_order_key")) == key)
            return demoAnswer(order, QStringLiteral("Pre-order created"));
    }
    int id = 7000;
    for (const QJsonObject& order : std::as_const(s_demoPreOrders))
        id = std::max(id, order.value(QStringLiteral("id")).toInt());
    ++id;
    const double total = body.value(QStringLiteral("total")).toVariant().toDouble();
    const double advance = body.value(QStringLiteral("advance_amount")).toVariant().toDouble();
    QJsonObject order = demoPreOrder(id, 0, "00:00:00", 10, 1, total, advance, "Walk-in");
    order.insert(QStringLiteral("scheduled_at"), body.value(QStringLiteral("scheduled_at")));
    order.insert(QStringLiteral("client_order_key"), key);
    order.insert(QStringLiteral("preorder_notes"), body.value(QStringLiteral("preorder_notes")));
    s_demoPreOrders.append(order);
    return demoAnswer(order, QStringLiteral("Pre-order created"));
}

FakeResponse demoPreOrderList(const RecordedRequest&)
{
    QJsonArray rows;
    for (QJsonObject order : s_demoPreOrders) {
        DemoDelivery::dressRow(order.value(QStringLiteral("id")).toInt(), order);
        rows.append(order);
    }
    return FakeResponse::json({ { QStringLiteral("data"), rows } });
}
} // namespace

void DemoPreOrders::reset()
{
    s_demoPreOrderEdits = 0;
    s_demoPreOrders = {
        demoPreOrder(7001, 1, "12:30:00", 10, 1, 48.00, 20.00, "Priya Shah"),
        demoPreOrder(7002, 2, "09:00:00", 10, 4, 30.00, 10.00, "Tom Baker"),
        demoPreOrder(7003, 3, "18:45:00", 5, 1, 64.50, 0.00, "Lena Ortiz"),
    };
    s_demoPreOrders[1].insert(QStringLiteral("preorder_confirmed_at"), demoStamp());
}

void DemoPreOrders::seed(FakeBackOffice& backOffice)
{
    reset();
    backOffice.on("GET", QStringLiteral("/admin/pre-order"), &demoPreOrderList);
    backOffice.on("GET", QStringLiteral("/admin/pre-order/upcoming"), &demoPreOrderList);
    backOffice.on("POST", QStringLiteral("/admin/pre-order"), &demoPlacePreOrder);
    backOffice.on("POST", QStringLiteral("/admin/pre-order/{id}/confirm"), [](const RecordedRequest& request) {
        QJsonObject* order = demoPreOrderOf(request);
        if (!order)
            return FakeResponse::failure(404, QStringLiteral("Pre-order not found"));
        order->insert(QStringLiteral("status"), 4);
        order->insert(QStringLiteral("status_name"), QStringLiteral("Accept"));
        order->insert(QStringLiteral("preorder_confirmed_at"), demoStamp());
        order->insert(QStringLiteral("updated_at"), demoStamp());
        return demoAnswer(*order, QStringLiteral("Pre-order confirmed"));
    });
    backOffice.on("POST", QStringLiteral("/admin/pre-order/{id}/change-status"), [](const RecordedRequest& request) {
        return demoChange(request, QStringLiteral("Status updated"), [](QJsonObject& order, const QJsonObject& body) {
            order.insert(QStringLiteral("status"), body.value(QStringLiteral("status")));
        });
    });
    backOffice.on("POST", QStringLiteral("/admin/pre-order/{id}/reschedule"), [](const RecordedRequest& request) {
        return demoChange(request, QStringLiteral("Pre-order rescheduled"), [](QJsonObject& order, const QJsonObject& body) {
            order.insert(QStringLiteral("scheduled_at"), body.value(QStringLiteral("scheduled_at")));
        });
    });
    backOffice.on("POST", QStringLiteral("/admin/pre-order/{id}/collect-balance"), [](const RecordedRequest& request) {
        return demoChange(request, QStringLiteral("Balance collected"), [](QJsonObject& order, const QJsonObject& body) {
            const double advance = order.value(QStringLiteral("advance_amount")).toString().toDouble()
                + body.value(QStringLiteral("amount")).toDouble();
            const double balance = std::max(0.0, order.value(QStringLiteral("total")).toString().toDouble() - advance);
            order.insert(QStringLiteral("advance_amount"), demoAmount(advance));
            order.insert(QStringLiteral("balance_due"), demoAmount(balance));
            order.insert(QStringLiteral("payment_status"), balance <= 0.01 ? 5 : 20);
        });
    });
}
