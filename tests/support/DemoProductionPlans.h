#pragma once

class FakeBackOffice;

// The demo outlet's production plans: two plans of branch 1 (one planned,
// one in progress) with recipe, production-item and raw-material lines,
// whose status changes, execution and ticket counts the fake remembers.
namespace DemoProductionPlans {
void seed(FakeBackOffice& backOffice);
}
