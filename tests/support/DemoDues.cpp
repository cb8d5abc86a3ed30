/*
 * Serves customers' orders and the unpaid dues report from one fixed order table. What changes is
 * a set of settled order ids: a listener on incoming requests fills it from payment updates, and
 * both GET handlers consult it, so a paid order leaves the dues without the table being edited.
 * Order dates count back from Clock's current day, so the same orders stay equally old whenever
 * the tests run.
 */
#include "DemoDues.h"

#include "Clock.h"
#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QSet>

#include <memory>

namespace {

struct DemoDueOrder {
    int id;
    int customerId;
    int daysAgo;
    const char* time;
    double amount;
    int items;
    const char* type;
    bool paid;
};

// Customer 311 owes 18.75, 42.00 and 31.25, or 92.00 in all; the 23.50 order is paid from the
// start. The ages spread the orders so that the chosen range matters: a 30-day one leaves out
// order 9104, 40 days old.
const QList<DemoDueOrder>& demoDueOrders()
{
    static const QList<DemoDueOrder> orders {
        { 9101, 311, 2, "12:40:00", 18.75, 3, "Dine In", false },
        { 9102, 311, 9, "19:05:00", 42.00, 5, "Dine In", false },
        { 9103, 311, 12, "13:15:00", 23.50, 2, "Takeaway", true },
        { 9104, 311, 40, "20:30:00", 31.25, 4, "Dine In", false },
        { 9201, 312, 5, "11:10:00", 27.50, 6, "Takeaway", false },
        { 9202, 312, 16, "10:45:00", 15.00, 2, "Delivery", false },
        { 9203, 312, 21, "09:30:00", 64.00, 9, "Takeaway", true },
        { 9301, 313, 3, "18:20:00", 12.40, 1, "Takeaway", false },
    };
    return orders;
}

QString demoDueWhen(const DemoDueOrder& order)
{
    // Uses the same clock and day arithmetic as the range filter in the dues report, so a shown
    // date never disagrees with the filter.
    return Clock::instance().now().date().addDays(-order.daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + QLatin1String(order.time);
}

QString demoDueMoney(double amount)
{
    return QStringLiteral("$") + QString::number(amount, 'f', 2);
}

// The default covers 313, so a customer added to the table needs a case here and in
// demoDuePhone(), or it would appear under that customer's name and number.
const char* demoDueName(int customerId)
{
    switch (customerId) {
    case 311:
        return "Eleanor Whitfield";
    case 312:
        return "Harbour Books Ltd";
    default:
        return "Marcus Oyelaran";
    }
}

const char* demoDuePhone(int customerId)
{
    switch (customerId) {
    case 311:
        return "6035550142";
    case 312:
        return "6035550177";
    default:
        return "6035550118";
    }
}

// The back office's serial, as its order list gives it.
QString demoDueSerial(const DemoDueOrder& order)
{
    // Order 9101 becomes "1009101".
    return QString::number(1000000 + order.id);
}

// Paid is passed in rather than read from the order, because an order unpaid in the table may have
// been settled since.
QJsonObject demoDueRow(const DemoDueOrder& order, bool paid)
{
    return { { QStringLiteral("id"), order.id }, { QStringLiteral("order_serial_no"), demoDueSerial(order) },
        { QStringLiteral("order_datetime"), demoDueWhen(order) }, { QStringLiteral("order_items"), order.items },
        { QStringLiteral("order_type_text"), QLatin1String(order.type) },
        { QStringLiteral("total_currency_price"), demoDueMoney(order.amount) },
        { QStringLiteral("total_amount_price"), order.amount }, { QStringLiteral("payment_status"), paid ? 5 : 1 } };
}

} // namespace

void DemoDues::seed(FakeBackOffice& backOffice)
{
    // The lambdas below outlive this call and share ownership of the set. Each seeding makes a
    // new, empty one, so its handlers start with nothing settled.
    auto settled = std::make_shared<QSet<int>>();
    // The outlet's payment update answers; the orders it names are paid here.
    QObject::connect(&backOffice, &FakeBackOffice::requestReceived, &backOffice, [settled](const RecordedRequest& r) {
        // Other requests pass through here too, so the method and the end of the path are checked;
        // any prefix before that path is accepted.
        if (r.method != "POST" || !r.path.endsWith(QStringLiteral("/frontend/customer/order/payment-update")))
            return;
        // Paying the same order twice changes nothing in a set, and a body without order_ids gives
        // an empty array and no change.
        for (const QJsonValue& id : r.json().value(QStringLiteral("order_ids")).toArray())
            settled->insert(id.toInt());
    });
    backOffice.on("GET", QStringLiteral("/pos/customer/{id}/orders"), [settled](const RecordedRequest& r) {
        const int customerId = r.pathParams.value(QStringLiteral("id")).toInt();
        // Only the exact value "1" hides paid orders. Without it a customer's whole list is
        // returned, each with its current payment status.
        const bool unpaidOnly = r.query.queryItemValue(QStringLiteral("unpaid")) == QLatin1String("1");
        QJsonArray rows;
        for (const DemoDueOrder& order : demoDueOrders()) {
            const bool paid = order.paid || settled->contains(order.id);
            if (order.customerId == customerId && !(unpaidOnly && paid))
                rows.append(demoDueRow(order, paid));
        }
        return FakeResponse::json({ { QStringLiteral("data"), rows } });
    });
    backOffice.on("GET", QStringLiteral("/pos/customer-dues"), [settled](const RecordedRequest& r) {
        const QDate from = QDate::fromString(r.query.queryItemValue(QStringLiteral("from_date")), Qt::ISODate);
        const QDate to = QDate::fromString(r.query.queryItemValue(QStringLiteral("to_date")), Qt::ISODate);
        QJsonArray entries;
        double grand = 0;
        // The list fixes the order of the report and must include any customer added to the table,
        // or their dues would be missing.
        for (const int customerId : { 311, 312, 313 }) {
            QJsonArray ids;
            QJsonArray orders;
            double total = 0;
            for (const DemoDueOrder& order : demoDueOrders()) {
                const QDate day = Clock::instance().now().date().addDays(-order.daysAgo);
                // Both ends of the range count. Over the last 30 days customer 311 owes 60.75 and
                // the grand total is 115.65; once order 9101 is settled they fall to 42.00 and
                // 96.90.
                if (order.customerId != customerId || order.paid || settled->contains(order.id) || day < from || day > to)
                    continue;
                ids.append(order.id);
                // The date text is cut to 16 characters, which drops the seconds and leaves a form
                // like "2025-03-08 12:40".
                orders.append(QJsonObject { { QStringLiteral("id"), order.id },
                    { QStringLiteral("order_serial_no"), demoDueSerial(order) },
                    { QStringLiteral("order_datetime"), demoDueWhen(order).left(16) }, { QStringLiteral("total"), order.amount },
                    { QStringLiteral("total_formatted"), demoDueMoney(order.amount) }, { QStringLiteral("order_items"), order.items },
                    { QStringLiteral("order_type_text"), QLatin1String(order.type) } });
                total += order.amount;
            }
            // A customer with nothing due gets no entry, so total_customers counts only those who
            // still owe.
            if (ids.isEmpty())
                continue;
            grand += total;
            entries.append(QJsonObject { { QStringLiteral("customer_id"), customerId },
                { QStringLiteral("customer_name"), QLatin1String(demoDueName(customerId)) },
                { QStringLiteral("customer_phone"), QLatin1String(demoDuePhone(customerId)) },
                { QStringLiteral("country_code"), QStringLiteral("+1") }, { QStringLiteral("total_due"), total },
                { QStringLiteral("order_count"), ids.size() }, { QStringLiteral("order_ids"), ids },
                { QStringLiteral("orders"), orders } });
        }
        return FakeResponse::json({ { QStringLiteral("status"), true }, { QStringLiteral("data"), entries },
            { QStringLiteral("summary"),
                QJsonObject { { QStringLiteral("total_due"), grand }, { QStringLiteral("total_customers"), entries.size() } } },
            { QStringLiteral("message"), QStringLiteral("Customer dues") } });
    });
}
