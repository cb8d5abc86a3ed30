// Packaging and delivery charges, and the return lines of an exchange.
#include "CartController.h"

#include "MoneyRounding.h"
#include "StoreInfoManager.h"

// Keeps the cart's packaging and delivery charges and the return lines of an exchange, which sit
// in m_items beside the sale lines and are told apart by isReturn. Each charge is paired with a
// manual flag: a typed amount sets it, and the automatic path then leaves that amount alone until
// the flag is lifted. The return lines feed returnCredit(), which netPayable() takes off the
// rounded grand total, so the balance follows whatever loadReturnItems() last put in.
void CartController::recalculatePackagingCharge(const QString& orderTypeKey)
{
    // Stored before the manual check, so the order type is current even when a typed charge stops
    // the recalculation.
    m_chargeOrderType = orderTypeKey;
    if (m_isManualPackagingCharge)
        return;
    if (StoreInfoManager::packagingChargeApplicableTo().contains(orderTypeKey)) {
        const QString type = StoreInfoManager::packagingChargeType();
        const double value = StoreInfoManager::packagingChargeValue();
        double charge = 0;
        if (type == QLatin1String("fixed_per_order")) {
            charge = value;
        } else if (type == QLatin1String("fixed_per_item")) {
            // Return lines are left out of the count: at 5 an item, two sold and one returned give
            // 10.
            double count = 0;
            for (const CartItem& line : std::as_const(m_items)) {
                if (!line.isReturn)
                    count += line.quantity;
            }
            charge = MoneyRounding::round(value * count);
        }
        m_packagingCharge = charge;
    } else if (m_packagingCharge != 0) {
        m_packagingCharge = 0;
    } else {
        return;
    }
    emit cartChanged();
}

void CartController::setManualPackagingCharge(double amount)
{
    m_packagingCharge = std::max(0.0, amount);
    m_isManualPackagingCharge = true;
    emit cartChanged();
}

void CartController::setAutoDeliveryFee(double fee)
{
    if (m_isManualDeliveryFee)
        return;
    m_deliveryCharge = fee;
    emit cartChanged();
}

void CartController::useAutoDeliveryFee()
{
    // The old amount stays until the next setAutoDeliveryFee() call, which is let through again.
    m_isManualDeliveryFee = false;
    emit cartChanged();
}

void CartController::setManualDeliveryFee(double fee)
{
    m_deliveryCharge = std::max(0.0, fee);
    m_isManualDeliveryFee = true;
    emit cartChanged();
}

void CartController::setDeliveryClassification(const QString& classification)
{
    m_deliveryClassification = classification;
}

void CartController::setDeliverySpeed(const std::optional<QString>& speed)
{
    m_deliverySpeed = speed;
    emit cartChanged();
}

void CartController::loadReturnItems(const QList<QJsonObject>& selections)
{
    // Earlier return lines go first, so a new selection replaces the old one instead of adding to
    // it.
    m_items.removeIf([](const CartItem& line) { return line.isReturn; });
    refreshItems();
    for (const QJsonObject& s : selections) {
        const QJsonValue reason = s.value(QLatin1String("return_reason"));
        m_items.append(CartItem::fromReturnItem(
            QString::number(s.value(QLatin1String("item_id")).toInteger()),
            s.value(QLatin1String("item_name")).toString(),
            int(s.value(QLatin1String("order_item_id")).toInteger()),
            int(s.value(QLatin1String("selected_qty")).toInteger()),
            s.value(QLatin1String("unit_price")).toDouble(),
            reason.isString() ? reason.toString() : QStringLiteral("other"),
            s.value(QLatin1String("is_defective")).toBool(false)));
        refreshItems();
    }
    emit cartChanged();
}

void CartController::clearReturnItems()
{
    m_items.removeIf([](const CartItem& line) { return line.isReturn; });
    refreshItems();
    emit cartChanged();
}

bool CartController::isReturnMode() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const CartItem& l) { return l.isReturn; });
}

double CartController::returnCredit() const
{
    double credit = 0;
    for (const CartItem& line : m_items) {
        if (line.isReturn)
            credit += line.totalPrice();
    }
    return credit;
}

double CartController::netPayable() const
{
    // The credit comes off after rounding and may exceed the sale: 500 collected less 650 credit
    // gives -150.
    return roundToCollected(grandTotalWithOffers()) - returnCredit();
}
