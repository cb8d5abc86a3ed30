#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The tolerant readers of relay answers: absent and null give the default.
namespace RelayRead {
bool present(const QVariantMap& map, const QString& key);
QString text(const QVariant& value);
// A JSON number truncated towards zero; anything else is none.
std::optional<qint64> number(const QVariant& value);
// A number, or a text that parses as one.
std::optional<qint64> numberOrText(const QVariant& value);
std::optional<double> decimalText(const QVariant& value);
QVariantMap map(const QVariant& value);
QVariantList maps(const QVariant& value);
std::optional<QDateTime> dateTime(const QVariant& value);
}
