#pragma once

class FakeBackOffice;

// The demo outlet's orders of yesterday and today: the listing with its
// filters and pages, and each order in full.
namespace DemoOrders {
void seed(FakeBackOffice& backOffice);
}
