/*
 * Turns one bill line from JSON into a struct and back, and prepares the copies and records the
 * return flow needs. Bill data and sheet choices are kept apart: fromJson(), toJson() and fresh()
 * deal with the bill data and leave the choices at their defaults or out, while selectionRecord()
 * adds the choices.
 */
#include "ReturnOrderItem.h"

#include "ReturnJsonReader.h"

std::optional<ReturnOrderItem> ReturnOrderItem::fromJson(const QJsonObject& json, QString* error)
{
    ReturnJsonReader r(json, QStringLiteral("return item"));
    ReturnOrderItem item;
    // The fallback values just let reading go on, so that one error names all bad members; a line
    // that used any of them is refused below.
    item.orderItemId = r.integer(QStringLiteral("order_item_id")).value_or(0);
    item.itemId = r.integer(QStringLiteral("item_id")).value_or(0);
    item.itemName = r.text(QStringLiteral("item_name")).value_or(QString());
    item.quantity = r.integer(QStringLiteral("quantity")).value_or(0);
    item.alreadyReturned = r.integer(QStringLiteral("already_returned")).value_or(0);
    item.returnableQty = r.integer(QStringLiteral("returnable_qty")).value_or(0);
    item.unitPrice = r.number(QStringLiteral("unit_price")).value_or(0);
    item.canReturn = r.flag(QStringLiteral("can_return")).value_or(false);
    r.optionalText(QStringLiteral("not_returnable_reason"));
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return item;
}

QJsonObject ReturnOrderItem::toJson() const
{
    // Writes every key that fromJson() requires, so a stored line can be read back; the sheet
    // choices are lost on the way.
    return { { QStringLiteral("order_item_id"), orderItemId }, { QStringLiteral("item_id"), itemId },
        { QStringLiteral("item_name"), itemName }, { QStringLiteral("quantity"), quantity },
        { QStringLiteral("already_returned"), alreadyReturned },
        { QStringLiteral("returnable_qty"), returnableQty }, { QStringLiteral("unit_price"), unitPrice },
        { QStringLiteral("can_return"), canReturn } };
}

ReturnOrderItem ReturnOrderItem::fresh() const
{
    // Choices come from the struct's initialisers. A new bill field must be copied here too, or
    // the sheet will see its default.
    ReturnOrderItem line;
    line.orderItemId = orderItemId;
    line.itemId = itemId;
    line.itemName = itemName;
    line.quantity = quantity;
    line.alreadyReturned = alreadyReturned;
    line.returnableQty = returnableQty;
    line.unitPrice = unitPrice;
    line.canReturn = canReturn;
    return line;
}

QJsonObject ReturnOrderItem::selectionRecord() const
{
    // The tick itself is not recorded, so the caller has to pick the ticked lines first.
    return { { QStringLiteral("item_id"), itemId }, { QStringLiteral("order_item_id"), orderItemId },
        { QStringLiteral("item_name"), itemName }, { QStringLiteral("unit_price"), unitPrice },
        { QStringLiteral("selected_qty"), selectedQty }, { QStringLiteral("return_reason"), reason },
        { QStringLiteral("is_defective"), isDefective } };
}

void ReturnOrderItem::setReason(const QString& code)
{
    reason = code.isEmpty() ? QStringLiteral("other") : code;
    // Derived from the stored code, so the flag follows each change: "defective" sets it, and a
    // later "other" or empty code clears it.
    isDefective = reason == QLatin1String("defective");
}
