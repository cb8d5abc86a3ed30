#pragma once

class FakeBackOffice;

// The demo outlet's dues: the order history and unpaid orders of Eleanor
// Whitfield (311) and Harbour Books (312), three customers owing within the
// last 30 days (Marcus Oyelaran, 313, too), and orders settled through the
// payment update leaving both lists.
namespace DemoDues {
void seed(FakeBackOffice& backOffice);
}
