#pragma once

#include <QString>

class FakeBackOffice;

// The demo outlet's offers: an automatic 10 % off capped at 5.00, "BOGO" on
// the Espresso, the coupon WELCOME5 and a breakfast combo; the cart
// analysis of named customers (an automatic and a best offer, a free
// delivery hint) and the coupon and checkout validations.
namespace DemoOffers {
void seed(FakeBackOffice& backOffice);
// The name of the demo offer of that id; empty for none.
QString nameOf(qint64 id);
}
