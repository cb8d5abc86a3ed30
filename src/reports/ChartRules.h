#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The rules the report charts draw by, kept apart from the drawing so every
// chart of the reports and the dashboard shares them.
namespace ChartRules {

// #FF6F00, #FF9800, #4CAF50, #9C27B0, #009688; row i takes colour i mod 5.
QColor paletteColour(int index);
// A part of the total as a percentage with one decimal and "%"; 0.0% when
// the total is not above 0.
QString shareText(double amount, double total);
// A legend amount: rounded to the whole number, no symbol, no grouping.
QString wholeAmount(double amount);
// "7 orders".
QString ordersText(qint64 count);

// The value axis of a bar chart over these amounts: the largest amount (100
// without any); the grid interval from a quarter of 1.2 × that maximum; the
// top at 1.35 × the maximum; labels at 0, every interval below the top and
// the top itself.
double maxValue(const QList<double>& amounts);
double barInterval(double maximum);
double axisTop(double maximum);
QList<double> axisValues(double maximum);
QList<double> axisValues(double maximum, double interval);
// The category chart's grid interval: 10 up to 50, 20 up to 100, 100 up to
// 500, 200 up to 1000, 500 above.
double categoryInterval(double maximum);
// An axis value cut to an integer, no grouping or decimals.
QString axisText(double value);
// "#,##0.00": 1,234,567.50.
QString groupedAmount(double amount);
// Longer than 8 characters: the first 7 and "..".
QString shortName(const QString& name);
// Longer than 12 characters: the first 10 and "..".
QString categoryLabel(const QString& name);
// A quantity as the shortest decimal that reads back the same, with ".0"
// after a whole number: 5.0, 2.5.
QString plainDecimal(double value);

}
