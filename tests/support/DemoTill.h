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
// Cash the outlet took for a sale: it goes into the open till's cash sales
// (none open: nothing counts it).
void takeCash(double amount);
// Forgets every session (a fresh outlet).
void reset();
}
