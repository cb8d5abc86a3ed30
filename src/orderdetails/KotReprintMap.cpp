/*
 * Flattens a stored order into the map a kitchen ticket is printed from. build() takes shop texts
 * from the order's branch first and from StoreInfoManager where the branch has none, so its result
 * also depends on what that manager holds at the time. Each order line passes through kotItem()
 * and then through OrderDataStandardizer before it lands under "order_items". The ticket's time
 * comes from kotOrderTime(), which hands the schedule of a pre-order to formatScheduledDateTime().
 * The order is only read, and no results are kept between calls.
 */
#include "KotReprintMap.h"

#include "OrderDataStandardizer.h"
#include "OrderInfoRows.h"
#include "OrderStates.h"
#include "ReceiptUtils.h"
#include "StoreInfoManager.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace {
QString kotText(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QString kotNonEmpty(const std::optional<QString>& value, const QString& fallback)
{
    return value && !value->isEmpty() ? *value : fallback;
}

template <typename T> QVariant kotValue(const std::optional<T>& value)
{
    // An absent value becomes an invalid QVariant, so its key stays in the map without a value.
    // kotText() differs: it turns absent into an empty string.
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariantMap kotItem(const orderdetails::OrderItem& line)
{
    QVariantList variations;
    for (const orderdetails::ItemVariation& v : line.itemVariations)
        variations << QVariantMap { { QStringLiteral("name"), kotValue(v.name) },
            { QStringLiteral("variation_name"), kotValue(v.variationName) } };
    QVariantList extras;
    for (const orderdetails::ItemExtra& e : line.itemExtras) {
        QVariantMap m { { QStringLiteral("name"), kotValue(e.name) } };
        // Unlike "name", this key and "variation_names" exist only when the extra carries them, so
        // a reader must allow for their absence.
        if (e.addonItemName)
            m.insert(QStringLiteral("addon_item_name"), *e.addonItemName);
        if (e.variationNames)
            m.insert(QStringLiteral("variation_names"), e.variationNames->toVariantList());
        extras << m;
    }
    return { { QStringLiteral("quantity"), kotValue(line.quantity) },
        { QStringLiteral("item_name"), kotValue(line.itemName) }, { QStringLiteral("short_code"), kotValue(line.shortCode) },
        { QStringLiteral("kot_no"), kotValue(line.kotNo) }, { QStringLiteral("kitchen_id"), kotValue(line.kitchenId) },
        { QStringLiteral("kitchen_name"), kotValue(line.kitchenName) },
        { QStringLiteral("instruction"), kotValue(line.instruction) },
        { QStringLiteral("weight_info"), kotValue(line.weightInfo) }, { QStringLiteral("item_variations"), variations },
        { QStringLiteral("item_extras"), extras }, { QStringLiteral("combo_groups"), line.comboGroups.toVariantList() },
        { QStringLiteral("combo_components"), line.comboComponents.toVariantList() } };
}

QString kotOrderTime(const OrderDetails& order)
{
    // A pre-order shows when it is due, not when it was placed. A non-empty text also proves
    // scheduledAt is set, which the dereference below relies on.
    if (order.isPreOrder.value_or(false) && !kotText(order.scheduledAt).isEmpty())
        return KotReprintMap::formatScheduledDateTime(*order.scheduledAt);
    std::optional<QString> date = order.orderDate;
    // Without a date of its own, the order lends the part of orderDatetime before the first blank:
    // "2025-03-04 18:30:00" gives "2025-03-04". A text with no blank is taken whole.
    if (kotText(date).isEmpty() && order.orderDatetime)
        date = order.orderDatetime->section(QLatin1Char(' '), 0, 0);
    return OrderInfoRows::formatOrderDateTime(date, order.orderTime);
}
} // namespace

namespace KotReprintMap {

QString kotNumber(const OrderDetails& order)
{
    // first() needs a non-empty list, so an order without lines gives an empty number.
    return order.orderItems.isEmpty() ? QString() : kotText(order.orderItems.first().kotNo);
}

QString formatScheduledDateTime(const QString& text)
{
    // The pattern has no end anchor, so whatever follows the parts it reads, such as a fraction or
    // a zone, is ignored. The time is optional as a whole, and so are its seconds. Minutes need
    // two digits: "2025-03-04 9:5" matches as a date alone.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?"));
    const QRegularExpressionMatch m = form.match(text);
    const QDate day = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    // Groups that did not take part are empty and read as 0, so a date alone gets 00:00:00, a
    // valid time. An impossible date such as "2025-02-30" matches the pattern but fails the check
    // below, and the text goes back unchanged.
    const QTime at(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !at.isValid())
        return text;
    // The parts are padded first, so "2025-3-4 9:05" reaches the shared formatter as "2025-03-04"
    // and "09:05:00".
    return OrderInfoRows::formatOrderDateTime(
        day.toString(QStringLiteral("yyyy-MM-dd")), at.toString(QStringLiteral("HH:mm:ss")));
}

QVariantMap build(const OrderDetails& order, const Context& context)
{
    const std::optional<orderdetails::Branch>& branch = order.branch;
    const QString branchName = branch ? kotText(branch->name) : QString();
    const QString restaurant = branch && branch->restaurant ? kotText(branch->restaurant->name) : QString();
    const std::optional<orderdetails::User>& customer = order.user;
    QString customerName;
    // No customer or a walk-in leaves the name empty. "Guest" is only for a customer who does not
    // count as a walk-in yet has no name.
    if (customer && !ReceiptUtils::isWalkInCustomer(kotValue(customer->name), kotValue(customer->email)))
        customerName = kotNonEmpty(customer->name, QStringLiteral("Guest"));
    QVariantList lines;
    for (const orderdetails::OrderItem& line : order.orderItems)
        lines << kotItem(line);
    // "tenant_name" falls back in three steps: the restaurant, then the order's branch name, then
    // the stored tenant name. The table is given for dine-in only, even if another order type
    // carries one. A missing user id is sent as a null value, not as an invalid one, and lines
    // that cannot be standardized become an empty list.
    return { { QStringLiteral("id"), kotValue(order.id) }, { QStringLiteral("order_serial_no"), kotValue(order.orderSerialNo) },
        { QStringLiteral("branch_name"), branchName.isEmpty() ? StoreInfoManager::branchName() : branchName },
        { QStringLiteral("tenant_name"),
            !restaurant.isEmpty() ? restaurant : (!branchName.isEmpty() ? branchName : StoreInfoManager::tenantName()) },
        { QStringLiteral("branch_address"),
            kotNonEmpty(branch ? branch->address : std::nullopt, StoreInfoManager::branchAddress()) },
        { QStringLiteral("branch_phone"), kotNonEmpty(branch ? branch->phone : std::nullopt, StoreInfoManager::branchPhone()) },
        { QStringLiteral("kot_number"), kotNumber(order) }, { QStringLiteral("order_number"), kotValue(order.orderSerialNo) },
        { QStringLiteral("token_number"), kotValue(order.token) },
        { QStringLiteral("table_name"), order.orderType == OrderTypeCode::DineIn ? kotText(order.tableName) : QString() },
        { QStringLiteral("order_type"), ReceiptUtils::formatOrderType(kotValue(order.orderType)) },
        { QStringLiteral("order_time"), kotOrderTime(order) }, { QStringLiteral("customer_name"), customerName },
        { QStringLiteral("cooking_instruction"), kotText(order.cookingInstruction) },
        { QStringLiteral("order_note"), kotText(order.customerNote) },
        { QStringLiteral("device_id"), QString::number(StoreInfoManager::deviceId()) },
        { QStringLiteral("branch_id"), StoreInfoManager::branchId() }, { QStringLiteral("user_name"), context.userName },
        { QStringLiteral("user_id"), context.userId ? QVariant(*context.userId) : QVariant::fromValue(nullptr) },
        { QStringLiteral("order_items"), OrderDataStandardizer::standardizeItems(lines).value_or(QVariantList()) },
        { QStringLiteral("print_copy_number"), QString::number(context.copyNumber) },
        { QStringLiteral("aggregator_name"), kotText(order.aggregatorName) },
        { QStringLiteral("brand_name"), kotText(order.brandName) } };
}

} // namespace KotReprintMap
