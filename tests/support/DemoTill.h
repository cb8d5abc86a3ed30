#pragma once

#include <QJsonObject>

#include <optional>

class FakeBackOffice;

// The demo outlet's till: one session in memory that the four till calls
// share (the back office computes its figures and "_fmt" texts), and that
// the outlet's other answers about the shift may read.
namespace DemoTill {
void seed(FakeBackOffice& backOffice);
// The open session, else the last one closed; none before the first opening.
std::optional<QJsonObject> session();
// Cash the outlet took for a sale of that order: it goes into the open
// till's cash sales (none open: nothing counts it), and is what a refund of
// the order pays back.
void takeCash(double amount, int orderId = 0);
// The cash taken for an order so far (0 for one this outlet took none for).
double cashTakenFor(int orderId);
// Cash paid out of the drawer for a refund or a return: the open till's
// cash refunds.
void payOut(double amount);
// Forgets every session (a fresh outlet).
void reset();
}
