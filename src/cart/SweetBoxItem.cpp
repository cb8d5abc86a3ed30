/*
 * Reads one sweet box component from JSON, writes it back and formats its quantity. Missing fields
 * take defaults, but a quantity or price of the wrong type rejects the whole component.
 */
#include "SweetBoxItem.h"

#include <cmath>

std::optional<SweetBoxItem> SweetBoxItem::fromMap(const QJsonObject& map, QString* error)
{
    SweetBoxItem item;
    const QJsonValue id = map.value(QLatin1String("item_id"));
    // Ids may come as number or text and are kept as text: 42 becomes "42". Seventeen digits keep
    // large whole ids out of shortened exponent form.
    if (!id.isUndefined() && !id.isNull())
        item.itemId = id.isDouble() ? QString::number(id.toDouble(), 'g', 17) : id.toString();
    item.name = map.value(QLatin1String("name")).toString();
    for (const char* key : { "qty", "unit_price" }) {
        const QJsonValue v = map.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isDouble()) {
            if (error)
                *error = QStringLiteral("sweet box component: \"%1\" is not a number")
                             .arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    item.qty = map.value(QLatin1String("qty")).toDouble(1);
    const QJsonValue unit = map.value(QLatin1String("unit"));
    if (unit.isString())
        item.unit = unit.toString();
    item.unitPrice = map.value(QLatin1String("unit_price")).toDouble(0);
    return item;
}

QJsonObject SweetBoxItem::toMap() const
{
    return QJsonObject {
        { QStringLiteral("item_id"), itemId ? QJsonValue(*itemId) : QJsonValue() },
        { QStringLiteral("name"), name },
        { QStringLiteral("qty"), qty },
        { QStringLiteral("unit"), unit },
        { QStringLiteral("unit_price"), unitPrice },
        { QStringLiteral("line_total"), qty * unitPrice },
    };
}

QString SweetBoxItem::formattedQty() const
{
    // For display only; toMap keeps the unrounded quantity.
    const QString number = qty == std::floor(qty) ? QString::number(qint64(qty))
                                                  : QString::number(qty, 'f', 1);
    return number + QLatin1Char(' ') + unit;
}
