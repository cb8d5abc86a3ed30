/*
 * Builds the display lines of a bundle from its component JSON, each with a quantity text and a
 * label. QML enters through linesOf(), which converts its list to JSON and hands it to lines().
 */
#include "BundleLines.h"
#include "VariantRead.h"

#include <QJsonValue>

#include <cmath>

QString BundleLines::label(const QJsonObject& component)
{
    // Going through QVariant also gives text for a number, where QJsonValue::toString() would give
    // an empty string.
    const QString display = component.value(QLatin1String("display_label")).toVariant().toString();
    if (!display.isEmpty())
        return display;
    const QString item = component.value(QLatin1String("component_item_name")).toVariant().toString();
    const QString variation
        = component.value(QLatin1String("component_variation_name")).toVariant().toString();
    return variation.isEmpty() ? item : item + QStringLiteral(" (") + variation + QLatin1Char(')');
}

QString BundleLines::quantityText(const QJsonValue& quantity)
{
    if (quantity.isUndefined())
        return QStringLiteral("1");
    bool ok = quantity.isDouble();
    double value = quantity.toDouble();
    // A quantity sent as text counts too: " 2 " reads as 2. Null or "abc" leaves ok false and
    // becomes 1.
    if (!ok)
        value = quantity.toVariant().toString().trimmed().toDouble(&ok);
    if (!ok)
        value = 1;
    // 2.0 shows as "2", 1.5 as "1.5".
    if (const auto whole = VariantRead::exactInteger(value))
        return QString::number(*whole);
    return QString::number(value, 'f', 1);
}

QVariantList BundleLines::lines(const QJsonArray& components)
{
    QVariantList out;
    for (const QJsonValue& c : components) {
        if (!c.isObject())
            continue;
        const QJsonObject component = c.toObject();
        out.append(QVariantMap { { QStringLiteral("quantity"),
                                     quantityText(component.value(QLatin1String("quantity"))) },
            { QStringLiteral("label"), label(component) } });
    }
    return out;
}

QVariantList BundleLines::linesOf(const QVariant& components) const
{
    return lines(QJsonArray::fromVariantList(components.toList()));
}
