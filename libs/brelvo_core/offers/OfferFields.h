#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

// Strict readers of the stored offer maps: a value of the wrong kind throws
// Unreadable, which the record's fromJson turns into "no record".
namespace OfferFields {

struct Unreadable : std::runtime_error {
    explicit Unreadable(const char* key)
        : std::runtime_error(key)
    {
    }
    QString describe() const
    {
        return QStringLiteral("\"%1\" cannot be read").arg(QString::fromUtf8(what()));
    }
};

inline bool isAbsent(const QJsonValue& v)
{
    return v.isNull() || v.isUndefined();
}

// Any value as text; absent and null give "null".
QString textOf(const QJsonValue& value, const QString& absentText = QStringLiteral("null"));
// Text or absent.
std::optional<QString> optionalText(const QJsonObject& json, const char* key);
QString requiredText(const QJsonObject& json, const char* key);
// True only for true and the number 1.
bool trueOrOne(const QJsonValue& value);
// A whole number or absent.
std::optional<qint64> optionalInteger(const QJsonObject& json, const char* key);
// Absent or null: none; else the value's text read as a number.
std::optional<double> optionalReal(const QJsonObject& json, const char* key);
// Any number (not text); throws otherwise.
double number(const QJsonValue& value, const char* key);

}
