/*
 * Reads loosely typed product JSON into plain values for the customisation sheet. Numbers may
 * arrive as JSON numbers or as text, and unreadable ones are logged and become 0, so callers need
 * no error path.
 */
#include "SheetValues.h"

#include "VariantRead.h"

#include <QDebug>
#include <QVariant>

#include <cmath>

namespace SheetValues {

QString modifierPrefix(const QString& groupName)
{
    return QStringLiteral("modifier_") + groupName + QLatin1Char(':');
}

// The match is case-sensitive and by substring, so callers must pass lower-cased text.
bool isSizeOrWeight(const QString& lowerType)
{
    return lowerType.contains(QLatin1String("size")) || lowerType.contains(QLatin1String("weight"));
}

bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

double strictPrice(const QJsonValue& value, const QString& what)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double d = value.toVariant().toString().trimmed().toDouble(&ok);
    if (ok)
        return d;
    qWarning().noquote() << QStringLiteral("[CustomizationSheet] unreadable price of %1: %2")
                                .arg(what, value.toVariant().toString());
    return 0;
}

QJsonArray variantWeights(const Product& product)
{
    // Only a JSON true passes; 1 or the text "true" gives an empty list.
    if (!product.weightConfig
        || product.weightConfig->value(QLatin1String("has_fixed_variants")) != QJsonValue(true))
        return {};
    return product.weightConfig->value(QLatin1String("variant_weights")).toArray();
}

int minimumOf(const QJsonObject& group)
{
    const QJsonValue v = group.value(QLatin1String("min_selections"));
    bool ok = false;
    int n = 0;
    if (v.isDouble()) {
        // Beyond an int a count is as unreadable as such a text.
        n = VariantRead::clampedInt(v.toDouble());
        // The int must equal the number with its fraction cut off, so a value an int cannot hold
        // fails here and ends as 0.
        ok = double(n) == std::trunc(v.toDouble());
    } else {
        n = v.toVariant().toString().trimmed().toInt(&ok);
    }
    // A missing or null value gives 0 silently.
    if (!ok && present(v))
        qWarning().noquote() << QStringLiteral("[CustomizationSheet] unreadable min_selections: ")
                + v.toVariant().toString();
    return ok ? n : 0;
}

} // namespace SheetValues
