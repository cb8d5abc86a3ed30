#pragma once

#include <QJsonObject>

class FakeBackOffice;

// The demo outlet's delivery desk: three hyperlocal and two normal delivery
// orders (one booked) with the courier aggregator's rates (of any delivery
// order), re-check, booking, cancellation, tracking and shipping labels. With BRELVO_DEMO_DELIVERY=partner in the
// environment the outlet ships through a delivery partner instead, whose
// quotes arrive at the second status read.
namespace DemoDelivery {
void seed(FakeBackOffice& backOffice);
// The company settings of the chosen delivery mode.
QJsonObject settings();
// An order page's "shiprocket" record of the order's booking, when booked.
void dress(int orderId, QJsonObject& order);
// A listing row's courier fields of the order's booking, when booked.
void dressRow(int orderId, QJsonObject& row);
// Forgets every booking (a fresh outlet).
void reset();
}
