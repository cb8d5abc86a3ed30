/*
 * Converts label templates from and to JSON and supplies the built-in ones. fromJson() reads the
 * three required texts first, then the optional keys, and stops at the first key of the wrong
 * kind, so the error names just that one. Optional keys that are missing or null keep the struct's
 * defaults. What toJson() writes can be read back by fromJson().
 */
#include "LabelTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace {

// Fails on a missing key too, since that reads as undefined and not as a string. An empty string
// passes. On failure out is left as it was.
bool templateText(const QJsonObject& json, const char* key, QString& out, QString* error)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString()) {
        if (error)
            *error = QLatin1String(key);
        return false;
    }
    out = value.toString();
    return true;
}

// The text form of one listed size, whatever kind the back office sent it as.
QString templateSizeText(const QJsonValue& value)
{
    // No entry is rejected or dropped: the number 3 becomes "3", and a null becomes the text
    // "null". The list therefore keeps its length and order.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

bool templateValueAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

namespace labelprint {

std::optional<LabelTemplate> LabelTemplate::fromJson(const QJsonObject& json, QString* error)
{
    LabelTemplate t;
    if (!templateText(json, "id", t.id, error) || !templateText(json, "name", t.name, error)
        || !templateText(json, "description", t.description, error))
        return std::nullopt;
    // Returning nullopt from the lambda lets each check record its key and leave fromJson() in one
    // statement.
    auto fail = [error](const char* key) {
        if (error)
            *error = QLatin1String(key);
        return std::nullopt;
    };

    // Only a real boolean is taken. A text such as "true" or the number 1 fails the whole template
    // instead of being converted.
    const QJsonValue fssai = json.value(QLatin1String("is_fssai_compliant"));
    if (fssai.isBool())
        t.isFssaiCompliant = fssai.toBool();
    else if (!templateValueAbsent(fssai))
        return fail("is_fssai_compliant");

    const QJsonValue sizes = json.value(QLatin1String("supported_sizes"));
    if (sizes.isArray()) {
        for (const QJsonValue& size : sizes.toArray())
            t.supportedSizes << templateSizeText(size);
    } else if (!templateValueAbsent(sizes)) {
        return fail("supported_sizes");
    }

    const QJsonValue thumbnail = json.value(QLatin1String("thumbnail_url"));
    if (thumbnail.isString())
        t.thumbnailUrl = thumbnail.toString();
    else if (!templateValueAbsent(thumbnail))
        return fail("thumbnail_url");
    return t;
}

QJsonObject LabelTemplate::toJson() const
{
    // Sizes are written as strings whatever kind they were read from. An absent thumbnail is
    // written as null, which fromJson() accepts as absent, so the key is present either way.
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("description"), description },
        { QStringLiteral("is_fssai_compliant"), isFssaiCompliant },
        { QStringLiteral("supported_sizes"), QJsonArray::fromStringList(supportedSizes) },
        { QStringLiteral("thumbnail_url"),
            thumbnailUrl ? QJsonValue(*thumbnailUrl) : QJsonValue() },
    };
}

QList<LabelTemplate> LabelTemplate::getDefaultTemplates()
{
    // The values are positional and follow the order of the struct's fields, so reordering those
    // fields would break this list. The size texts have to equal ids from
    // LabelSize::getAllSizes(), as they are label size ids.
    return {
        { QStringLiteral("simple"), QStringLiteral("Simple"),
            QStringLiteral("Basic label with name, price, barcode, and date"), false,
            { QStringLiteral("2x1"), QStringLiteral("3x2"), QStringLiteral("4x6") }, std::nullopt },
        { QStringLiteral("compliance_basic"), QStringLiteral("Compliance Basic"),
            QStringLiteral("FSSAI basic compliance with weight, expiry, batch, and license"), true,
            { QStringLiteral("3x2"), QStringLiteral("4x6") }, std::nullopt },
        { QStringLiteral("full_compliance"), QStringLiteral("Full Compliance"),
            QStringLiteral(
                "Complete FSSAI compliance with ingredients, allergens, and nutritional info"),
            true, { QStringLiteral("4x6") }, std::nullopt },
        { QStringLiteral("retail"), QStringLiteral("Retail Style"),
            QStringLiteral("Attractive retail label with logo and large barcode"), false,
            { QStringLiteral("3x2"), QStringLiteral("4x6") }, std::nullopt },
        { QStringLiteral("minimal"), QStringLiteral("Minimal"),
            QStringLiteral("Compact layout for small labels"), false, { QStringLiteral("2x1") },
            std::nullopt },
    };
}

QString LabelTemplate::toString() const
{
    // All three values go into one arg() call, which replaces them in a single pass, so a "%3"
    // inside a name is left as it is.
    return QStringLiteral("LabelTemplate(id: %1, name: %2, FSSAI: %3)")
        .arg(id, name, isFssaiCompliant ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace labelprint
