#pragma once

#include <QJsonObject>
#include <QString>

class FakeBackOffice;
struct RecordedRequest;

// The demo outlet's returns: one earlier bill, "ORD-2026-0001", to look up
// (a line returnable twice, one partly returned, one that cannot be
// returned), other numbers refused, and returns recorded with a number.
namespace DemoReturns {
void seed(FakeBackOffice& backOffice);
// The lookup answer's data object for "ORD-2026-0001" ({"order", "items"}).
QJsonObject billData();
// The bill number as a form decoder reads the query ("+" is a space).
QString billNumberOf(const RecordedRequest& request);
}
