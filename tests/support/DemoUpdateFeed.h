#pragma once

#include <QString>

class FakeBackOffice;
struct FakeResponse;

// The demo's update feed under "/updates" (the terminal's UPDATE_FEED_BASE
// in scripts/run): one item, the running version, so a check reads it and
// finds the terminal up to date.
namespace DemoUpdateFeed {
void seed(FakeBackOffice& backOffice, const QString& runningVersion);
// Instead, the item names a newer version with its installer under
// "/updates", answered as given.
void offer(FakeBackOffice& backOffice, const QString& newerVersion, const FakeResponse& installer);
// Where offer() serves the installer.
QString installerPath(const QString& version);
}
