#pragma once

class FakeBackOffice;

// Seeds the fake back office with a small demo outlet so the terminal can be
// started and clicked through locally.
namespace DemoOutlet {
void seed(FakeBackOffice& backOffice);
}
