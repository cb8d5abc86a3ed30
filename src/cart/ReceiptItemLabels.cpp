/*
 * Builds a bill's modifier lines from the chosen extras, treating a lone value as a list of one,
 * dropping blank names and asking PriceByChoice for the price of an extra that brings none of its
 * own.
 */
#include "ReceiptItemLabels.h"

#include "PriceByChoice.h"

#include <QJsonObject>

QJsonArray ReceiptItemLabels::modifierLines(
    const QJsonValue& extras, const QJsonArray& modifierGroups, const QJsonArray& catalogue)
{
    QJsonArray elements;
    if (extras.isArray())
        elements = extras.toArray();
    else if (!extras.isUndefined() && !extras.isNull())
        elements.append(extras);
    QJsonArray lines;
    for (const QJsonValue& element : std::as_const(elements)) {
        const QString label = element.isObject()
            ? element.toObject().value(QLatin1String("name")).toVariant().toString()
            : element.toVariant().toString();
        const QString trimmed = label.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString shown = trimmed.mid(trimmed.lastIndexOf(u':') + 1).trimmed();
        double price = 0;
        if (element.isObject()) {
            const QJsonValue p = element.toObject().value(QLatin1String("price"));
            price = p.isDouble() ? p.toDouble() : p.toString().toDouble();
        }
        // Written as a negation so that a NaN price also goes to the lookup. The lookup gets the
        // full label, because the shortened name no longer says which group the option belongs to.
        if (!(price > 0)) {
            const auto option = PriceByChoice::resolveSelectedOption(label, catalogue, modifierGroups);
            price = option ? PriceByChoice::optionPrice(*option) : 0;
        }
        QJsonObject line { { QStringLiteral("name"), shown } };
        if (price > 0)
            line.insert(QStringLiteral("price"), QString::number(price, 'f', 2));
        lines.append(line);
    }
    return lines;
}
