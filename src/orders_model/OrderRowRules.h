#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The reading rules of a listing row, by key. The strict ones throw
// JsonKindError naming the key.
namespace OrderRowRules {

// An integer, or text of a decimal integer; anything else nothing.
std::optional<qint64> whole(const QJsonObject& o, const QString& key);
// Text or null; another kind throws.
std::optional<QString> text(const QJsonObject& o, const QString& key);
// The text form of any value; nothing for null or absent.
std::optional<QString> anyText(const QJsonObject& o, const QString& key);
// The text form read as a decimal number; nothing when it does not read.
std::optional<double> numberFromText(const QJsonObject& o, const QString& key);
// A number as is or numeric text; anything else nothing.
std::optional<double> decimal(const QJsonObject& o, const QString& key);

// Writers of toJson: an empty field leaves its key out.
void put(QJsonObject& o, const QString& key, const std::optional<QString>& value);
void put(QJsonObject& o, const QString& key, const std::optional<qint64>& value);
void put(QJsonObject& o, const QString& key, const std::optional<double>& value);

} // namespace OrderRowRules
