#pragma once

#include <QByteArray>
#include <QJsonObject>

class FakeBackOffice;

// The demo outlet's sales summary: the same believable figures for any
// range (three order types, four payment methods, twelve best sellers, two
// platforms, three discount sources, two taxes), an order list, and small
// PDF and Excel files of the summary.
namespace DemoSalesReport {
void seed(FakeBackOffice& backOffice);
QJsonObject summary();
QByteArray pdf();
QByteArray xlsx();
}
