#pragma once

#include <QVariant>

#include <optional>

// Reading loosely typed values of payloads and stored maps.
namespace VariantRead {
// Of an integer type (booleans, texts and floating numbers are not).
bool isInteger(const QVariant& value);
// A double or float.
bool isReal(const QVariant& value);
// An integer or floating number (booleans and texts are not numbers).
bool isNumber(const QVariant& value);
// A number unchanged; a text holding an integer or decimal parsed (integer
// texts give integers); anything else 0.
QVariant lenientNumber(const QVariant& value);
// A stored integer truncated from any number (clamped to the qint64 range);
// nothing for NaN and non-numbers.
std::optional<qint64> integer(const QVariant& value);
// A number's whole part when a qint64 holds it; nothing beyond that or NaN.
std::optional<qint64> wholePart(double number);
// A whole number a qint64 holds exactly; nothing for a fraction, beyond
// that range or NaN.
std::optional<qint64> exactInteger(double number);
// A number truncated and held within an int's range; NaN gives 0.
int clampedInt(double number);
// Looser than integer(): trimmed text parsed as a decimal integer, or
// whatever QVariant turns into a number (booleans too) truncated and
// clamped like integer(); nothing for null, NaN and anything else.
std::optional<qint64> looseInteger(const QVariant& value);
// Present and not null.
bool present(const QVariant& value);
// A JSON null as a stored map holds it.
inline const QVariant Null = QVariant::fromValue(nullptr);
// Held as text (numbers and booleans are not).
inline bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}
}
