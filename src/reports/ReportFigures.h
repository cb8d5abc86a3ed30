#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// How the report printouts read and write the back office's figures: a
// number as it came, or parsed from its text; missing or unreadable is 0.
namespace ReportFigures {

double number(const QJsonValue& value);
// Absent and null are missing; anything else is there, even when empty.
bool present(const QJsonValue& value);
// A value shown as text: a text as it is, a number without trailing
// zeros, missing as empty.
QString text(const QJsonValue& value);
qint64 whole(const QJsonValue& value);

// The same by key of an object.
QString textAt(const QJsonObject& object, const char* key);
// A missing text reads as fallback.
QString textOr(const QJsonObject& object, const char* key, const QString& fallback);
double numberAt(const QJsonObject& object, const char* key);
// The number is there and is 0 (a missing one is not 0).
bool isZeroAt(const QJsonObject& object, const char* key);

// "#,##0.00" and "#,##0" in the en_US convention: 1,234.50 and 1,200.
QString amount(const QJsonValue& value);
QString amountOf(double value);
QString count(const QJsonValue& value);

// A whole quantity as an integer (12, -3), else up to three decimals
// without trailing zeros or point (2.5, 1.333).
QString quantity(const QJsonValue& value);
QString quantityOf(double value);

// A name padded to its column, or cut to (column - 2) characters and "..".
QString cell(const QString& text, int column);
// The same appended to a row, and a figure padded on the left to its
// column (never cut): rows built in one buffer.
void appendCell(QString& row, const QString& text, int column);
void appendRight(QString& row, const QString& text, int column);

}
