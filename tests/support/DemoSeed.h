#pragma once

#include <QJsonObject>
#include <QSize>

class FakeBackOffice;
struct RecordedRequest;

// Seeds the fake back office with a small demo outlet so the terminal can be
// started and clicked through locally.
namespace DemoSeed {
void seed(FakeBackOffice& backOffice);
// After seed(): a store with photos. Every product, the staff and the
// branch's logo point to camera-sized JPEGs the back office serves.
void servePictures(FakeBackOffice& backOffice, QSize size = { 4000, 3000 });
// The demo branch's record ("/admin/setting/branch/show/1"'s data).
QJsonObject branch();
// Whether this PIN login request names a demo staff member and their PIN.
bool signsIn(const RecordedRequest& pinLogin);
}
