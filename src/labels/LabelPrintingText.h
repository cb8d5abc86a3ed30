#pragma once

// Texts the label printing files take from values: an exception's message,
// a JSON value's text, the first of a typed and a stored text.

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace labelprint {

inline QString whatOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

inline std::optional<QString> valueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return std::nullopt;
}

inline QString firstOf(const std::optional<QString>& typed, const std::optional<QString>& stored,
    const QString& fallback)
{
    return typed ? *typed : stored.value_or(fallback);
}

} // namespace labelprint
