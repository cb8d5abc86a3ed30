#pragma once

class FakeBackOffice;

// The demo outlet's dine-in floor: two sections of branch 1 with their
// tables in every state the floor shows.
namespace DemoFloor {
void seed(FakeBackOffice& backOffice);
}
