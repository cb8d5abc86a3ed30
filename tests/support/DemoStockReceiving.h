#pragma once

#include <QByteArray>

class FakeBackOffice;

// The demo outlet's stock receiving: three stock issues (issued with a
// delivery challan, received with a discrepancy, cancelled), two incoming
// transfers (pending with a matched and an unmatched line, rejected), their
// details, receipts and rejections, and a one-page challan PDF. Each
// seeding starts the records afresh.
namespace DemoStockReceiving {
void seed(FakeBackOffice& backOffice);
// A one-page PDF naming the challan.
QByteArray challanPdf(const QByteArray& title);
}
