/*
 * Turns a list of order changes into the data of one kitchen ticket. orderData calls lines for the
 * printed rows, and lines passes the new and the previous quantity through _clean. Nothing is kept
 * between calls, and entries that cannot be printed are dropped without an error.
 */
#include "OrderChangeSlip.h"

#include "VariantRead.h"

QString OrderChangeSlip::_clean(const QVariant& value)
{
    const QString text = VariantRead::present(value) ? value.toString() : QString();
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    // Text that is no number, empty text included, goes back untrimmed.
    if (!ok)
        return text;
    // Fifteen significant digits drop trailing zeros and binary noise: "2.0" becomes 2 and
    // 0.30000000000000004 becomes 0.3.
    return QString::number(number, 'g', 15);
}

QVariantList OrderChangeSlip::lines(const QVariantList& changes)
{
    QVariantList out;
    for (const QVariant& entry : changes) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap change = entry.toMap();
        const QVariant nameValue = change.value(QStringLiteral("name"));
        const QString name = VariantRead::present(nameValue) ? nameValue.toString() : QString();
        if (name.isEmpty())
            continue;
        const QVariant typeValue = change.value(QStringLiteral("type"));
        const QString type = VariantRead::present(typeValue) ? typeValue.toString() : QString();
        QString text;
        // The match is exact, case included. A missing or unknown type ends up as CHANGED, and a
        // missing previous quantity then leaves "(was )".
        if (type == QLatin1String("removed"))
            text = QStringLiteral("REMOVED: ") + name;
        else if (type == QLatin1String("added"))
            text = QStringLiteral("ADDED: ") + name;
        else
            text = QStringLiteral("CHANGED: ") + name + QStringLiteral(" (was ")
                + _clean(change.value(QStringLiteral("previous_quantity"))) + u')';
        out << QVariantMap { { QStringLiteral("item_name"), text },
            { QStringLiteral("quantity"), _clean(change.value(QStringLiteral("quantity"))) },
            { QStringLiteral("instruction"), QString() } };
    }
    return out;
}

QVariantMap OrderChangeSlip::orderData(bool applied, const QVariantList& changes, const QString& orderNumber)
{
    // One list serves both item keys, so the two cannot differ; applied alters only the note.
    const QVariantList slipLines = lines(changes);
    return { { QStringLiteral("order_serial_no"), orderNumber }, { QStringLiteral("order_number"), orderNumber },
        { QStringLiteral("kot_number"), QStringLiteral("CHANGE") },
        { QStringLiteral("order_type"), QStringLiteral("ORDER CHANGED") }, { QStringLiteral("kitchen_name"), QString() },
        { QStringLiteral("order_note"),
            applied ? QStringLiteral("The customer changed this order")
                    : QStringLiteral("The customer changed this order - NOT applied to the order, cooking had started") },
        { QStringLiteral("cooking_instruction"), QString() }, { QStringLiteral("items"), slipLines },
        { QStringLiteral("order_items"), slipLines }, { QStringLiteral("print_copy_number"), QStringLiteral("1") } };
}
