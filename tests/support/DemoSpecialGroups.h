#pragma once

class FakeBackOffice;

// The demo outlet's special groups: "Chef's Picks", always on and placed
// first, and "Morning Bakes", on from 07:00 to 11:00.
namespace DemoSpecialGroups {
void seed(FakeBackOffice& backOffice);
}
