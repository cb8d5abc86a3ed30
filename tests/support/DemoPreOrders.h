#pragma once

class FakeBackOffice;

// The demo outlet's upcoming pre-orders: the list, confirmation, status
// changes, new times and balance collection, each answering the order as
// it now stands. A change made on a stale copy is refused with 409.
namespace DemoPreOrders {
// Back to the three pre-orders of a fresh outlet.
void reset();
void seed(FakeBackOffice& backOffice);
}
