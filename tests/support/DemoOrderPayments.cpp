/*
 * Plays payments, refunds, complimentary items and payment links on demo orders by recording what
 * changed instead of editing the orders. The routes set up in seed write one DemoPaymentChange per
 * order id into a shared table, and shape and dress lay that record over an order they are given.
 * Cash goes to DemoTill as payments arrive and is paid out again on a refund. seed has to run
 * first, as it registers the routes and empties the table and the set of counted transactions.
 */
#include "DemoOrderPayments.h"

#include "Clock.h"
#include "DemoTill.h"
#include "FakeBackOffice.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace {
// What the routes changed on one order. A zero status or method, or an empty object or list, means
// untouched, and shape and dress skip it.
struct DemoPaymentChange {
    int paymentStatus = 0; // 0: as the order was
    int posPaymentMethod = 0;
    QJsonObject transaction;
    QJsonArray paymentLines;
    QJsonArray compLines;
    // Counts the link-status requests; the third one turns the order paid.
    int linkChecks = 0;
};

// Looking up with [] creates a blank record, which is why shape and dress use constFind. A
// reference to a record is only good until another one is inserted.
QHash<int, DemoPaymentChange>& demoPaymentChanges()
{
    static QHash<int, DemoPaymentChange> changes;
    return changes;
}

QString demoCompName(int itemId)
{
    static const QHash<int, const char*> names { { 201, "Espresso" }, { 202, "Cappuccino" }, { 203, "Flat White" },
        { 204, "Iced Latte" }, { 211, "Butter Croissant" }, { 212, "Blueberry Muffin" }, { 213, "Cinnamon Roll" },
        { 221, "Chicken Club" }, { 222, "Caprese Panini" }, { 223, "Tuna Melt" } };
    const char* name = names.value(itemId, nullptr);
    return name ? QLatin1String(name) : QStringLiteral("Item #%1").arg(itemId);
}

int demoMethodCode(const QString& method)
{
    // The match is exact, in upper case; anything but CASH and CARD gives 3, the code a paid link
    // stores too.
    return method == QLatin1String("CASH") ? 1 : method == QLatin1String("CARD") ? 2 : 3;
}

FakeResponse demoPaymentOk(QJsonObject body)
{
    body.insert(QStringLiteral("success"), true);
    return FakeResponse::json(body);
}

int demoOrderId(const RecordedRequest& request)
{
    return request.pathParams.value(QStringLiteral("id")).toInt();
}

// Transaction numbers whose cash the till has: a payment sent again is
// not counted again.
QSet<QString>& demoCountedTransactions()
{
    static QSet<QString> counted;
    return counted;
}

// The cash a payment update brings: its cash lines when split, else its
// amount when paid in cash.
double demoCashOf(const QJsonObject& body)
{
    // The method may come as the number 1 or as the word cash in any case.
    const auto isCash = [](const QJsonValue& method) {
        return method.toInt() == 1 || method.toString().compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0;
    };
    const QJsonArray lines = body.value(QStringLiteral("payments")).toArray();
    // Split lines take precedence over the overall amount: 10.00 by method 1 and 5.00 by card
    // count as 10.00.
    if (lines.isEmpty())
        return isCash(body.value(QStringLiteral("payment_method"))) ? body.value(QStringLiteral("amount")).toDouble() : 0;
    double cash = 0;
    for (const QJsonValue& line : lines)
        if (isCash(line[QStringLiteral("method")]))
            cash += line[QStringLiteral("amount")].toDouble();
    return cash;
}
} // namespace

namespace DemoOrderPayments {

void seed(FakeBackOffice& backOffice, FullOrder fullOrder)
{
    // Both tables are static and outlive a back office, so a new seeding has to drop the payments
    // of the last one.
    demoPaymentChanges().clear();
    demoCountedTransactions().clear();
    backOffice.on("POST", QStringLiteral("/frontend/customer/order/payment-update"), [](const RecordedRequest& r) {
        const QJsonObject body = r.json();
        const QString method = body.value(QStringLiteral("payment_method")).toString();
        const QJsonArray ids = body.value(QStringLiteral("order_ids")).toArray();
        const QString transaction = body.value(QStringLiteral("transaction_no")).toString();
        // A payment without a number cannot be recognised again and is counted each time. Only the
        // till is guarded; the records below are rewritten for a repeated payment too.
        if (transaction.isEmpty() || !demoCountedTransactions().contains(transaction)) {
            demoCountedTransactions().insert(transaction);
            // Several orders paid at once: the first one holds the cash.
            DemoTill::takeCash(demoCashOf(body), ids.isEmpty() ? 0 : ids.first().toInt());
        }
        // Each order gets the whole amount, not a share: 30.00 for two orders shows as 30.00 on
        // both.
        for (const QJsonValue& id : ids) {
            DemoPaymentChange& change = demoPaymentChanges()[id.toInt()];
            change.paymentStatus = 5;
            change.posPaymentMethod = demoMethodCode(method);
            change.transaction = QJsonObject { { QStringLiteral("transaction_no"), body.value(QStringLiteral("transaction_no")) },
                { QStringLiteral("amount"), QString::number(body.value(QStringLiteral("amount")).toDouble(), 'f', 2) },
                { QStringLiteral("payment_method"), method },
                { QStringLiteral("date"), Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) } };
            // Starts empty so that a second payment replaces the lines of the first instead of
            // adding to them.
            change.paymentLines = QJsonArray();
            for (const QJsonValue& line : body.value(QStringLiteral("payments")).toArray())
                change.paymentLines.append(QJsonObject { { QStringLiteral("method"), line[QStringLiteral("method")] },
                    { QStringLiteral("amount_formatted"),
                        QStringLiteral("$") + QString::number(line[QStringLiteral("amount")].toDouble(), 'f', 2) } });
        }
        return FakeResponse::json({ { QStringLiteral("status"), true }, { QStringLiteral("applied"), true },
            { QStringLiteral("message"), QStringLiteral("Payment updated successfully") } });
    });
    backOffice.on("POST", QStringLiteral("/pos/orders/{id}/change-payment-method"), [](const RecordedRequest& r) {
        // Only the recorded method changes; the till and the payment status stay as they are.
        // dress treats 0 as no change.
        demoPaymentChanges()[demoOrderId(r)].posPaymentMethod = r.json().value(QStringLiteral("pos_payment_method")).toInt();
        return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("Payment method updated") } });
    });
    backOffice.on("POST", QStringLiteral("/admin/pos-order/send-bill/{id}"), [](const RecordedRequest&) {
        return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("The bill was e-mailed to the customer") } });
    });
    backOffice.on("POST", QStringLiteral("/pos/orders/{id}/process-refund"), [](const RecordedRequest& r) {
        // The status has to be compared before it is set to 15 below, since that value is what
        // makes a repeated refund pay out nothing.
        DemoPaymentChange& change = demoPaymentChanges()[demoOrderId(r)];
        // The drawer pays back the cash the order brought, once.
        if (change.paymentStatus != 15)
            DemoTill::payOut(DemoTill::cashTakenFor(demoOrderId(r)));
        change.paymentStatus = 15;
        return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("Refund initiated successfully") } });
    });
    // fullOrder is captured by value, as the handler runs after seed has returned.
    backOffice.on("POST", QStringLiteral("/pos/orders/{id}/add-comp-item"), [fullOrder](const RecordedRequest& r) {
        const int id = demoOrderId(r);
        const QJsonObject body = r.json();
        const int itemId = body.value(QStringLiteral("item_id")).toInt();
        DemoPaymentChange& change = demoPaymentChanges()[id];
        // The line id is the order id times ten, plus 8, plus the number of lines so far: order
        // 5003 gives 50038, then 50039.
        change.compLines.append(QJsonObject { { QStringLiteral("id"), id * 10 + 8 + int(change.compLines.size()) },
            { QStringLiteral("item_id"), itemId }, { QStringLiteral("item_name"), demoCompName(itemId) },
            { QStringLiteral("quantity"), 1 }, { QStringLiteral("price"), QStringLiteral("$0.00") },
            { QStringLiteral("total_currency_price"), QStringLiteral("$0.00") }, { QStringLiteral("is_comp"), true },
            { QStringLiteral("comp_reason"), body.value(QStringLiteral("comp_reason")) } });
        // Asked for after the line is recorded, so that an order passed through dress already
        // contains it.
        const QJsonObject order = fullOrder(id);
        if (order.isEmpty())
            return FakeResponse::failure(404, QStringLiteral("Order not found"));
        return FakeResponse::json({ { QStringLiteral("data"), order } });
    });
    backOffice.on("GET", QStringLiteral("/waiter/payment/options"), [](const RecordedRequest&) {
        return demoPaymentOk({ { QStringLiteral("payment_link"), true }, { QStringLiteral("upi_qr"), false },
            { QStringLiteral("can_send"), true }, { QStringLiteral("gateway"), QStringLiteral("razorpay") } });
    });
    backOffice.on("POST", QStringLiteral("/waiter/payment/link/{id}"), [](const RecordedRequest& r) {
        return demoPaymentOk({ { QStringLiteral("link"),
            QJsonObject { { QStringLiteral("short_url"), QStringLiteral("https://pay.demo.brelvo.app/l/%1").arg(demoOrderId(r)) } } } });
    });
    // Paid online at the third check of the order's link.
    backOffice.on("GET", QStringLiteral("/waiter/payment/link-status/{id}"), [](const RecordedRequest& r) {
        DemoPaymentChange& change = demoPaymentChanges()[demoOrderId(r)];
        // False, false, then true from the third check on. With the status already 5 nothing is
        // written, so a method recorded by an earlier payment is kept. No cash goes to the till.
        const bool paid = ++change.linkChecks >= 3;
        if (paid && change.paymentStatus != 5) {
            change.paymentStatus = 5;
            change.posPaymentMethod = 3;
        }
        return demoPaymentOk({ { QStringLiteral("payment_status"), QJsonObject { { QStringLiteral("is_paid"), paid } } } });
    });
}

void shape(int id, int& paymentStatus)
{
    // An order without a record, or with one that left the status alone, keeps the caller's value.
    const auto it = demoPaymentChanges().constFind(id);
    if (it != demoPaymentChanges().constEnd() && it->paymentStatus != 0)
        paymentStatus = it->paymentStatus;
}

void dress(int id, QJsonObject& order)
{
    const auto it = demoPaymentChanges().constFind(id);
    if (it == demoPaymentChanges().constEnd())
        return;
    if (it->posPaymentMethod != 0)
        order.insert(QStringLiteral("pos_payment_method"), it->posPaymentMethod);
    if (!it->transaction.isEmpty())
        order.insert(QStringLiteral("transaction"), it->transaction);
    if (!it->paymentLines.isEmpty())
        order.insert(QStringLiteral("payment_lines"), it->paymentLines);
    if (!it->compLines.isEmpty()) {
        // Adds to the order's own lines, so dress belongs on a freshly built order; a second run
        // on the same object would repeat the complimentary lines.
        QJsonArray items = order.value(QStringLiteral("order_items")).toArray();
        for (const QJsonValue& line : it->compLines)
            items.append(line);
        order.insert(QStringLiteral("order_items"), items);
    }
}

} // namespace DemoOrderPayments
