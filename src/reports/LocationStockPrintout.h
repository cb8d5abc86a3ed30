#pragma once

#include "DateRange.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVariantList>

// The location stock report on paper: one row per item at 40 characters and
// more (name, open, close, now), two lines per item below that.
namespace LocationStockPrintout {

// The name cut to n - 2 and "..", or padded to n; then the three figures
// padded on the left to c (never cut).
QString row(const QString& name, const QString& open, const QString& close, const QString& now,
    int n, int c);

// Throws std::runtime_error on a name, unit or first location that is not
// a text, and on widths too narrow for a cut name.
// storeName: printed large on top when not empty.
QVariantList lines(const QJsonArray& rows, int width, const DateRange& range,
    const QString& storeName, const QDateTime& printedAt);

}
