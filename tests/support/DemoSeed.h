#pragma once

#include <QJsonObject>

class FakeBackOffice;
struct RecordedRequest;

// Seeds the fake back office with a small demo outlet so the terminal can be
// started and clicked through locally.
namespace DemoSeed {
void seed(FakeBackOffice& backOffice);
// The demo branch's record ("/admin/setting/branch/show/1"'s data).
QJsonObject branch();
// Whether this PIN login request names a demo staff member and their PIN.
bool signsIn(const RecordedRequest& pinLogin);
}
