/*
 * Pure functions that derive list rows, balances and bill amounts from order JSON. A locally saved
 * order becomes a row in localRow, and applyPending can then lay queued changes over a row of the
 * same shape, since both use the "balance_due" and "payment_status" members. Inputs are copied,
 * not changed, except in sortByIdDescending, which sorts the list it is given.
 */
#include "PreOrderRows.h"

#include "JsonRead.h"
#include "MoneyRounding.h"
#include "OfflineOrder.h"
#include "OfflineOrderRows.h"
#include "VariantRead.h"

#include <algorithm>
#include <cmath>

namespace PreOrderRows {

namespace {
constexpr int kPaidStatus = 5;
constexpr int kUnpaidStatus = 10;
constexpr int kPartPaidStatus = 20;

QString key(const char* text)
{
    return QString::fromLatin1(text);
}
} // namespace

std::optional<qint64> integerId(const QJsonValue& value)
{
    // The text "12" gives nothing here, although it reads as a number.
    if (!value.isDouble())
        return std::nullopt;
    return VariantRead::exactInteger(value.toDouble());
}

QJsonObject applyPending(const QJsonObject& order, const QJsonArray& entries)
{
    if (entries.isEmpty())
        return order;
    QJsonObject out = order;
    // Entries build on each other: with 100 due, collecting 30 leaves 70 and part paid, then
    // collecting 70 leaves 0 and paid. An entry with another action changes nothing.
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString action = entry.value(key("action")).toString();
        const QJsonObject data = entry.value(key("data")).toObject();
        if (action == QLatin1String("reschedule")) {
            out.insert(key("scheduled_at"), data.value(key("scheduled_at")));
        } else if (action == QLatin1String("change_status")) {
            out.insert(key("status"), data.value(key("status")));
        } else if (action == QLatin1String("collect_balance")) {
            const double before = JsonRead::toReal(out.value(key("balance_due")));
            // Collecting more than is due ends at 0, not at a negative balance.
            const double after = std::max(before - JsonRead::toReal(data.value(key("amount"))), 0.0);
            out.insert(key("balance_due"), after);
            out.insert(key("payment_status"), settled(after) ? kPaidStatus : kPartPaidStatus);
        }
    }
    return out;
}

bool isLocalPreOrder(const OfflineOrder& order)
{
    return order.orderType == QLatin1String("pre_order") || OfflineOrderRows::isPreOrderPayload(order);
}

QJsonObject localRow(const OfflineOrder& order, const QJsonObject& payload)
{
    QJsonObject row = payload;
    const double total = JsonRead::toReal(payload.value(key("total")));
    const double advance = JsonRead::toReal(payload.value(key("advance_amount")));
    row.insert(key("id"), QJsonValue::Null);
    row.insert(key("order_serial_no"), order.localOrderNumber);
    row.insert(key("local_order_number"), order.localOrderNumber);
    row.insert(key("balance_due"), std::max(total - advance, 0.0));
    int paymentStatus = kUnpaidStatus;
    // A total of 500 with an advance of 200 leaves 300 and part paid; an advance of 500 leaves 0
    // and paid. The total must be above 0, so an order with neither total nor advance stays
    // unpaid.
    if (total > 0 && total <= advance)
        paymentStatus = kPaidStatus;
    else if (advance > 0)
        paymentStatus = kPartPaidStatus;
    row.insert(key("payment_status"), paymentStatus);
    return row;
}

double printedAmount(const QJsonValue& value)
{
    QString kept;
    // Currency signs and thousands commas fall out: "₹1,250.50" becomes "1250.50", then 1250.5.
    for (const QChar c : JsonRead::text(value)) {
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'))
            kept.append(c);
    }
    bool ok = false;
    const double number = kept.toDouble(&ok);
    return ok ? number : 0;
}

QJsonObject finalBill(const QJsonObject& order, int paymentMethod)
{
    QJsonObject bill = order;
    bill.insert(key("pos_payment_method"), paymentMethod);
    const double rounded = printedAmount(order.value(key("rounded_total")));
    // The rounded total wins when there is one: with a total of 99.60, a rounded total of 100 and
    // an advance of 40, the balance paid is 60.00.
    const double total = rounded > 0 ? rounded : printedAmount(order.value(key("total")));
    const double paid = total - printedAmount(order.value(key("advance_amount")));
    bill.insert(key("balance_paid_formatted"), paid > 0.009 ? moneyText(paid) : QString());
    return bill;
}

bool settled(double balance)
{
    return MoneyRounding::round(balance) <= 0.01;
}

QString moneyText(double amount)
{
    return QString::number(MoneyRounding::round(amount), 'f', 2);
}

void sortByIdDescending(QList<Order>& rows)
{
    // Stable, so rows without an id, which all compare as 0, keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(),
        [](const Order& a, const Order& b) { return a.id.value_or(0) > b.id.value_or(0); });
}

} // namespace PreOrderRows
