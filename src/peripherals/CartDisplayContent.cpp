/*
 * Formats a cart snapshot as display text, with the currency symbol before each amount. Amounts
 * are rounded again on the way, but no total is worked out here. The other texts and rows pass
 * through unchanged.
 */
#include "CartDisplayContent.h"

#include "MoneyRounding.h"
#include "VariantRead.h"

#include <cmath>

namespace {
QString money(const QString& symbol, double amount)
{
    return symbol + QString::number(MoneyRounding::round(amount), 'f', 2);
}
} // namespace

CustomerDisplayContent CartDisplayContent::build(const Input& input)
{
    if (input.items.isEmpty())
        return CustomerDisplayContent::idleMessage();
    CustomerDisplayContent m;
    m.mode = CustomerDisplayMode::cart;
    for (const CartDisplayItem& item : input.items)
        m.lines << CustomerDisplayLine { item.name, quantityText(item.quantity),
            money(input.currencySymbol, item.lineTotal), item.summary, item.instruction };
    m.amountText = money(input.currencySymbol, input.total);
    // Savings up to 0.004 would print as 0.00, so they set no text.
    if (input.savings > 0.004)
        m.savingsText = money(input.currencySymbol, input.savings);
    m.rows = input.rows;
    m.customerName = input.customerName;
    m.pointsText = input.pointsText;
    m.orderTypeText = input.orderTypeText;
    m.orderNote = input.orderNote;
    m.askPhone = input.askPhone;
    m.phoneStatus = input.phoneStatus;
    m.phoneMessage = input.phoneMessage;
    return m;
}

QString CartDisplayContent::quantityText(double quantity)
{
    if (const auto whole = VariantRead::exactInteger(quantity))
        return QString::number(*whole);
    QString text = QString::number(quantity, 'f', 3);
    // 1.250 becomes 1.25. A value just off a whole number, such as 2.0001, prints as 2.000 and
    // also loses its point.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
