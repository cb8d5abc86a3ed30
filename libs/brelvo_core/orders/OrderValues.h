#pragma once

#include <QVariant>

#include <optional>

// Reading loosely typed values of payloads and stored maps.
namespace OrderValues {
// An integer or floating number (booleans and texts are not numbers).
bool isNumber(const QVariant &value);
// A number unchanged; a text holding an integer or decimal parsed (integer
// texts give integers); anything else 0.
QVariant lenientNumber(const QVariant &value);
// A stored integer truncated from any number (clamped to the qint64 range);
// nothing for NaN and non-numbers.
std::optional<qint64> integer(const QVariant &value);
// Present and not null.
bool present(const QVariant &value);
}
