#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class FakeBackOffice;

// What the demo back office announces on the broker once staff logged in at
// the demo terminal (branch 1): a website order, a delivery platform's order
// awaiting acceptance and a table event.
namespace DemoOrderFeed {
// (topic, payload) in publishing order.
QList<QPair<QString, QByteArray>> messages();
// The back office's side of the staff's decisions on those two orders:
// accept, acknowledge, reject, cancel and the full orders.
void seed(FakeBackOffice& backOffice);
}
