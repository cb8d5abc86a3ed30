#pragma once

class FakeBackOffice;

// The demo outlet's dashboard: figures for any range (hourly for one day,
// daily otherwise), two delivery platforms (one inactive) with the store's
// remembered open state, and five popular and five featured dishes.
namespace DemoDashboard {
void seed(FakeBackOffice& backOffice);
}
