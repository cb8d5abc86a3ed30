#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

// The counter sales report on paper: summary, payment methods and the days
// with their employees, in fixed-width columns for the printer's width.
namespace CounterSalesPrintout {

// One table row: the name cut or padded to its column, the count and the
// amount right-aligned in theirs (32 wide: 16/5/11; 40 and more: W-24/8/16).
QString row(const QString& name, const QString& count, const QString& amount, int width);
// "Ord" below 40 characters, else "Orders".
QString countHeader(int width);

// employeeName: the selected employee's name, none when all are shown.
QVariantList lines(const QJsonObject& report, int width, const QVariantList& storeHeading,
    const std::optional<QString>& employeeName, const QDateTime& printedAt);

}
