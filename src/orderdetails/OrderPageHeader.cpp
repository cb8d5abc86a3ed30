/*
 * Decides from an order's status, payment status and loyalty points what the order page offers,
 * and dumps an order to the debug log. The functions keep no state and do not call each other.
 * headerButtons alone takes a pointer, where null means that no order is selected.
 */
#include "OrderPageHeader.h"

#include "OrderStates.h"

#include <QDebug>

#include <type_traits>

namespace OrderPageHeader {

QStringList headerButtons(const OrderDetails* order)
{
    QStringList buttons;
    const bool draft = order && order->status == OrderStatus::Draft;
    if (draft)
        buttons << QStringLiteral("Continue Order");
    else
        buttons << QStringLiteral("Print KOT") << QStringLiteral("Print");
    // The steps below read the order, so without one the list ends at "Print KOT" and "Print".
    if (!order)
        return buttons;
    if (!draft)
        buttons << QStringLiteral("Print Log");
    // This goes by the status name, not the status code, and ignores case; an absent name gives no
    // "e-Bill".
    if (order->statusName && order->statusName->toLower() == QLatin1String("delivered"))
        buttons << QStringLiteral("e-Bill");
    if (order->status != OrderStatus::Canceled)
        buttons << QStringLiteral("Cancel Order");
    // Excludes "Cancel Order" above: a canceled, paid order ends as Print KOT, Print, Print Log,
    // Process Refund, or with e-Bill in between if its name says delivered.
    if (order->status == OrderStatus::Canceled && order->paymentStatus == PaymentStatus::Paid)
        buttons << QStringLiteral("Process Refund");
    return buttons;
}

QString bodyState(bool loading, bool hasOrder)
{
    if (loading)
        return QStringLiteral("loading");
    return hasOrder ? QStringLiteral("order") : QStringLiteral("empty");
}

bool showsLoyalty(const OrderDetails& order)
{
    // Absent points count as 0, so a loyalty block with nothing earned or used stays hidden.
    return order.loyalty && (order.loyalty->pointsEarned.value_or(0) > 0 || order.loyalty->pointsUsed.value_or(0) > 0);
}

void logOrderDisplay(const OrderDetails& order)
{
    const QString rule(42, QLatin1Char('='));
    // Works for optionals of text and of numbers. The if constexpr is needed because
    // QString::number takes no QString, so a plain if would not compile for text fields.
    const auto orNull = [](const auto& value) -> QString {
        if (!value)
            return QStringLiteral("NULL");
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, QString>)
            return *value;
        else
            return QString::number(*value);
    };
    QStringList lines { rule, QStringLiteral("ORDER DETAILS UI DISPLAY CHECK"), rule,
        QStringLiteral("Order ID: ") + orNull(order.id), QStringLiteral("Order Serial No: ") + orNull(order.orderSerialNo),
        QStringLiteral("Transaction: ") + (order.transaction ? QStringLiteral("Present") : QStringLiteral("NULL")) };
    if (order.transaction) {
        lines << QStringLiteral("  - Transaction ID: ") + orNull(order.transaction->id)
              << QStringLiteral("  - Amount: ") + orNull(order.transaction->amount)
              << QStringLiteral("  - Payment Method: ") + orNull(order.transaction->paymentMethod);
    }
    lines << QStringLiteral("Order Items Count: %1").arg(order.orderItems.size());
    for (qsizetype i = 0; i < order.orderItems.size(); ++i) {
        const orderdetails::OrderItem& item = order.orderItems.at(i);
        lines << QStringLiteral("  Item #%1:").arg(i + 1) << QStringLiteral("    - Name: ") + orNull(item.itemName)
              << QStringLiteral("    - Quantity: ") + orNull(item.quantity)
              << QStringLiteral("    - Price: ") + orNull(item.price)
              << QStringLiteral("    - Total Price: ") + orNull(item.totalCurrencyPrice);
    }
    lines << rule;
    // noquote keeps qDebug from putting quotes around each line and escaping its characters.
    for (const QString& line : lines)
        qDebug().noquote() << line;
}

} // namespace OrderPageHeader
