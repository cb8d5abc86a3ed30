#pragma once

#include <QtGlobal>

class FakeBackOffice;
class QObject;

// The demo outlet's dine-in floor: two sections of branch 1 with their
// tables in every state the floor shows.
namespace DemoFloor {
void seed(FakeBackOffice& backOffice);
// As the back office announces a change of its floor: once an order the
// terminal sent to a table is kept, or an order's status changes, the
// tables event goes to the broker on that port (while context lives).
void announceTableChanges(FakeBackOffice& backOffice, quint16 brokerPort, QObject* context);
}
