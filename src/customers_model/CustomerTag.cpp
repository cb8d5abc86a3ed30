/*
 * Reads and writes customer tags. A single tag is read by fromJson(), which may throw on its id;
 * listFromJson() catches that for each element, so one bad tag costs only itself.
 */
#include "CustomerTag.h"

#include "JsonKinds.h"

#include <QRegularExpression>

namespace {
QString textOr(const QJsonObject& json, const QString& key, const QString& fallback)
{
    return JsonKinds::textForm(json.value(key)).value_or(fallback);
}
}

CustomerTag CustomerTag::fromJson(const QJsonObject& json)
{
    CustomerTag tag;
    // Without an id the tag keeps 0, which listFromJson() later drops.
    if (const auto id = JsonKinds::truncated(json, QStringLiteral("id")))
        tag.id = *id;
    tag.name = textOr(json, QStringLiteral("name"), QString());
    tag.color = parseColor(json.value(QLatin1String("color")));
    tag.kind = textOr(json, QStringLiteral("kind"), QStringLiteral("manual"));
    tag.source = textOr(json, QStringLiteral("source"), QStringLiteral("manual"));
    return tag;
}

QList<CustomerTag> CustomerTag::listFromJson(const QJsonValue& value)
{
    QList<CustomerTag> tags;
    if (!value.isArray())
        return tags;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        CustomerTag tag;
        try {
            tag = fromJson(element.toObject());
        } catch (const JsonKindError&) {
            continue; // a tag list never fails on its shape
        }
        if (tag.id >= 1 && !tag.name.isEmpty())
            tags.append(tag);
    }
    return tags;
}

quint32 CustomerTag::parseColor(const QJsonValue& value)
{
    // Static, so the pattern is built once and not for each tag.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    const QString text
        = value.isString() ? value.toString() : JsonKinds::textForm(value).value_or(QString());
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return kDefaultColor;
    // The six digits carry no alpha, so full opacity is added: "#6366F1" gives 0xFF6366F1.
    return match.captured(1).toUInt(nullptr, 16) | 0xFF000000u;
}

QJsonObject CustomerTag::toJson() const
{
    // The mask takes the alpha off again and the padding keeps leading zeros, so 0xFF00000A is
    // written as "#00000a", which parseColor() reads back to the same value.
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("color"),
            QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')) },
        { QStringLiteral("kind"), kind }, { QStringLiteral("source"), source } };
}
