#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Lenient readers for values the back office sends with loose types: a
// number may arrive as text and text as a number. None of them fails; a
// value that cannot be taken gives the fallback.
namespace JsonRead {

// Text of a string, number or boolean; the fallback for null, absent,
// objects and arrays.
QString text(const QJsonValue& value, const QString& fallback = {});

// A number truncated to an integer, or trimmed text parsed as a decimal
// integer; nothing otherwise.
std::optional<qint64> integer(const QJsonValue& value);
int toInt(const QJsonValue& value, int fallback = 0);

// A number, or trimmed text parsed as a decimal number; nothing otherwise.
std::optional<double> real(const QJsonValue& value);
double toReal(const QJsonValue& value, double fallback = 0);

// A boolean, a number (non-zero is true) or the texts "true"/"false"/"1"/"0".
bool flag(const QJsonValue& value, bool fallback = false);

// An object as it is; a non-empty array whose first element is an object
// gives that element; anything else an empty object.
QJsonObject objectOrFirst(const QJsonValue& value);

} // namespace JsonRead
