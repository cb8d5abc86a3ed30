#pragma once

#include <QJsonObject>

class FakeBackOffice;

// The demo outlet's orders of yesterday and today: the listing with its
// filters and pages, and each order in full.
namespace DemoOrders {
void seed(FakeBackOffice& backOffice);
// A PIN login: the orders sent from now on are that staff member's.
void signedIn(const QJsonObject& staff);
}
