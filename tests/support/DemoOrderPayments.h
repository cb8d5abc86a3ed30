#pragma once

#include <QJsonObject>

#include <functional>

class FakeBackOffice;

// What the order page changes on the demo outlet's orders: payments
// recorded, methods changed, refunds, complimentary lines, and the payment
// link of an unpaid order, paid at its third status check.
namespace DemoOrderPayments {
// The order in full as the demo outlet serves it now, by id; empty when unknown.
using FullOrder = std::function<QJsonObject(int id)>;
void seed(FakeBackOffice& backOffice, FullOrder fullOrder);
// The payment status a recorded payment or a refund gave the order.
void shape(int id, int& paymentStatus);
// The method, the transaction, the payment lines and the comp lines.
void dress(int id, QJsonObject& order);
}
