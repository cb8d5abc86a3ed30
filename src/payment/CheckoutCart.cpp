/*
 * Copies a cart item into a receipt line, taking the computed prices and weight at that moment, so
 * later changes to the item do not reach the line.
 */
#include "CheckoutCart.h"

#include "CartItem.h"

CheckoutCartLine CheckoutCartLine::of(const CartItem& item, QJsonArray billModifierLines)
{
    CheckoutCartLine line;
    line.id = item.id;
    line.name = item.name;
    line.customizations = item.customizations;
    line.quantity = item.quantity;
    line.numericPrice = item.numericPrice();
    line.totalPrice = item.totalPrice();
    line.isOpenItem = item.isOpenItem;
    line.isReturn = item.isReturn;
    line.isWeightedProduct = item.isWeightedProduct();
    line.weight = item.weight().value_or(0);
    line.taxType = item.taxType.value_or(QString());
    line.taxGroup = item.taxGroup.value_or(QJsonObject());
    line.shortCode = item.shortCode;
    // Without a kitchen id the line's field stays unset instead of reading as kitchen 0.
    if (item.kitchenId)
        line.kitchenId = *item.kitchenId;
    line.kitchenName = item.kitchenName;
    line.kitchenStatus = item.kitchenStatus;
    line.billModifierLines = std::move(billModifierLines);
    return line;
}
