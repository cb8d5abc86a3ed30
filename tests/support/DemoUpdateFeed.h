#pragma once

#include <QString>

class FakeBackOffice;

// The demo's update feed under "/updates" (the terminal's UPDATE_FEED_BASE
// in scripts/run): one item, the running version, so a check reads it and
// finds the terminal up to date.
namespace DemoUpdateFeed {
void seed(FakeBackOffice& backOffice, const QString& runningVersion);
}
