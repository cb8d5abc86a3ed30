#pragma once

class FakeBackOffice;

// The demo outlet's label calls: the five templates, an expiry date and a
// batch number for each demo item, and the batch log.
namespace DemoLabels {
void seed(FakeBackOffice& backOffice);
}
