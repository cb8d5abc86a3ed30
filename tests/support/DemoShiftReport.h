#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <functional>

class FakeBackOffice;

// The demo outlet's end-of-shift report: today's sales of counter 1 by the
// demo staff member, with the till session the demo holds.
namespace DemoShiftReport {
// till: the demo's current till session, or null when none is open.
void seed(FakeBackOffice& backOffice, std::function<QJsonValue()> till);
QJsonObject report(const QJsonValue& till);
// The report's till card for a till session record.
QJsonValue tillCard(const QJsonValue& session);
// The shift's cash sales, as its "Cash" payment row shows them; the demo
// till counts the same cash.
double cashSales();
}
