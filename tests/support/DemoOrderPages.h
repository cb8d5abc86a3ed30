#pragma once

#include <QJsonObject>
#include <QString>

// Orders of the demo outlet dressed in full for the order page: a delivery
// platform's order with its charges, discounts and rider, one with offers,
// free, weighed and complimentary lines and loyalty points, a cancelled one
// with its reason and a pre-order with payments. The same answers serve the
// order page's tests.
namespace DemoOrderPages {
// The answer's "data" object of a stored order ("platform_delivery",
// "offers_loyalty", "cancelled", "pre_order"); empty when unknown.
QJsonObject fixture(const QString& name);
// The stored order a demo order id wears, or empty.
QJsonObject forDemoOrder(int id);
// The demo order's type, status and payment status as its stored order has them.
void shape(int id, int& type, int& status, int& paymentStatus);
// The stored order's fields laid over a demo order (all but its numbers and
// status) or over its listing row (only what the row shows).
void dress(int id, QJsonObject& order, bool listingRow);
}
