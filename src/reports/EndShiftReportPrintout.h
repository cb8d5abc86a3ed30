#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

// The end-of-shift report as a printable line list at a line width:
// header, sales summary, payment methods, till and stock movement.
namespace EndShiftReportPrintout {

QVariantList lines(const QJsonObject& report, int width, const QVariantList& storeHeading,
    const QDateTime& printedAt);

// The payment row: name, count and amount columns; below 42 characters
// (W - 14, 4, 9), else (W - 20, 5, 14).
QString tRow(const QString& name, const QString& count, const QString& amount, int width);
// The stock row: item and three figure columns; below 42 characters
// (W - 18, 6 each), else (W - 24, 8 each).
QString sRow(const QString& item, const QString& open, const QString& used,
    const QString& current, int width);

// The till's discrepancy as the back office wrote it, without sign; the
// figure itself when that text is missing.
QString discrepancyText(const QJsonObject& till);

}
