#pragma once

#include "Order.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

struct OfflineOrder;

// The rules that turn stored pre-orders into list rows: the queued changes
// laid over an order, the row of a pre-order saved only on this terminal,
// and the money edges of a balance.
namespace PreOrderRows {

// An integral JSON number; nothing for text, fractions and the rest.
std::optional<qint64> integerId(const QJsonValue& value);

// The order with the queued entries applied in queue order: a new time, a
// new status, or a collection taken off "balance_due". The order itself
// when there are none.
QJsonObject applyPending(const QJsonObject& order, const QJsonArray& entries);

// A pre-order saved on this terminal: order type "pre_order", or the
// selling screen's payload flag "is_pre_order".
bool isLocalPreOrder(const OfflineOrder& order);

// The row of a local pre-order before its queued changes: the payload with
// no id, its local number as serial number, and its balance and payment
// status from the payload's total and advance.
QJsonObject localRow(const OfflineOrder& order, const QJsonObject& payload);

// The number in a printed amount: every character but digits, "." and "-"
// dropped; 0 when the rest is no number.
double printedAmount(const QJsonValue& value);

// The final bill's map: the order with the collection's payment method as
// "pos_payment_method", and "balance_paid_formatted", the amount paid after
// the advance with two decimals (empty when nothing above 0.009 was).
QJsonObject finalBill(const QJsonObject& order, int paymentMethod);

// Nothing (at most one cent) is left to pay.
bool settled(double balance);

// Two decimals, for texts shown to the cashier.
QString moneyText(double amount);

// Highest id first; a row without one counts as 0, so local rows go last.
void sortByIdDescending(QList<Order>& rows);

} // namespace PreOrderRows
