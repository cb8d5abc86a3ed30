#pragma once

#include <QJsonObject>

class FakeBackOffice;

// The demo outlet's delivery desk: three hyperlocal and two normal delivery
// orders (one booked) with the courier aggregator's rates, re-check,
// booking and cancellation. With BRELVO_DEMO_DELIVERY=partner in the
// environment the outlet ships through a delivery partner instead, whose
// quotes arrive at the second status read.
namespace DemoDelivery {
void seed(FakeBackOffice& backOffice);
// The company settings of the chosen delivery mode.
QJsonObject settings();
// Forgets every booking (a fresh outlet).
void reset();
}
