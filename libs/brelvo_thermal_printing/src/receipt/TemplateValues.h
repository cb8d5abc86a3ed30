#pragma once

// How templates and receipt data are read: leniently, through the text
// form of a value, where absent and null mean the same.

#include "VariantRead.h"

#include <QString>
#include <QVariant>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace TemplateValues {

inline bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

inline QString textOf(const QVariant& value)
{
    // Most values are texts: read in place (a null one holds a null text).
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    return isNull(value) ? QString() : value.toString();
}

inline QString textAt(const QVariantMap& map, const QString& key)
{
    // Read in place: most values are texts, and a copy of the value costs
    // as much as the search.
    const auto found = map.constFind(key);
    if (found == map.cend())
        return {};
    if (found->typeId() == QMetaType::QString)
        return *static_cast<const QString*>(found->constData());
    return textOf(*found);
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

// Plain decimals such as "520.00" or "-3" read without the locale
// machinery: up to 15 digits over a power of ten up to 10^22 is exactly
// the correctly rounded value. Anything else is left to the full reader.
inline std::optional<double> plainDecimal(QStringView text)
{
    static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    qsizetype at = 0;
    const qsizetype size = text.size();
    const bool negative = size > 0 && text[0] == u'-';
    at += negative;
    quint64 digits = 0;
    int count = 0;
    int scale = 0;
    bool point = false;
    bool any = false;
    for (; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9') {
            any = true;
            if (digits == 0 && c == u'0') {
                scale += point;
                continue;
            }
            if (++count > 15)
                return std::nullopt;
            digits = digits * 10 + (c - u'0');
            scale += point;
        } else if (c == u'.' && !point && any) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any || (point && text.back() == u'.') || scale > 22)
        return std::nullopt;
    const double value = double(digits) / powers[scale];
    return negative ? -value : value;
}

// The text read as a decimal number; nothing when it is not one.
inline std::optional<double> decimal(const QString& text)
{
    if (const std::optional<double> plain = plainDecimal(text))
        return plain;
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// Only the characters kept; "₹1,200.50" kept to digits and "." is "1200.50".
inline QString keepOnly(const QString& text, QStringView kept)
{
    const auto keeps
        = [kept](QChar c) { return c.isDigit() ? c.unicode() < 128 : kept.contains(c); };
    // Most amounts hold nothing else: the text itself, not a copy.
    if (std::all_of(text.cbegin(), text.cend(), keeps))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (keeps(c))
            out += c;
    }
    return out;
}

// The value with two decimals, as QString::number(value, 'f', 2) writes it,
// made without its general machinery for a bill's plain amounts: not
// negative, below ten million, hundredths not within a millionth of a half
// (the product with 100 is then off by far less). Others are left to it.
inline QString twoDecimals(double value)
{
    if (!std::signbit(value) && value < 1e7) {
        const double hundredths = value * 100;
        const double whole = std::floor(hundredths);
        const double fraction = hundredths - whole;
        if (std::abs(fraction - 0.5) > 1e-6) {
            qint64 rest = qint64(whole) + (fraction > 0.5 ? 1 : 0);
            char16_t text[16];
            char16_t* at = std::end(text);
            *--at = char16_t(u'0' + rest % 10);
            rest /= 10;
            *--at = char16_t(u'0' + rest % 10);
            rest /= 10;
            *--at = u'.';
            do {
                *--at = char16_t(u'0' + rest % 10);
                rest /= 10;
            } while (rest > 0);
            return QString(reinterpret_cast<const QChar*>(at), std::end(text) - at);
        }
    }
    return QString::number(value, 'f', 2);
}

// Whether the text is already as QString::number(value, 'g', 15) writes the
// number it reads as: digits without a sign, leading or trailing zeros,
// at most 15 of them significant and at most three zeros after the point
// before the first ("2", "2.5", "0.25"). Such a text is its own number text.
inline bool inGeneralForm(QStringView text)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size && isDigit(text[at]))
        ++at;
    const qsizetype whole = at;
    if (whole == 0 || (whole > 1 && text[0] == u'0'))
        return false;
    if (at == size)
        return whole <= 15;
    if (text[at] != u'.')
        return false;
    const qsizetype fraction = ++at;
    while (at < size && isDigit(text[at]))
        ++at;
    if (at != size || at == fraction || text[size - 1] == u'0')
        return false;
    if (whole > 1 || text[0] != u'0')
        return whole + (size - fraction) <= 15;
    qsizetype zeros = 0;
    while (text[fraction + zeros] == u'0')
        ++zeros;
    return zeros <= 3 && size - fraction - zeros <= 15;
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

// Whether text(…) holds for a text anywhere inside value: itself, or an
// element or map value at any depth (keys are not read). A value of any
// other type is given to other(…). Read in place: this runs on whole
// receipt data before every print.
template <typename TextTest, typename OtherTest>
bool anyText(const QVariant& value, const TextTest& text, const OtherTest& other)
{
    const auto inside = [&](const QVariant& element) { return anyText(element, text, other); };
    switch (value.typeId()) {
    case QMetaType::QString:
        return text(*static_cast<const QString*>(value.constData()));
    case QMetaType::QVariantList: {
        const auto& list = *static_cast<const QVariantList*>(value.constData());
        return std::any_of(list.cbegin(), list.cend(), inside);
    }
    case QMetaType::QVariantMap: {
        const auto& map = *static_cast<const QVariantMap*>(value.constData());
        return std::any_of(map.cbegin(), map.cend(), inside);
    }
    case QMetaType::QVariantHash: {
        const auto& hash = *static_cast<const QVariantHash*>(value.constData());
        return std::any_of(hash.cbegin(), hash.cend(), inside);
    }
    case QMetaType::QStringList: {
        const auto& list = *static_cast<const QStringList*>(value.constData());
        return std::any_of(list.cbegin(), list.cend(), text);
    }
    default:
        return other(value);
    }
}

} // namespace TemplateValues
