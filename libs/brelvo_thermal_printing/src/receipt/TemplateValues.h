#pragma once

// How templates and receipt data are read: leniently, through the text
// form of a value, where absent and null mean the same.

#include "VariantRead.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace TemplateValues {

inline bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

inline QString textOf(const QVariant& value)
{
    return isNull(value) ? QString() : value.toString();
}

inline QString textAt(const QVariantMap& map, const QString& key)
{
    return textOf(map.value(key));
}

inline bool isTrue(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

inline bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

inline bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// An integer, or a text holding one; nothing otherwise.
inline std::optional<int> wholeNumber(const QVariant& value)
{
    if (isNull(value) || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return std::nullopt;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The text read as a decimal number; nothing when it is not one.
inline std::optional<double> decimal(const QString& text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// Only the characters kept; "₹1,200.50" kept to digits and "." is "1200.50".
inline QString keepOnly(const QString& text, QStringView kept)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isDigit() ? c.unicode() < 128 : kept.contains(c))
            out += c;
    }
    return out;
}

// Whole numbers without decimals, others with up to `decimals`.
inline QString numberText(double value, int decimals)
{
    if (value == double(qint64(value)))
        return QString::number(qint64(value));
    return QString::number(value, 'f', decimals);
}

// Kitchen status 5 (cancelled) or 6 (out of stock), given as a number:
// such items neither print nor count.
inline bool isOffTheOrder(const QVariant& kitchenStatus)
{
    return VariantRead::isNumber(kitchenStatus)
        && (kitchenStatus.toDouble() == 5 || kitchenStatus.toDouble() == 6);
}

} // namespace TemplateValues
