#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

class FakeBackOffice;

// The demo outlet's counter sales report (seven days up to the range's end
// for any device: three employees, a day with two, cancels and a due
// order) and its location stock report (eight production items, one out
// of stock, one without an opening figure).
namespace DemoCounterReports {
void seed(FakeBackOffice& backOffice);
QJsonObject counterReport(const QDate& from, const QDate& to);
QJsonArray stockRows();
}
