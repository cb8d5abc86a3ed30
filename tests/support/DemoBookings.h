#pragma once

class FakeBackOffice;

// The demo outlet's bookings: table reservations and salon appointments
// over today and the next three days, their search and status changes.
namespace DemoBookings {
void seed(FakeBackOffice& backOffice);
}
