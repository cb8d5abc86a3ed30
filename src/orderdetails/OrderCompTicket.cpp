/*
 * Decides which order lines may get a free replacement and lays out the kitchen ticket for one.
 * Both functions keep no state and work only on what they are given. OrderCompFlow asks
 * offersComp() when it lists the lines and again when one is opened, and calls printMap() with the
 * order the back office answered.
 */
#include "OrderCompTicket.h"

#include "OrderStates.h"

namespace OrderCompTicket {

bool offersComp(const OrderDetails& order, const orderdetails::OrderItem& line)
{
    // A line without a kitchen status counts as 0 and so passes the kitchen test. A line that is
    // itself a replacement cannot be replaced again.
    const qint64 kitchen = line.kitchenStatus.value_or(0);
    return order.paymentStatus == PaymentStatus::Unpaid && order.status != OrderStatus::Draft && kitchen != 5 && kitchen != 6 && !line.isComp;
}

QVariantMap printMap(const OrderDetails& answered, const orderdetails::OrderItem& replaced,
    const QString& productName, const QString& reason, const QDateTime& at)
{
    const QString zero = QStringLiteral("0.00");
    const QString replacedName = replaced.itemName.value_or(QString());
    // The reason stands as the line's instruction and again in the order's cooking instruction. A
    // missing quantity counts as 1.
    const QVariantMap line { { QStringLiteral("item_name"), QStringLiteral("[COMP] ") + productName },
        // The replaced line's quantity, though the back office was asked for 1.
        { QStringLiteral("quantity"), replaced.quantity.value_or(1.0) },
        { QStringLiteral("total_currency_price"), zero }, { QStringLiteral("item_variations"), QVariantList {} },
        { QStringLiteral("item_extras"), QVariantList {} }, { QStringLiteral("instruction"), reason } };
    const std::optional<orderdetails::Branch>& branch = answered.branch;
    // Taking the field as a member pointer lets one lambda serve name, address and phone. A
    // missing branch or field gives an empty text.
    const auto branchText = [&branch](std::optional<QString> orderdetails::Branch::*field) {
        return branch && (*branch).*field ? *((*branch).*field) : QString();
    };
    // Date and time come from the given moment, not from the order: 18:05:40 prints as "18:05".
    // Replacing "Soup" for "Too Salty" gives a cooking instruction of three lines: the heading,
    // "Replacing: Soup" and "Reason: Too Salty". The payment status is fixed here and not read
    // from the answer, and the customer's name and phone are left empty.
    return { { QStringLiteral("order_serial_no"), answered.orderSerialNo.value_or(QString()) },
        { QStringLiteral("token"), QVariant() }, { QStringLiteral("order_date"), at.toString(QStringLiteral("yyyy-MM-dd")) },
        { QStringLiteral("order_time"), at.toString(QStringLiteral("HH:mm")) },
        { QStringLiteral("order_type"), answered.orderType.value_or(10) },
        { QStringLiteral("dining_table"), answered.tableName.value_or(QString()) },
        { QStringLiteral("total_currency_price"), zero }, { QStringLiteral("subtotal_currency_price"), zero },
        { QStringLiteral("discount_currency_price"), zero }, { QStringLiteral("delivery_charge_currency_price"), zero },
        { QStringLiteral("total_tax_currency_price"), zero }, { QStringLiteral("payment_status"), 10 },
        { QStringLiteral("cooking_instruction"),
            QStringLiteral("*** REPLACEMENT ORDER ***\nReplacing: ") + replacedName + QStringLiteral("\nReason: ")
                + reason },
        { QStringLiteral("branch"),
            QVariantMap { { QStringLiteral("name"), branchText(&orderdetails::Branch::name) },
                { QStringLiteral("address"), branchText(&orderdetails::Branch::address) },
                { QStringLiteral("phone"), branchText(&orderdetails::Branch::phone) } } },
        { QStringLiteral("user"), QVariantMap { { QStringLiteral("name"), QString() }, { QStringLiteral("phone"), QString() } } },
        { QStringLiteral("order_items"), QVariantList { line } } };
}

} // namespace OrderCompTicket
