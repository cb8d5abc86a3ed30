#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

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
// The same kinds of file for another report: a page with its title, and a
// workbook of one sheet of label and value rows.
QByteArray pdfTitled(const QByteArray& title);
QByteArray workbook(const QByteArray& sheetName, const QList<QPair<QByteArray, QByteArray>>& figures);
}
