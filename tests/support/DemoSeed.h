#pragma once

class FakeBackOffice;
struct RecordedRequest;

// Seeds the fake back office with a small demo outlet so the terminal can be
// started and clicked through locally.
namespace DemoSeed {
void seed(FakeBackOffice& backOffice);
// Whether this PIN login request names a demo staff member and their PIN.
bool signsIn(const RecordedRequest& pinLogin);
}
