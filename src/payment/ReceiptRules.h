#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The small receipt rules the print data of checkout follows (the order
// printing and cart subsystems own them; these are the forms checkout needs).
namespace ReceiptRules {
// 1500 g (any gram spelling, 1000 or more) -> "1.5 kg"; anything else unchanged.
QString weightLabel(const QString& weight);
// Absolute value rounded half up to 2 decimals, "-" for a negative non-zero.
QString taxAmount(double amount);
// Copies of the tax rows with "tax_amount" rounded and "tax_amount_formatted".
QJsonArray taxBreakdown(const QJsonArray& rows);
// No "loyalty_points_earned" above 0 and a phone with a digit.
bool needsServerPoints(const QJsonObject& printData);
// Writes the details' earned points into the print data; true when above 0.
bool applyEarnedPoints(QJsonObject& printData, const QJsonObject& details);
// The display form of a "POS-" order number.
QString displayOrderNumber(const QString& number);
// First non-empty of the local number and the server serial, for display.
QString displayNumberFor(const QString& serverSerial, const QString& localOrderNumber);
}
