/*
 * Builds the flat map that a kitchen ticket is printed from, either from fetched order data or
 * from cart lines with the order as an optional extra. fromOrderData and fromCartLines each
 * resolve names, numbers and times into display text, run the items through the standardizer, and
 * hand a positional list to assemble, which pairs it with keys(). itemToOrderItemMap prepares cart
 * lines for the second route. The functions hold no state between calls; whatever depends on the
 * terminal comes in through KotMapContext.
 */
#include "KotPrintMap.h"

#include "CartItem.h"
#include "OrderDataStandardizer.h"
#include "OrderStates.h"
#include "ReceiptRules.h"
#include "ReceiptUtils.h"
#include "VariantRead.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTime>

namespace {
// A number that came as a double is written as an integer when it is whole, so 12.0 prints as
// "12". Invalid and null values give an empty string.
QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double) {
        if (const auto whole = VariantRead::exactInteger(value.toDouble()))
            return QString::number(*whole);
    }
    return value.toString();
}

// An empty string counts as present. It therefore stops the fallbacks built on this test: an order
// with an empty "table_name" prints no table, even if the context has one.
bool present(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && it->isValid() && !it->isNull();
}

// The first present value of the keys, as text; empty when none.
QString firstText(const QVariantMap& map, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (present(map, QLatin1String(key)))
            return textOf(map.value(QLatin1String(key)));
    return {};
}

// Items the standardizer refuses give an empty list and a log line; the rest of the map is still
// built.
QVariantList standardized(const QVariantList& items)
{
    QString error;
    if (auto list = OrderDataStandardizer::standardizeItems(items, &error))
        return *list;
    qWarning().noquote() << "[KOT] items not printable:" << error;
    return {};
}

QVariantMap subMap(const QVariantMap& map, const QString& key)
{
    return map.value(key).toMap();
}

QVariant userIdValue(const KotMapContext& context)
{
    return context.userId ? QVariant(*context.userId) : QVariant::fromValue(nullptr);
}

// Keys in their fixed order (QVariantMap sorts; the order lives in keys()).
QVariantMap assemble(const QVariantList& values)
{
    QVariantMap map;
    const QStringList& names = KotPrintMap::keys();
    // Names and values are matched by position alone. A list that is too short leaves invalid
    // variants under the last keys, and a swapped pair would go unnoticed.
    for (qsizetype i = 0; i < names.size(); ++i)
        map.insert(names[i], values.value(i));
    return map;
}
}

const QStringList& KotPrintMap::keys()
{
    // The order here is a contract with the value lists in fromOrderData and fromCartLines: a key
    // added, removed or moved must be changed at the same position in both.
    static const QStringList names { QStringLiteral("id"), QStringLiteral("order_serial_no"),
        QStringLiteral("branch_name"), QStringLiteral("tenant_name"), QStringLiteral("kot_number"),
        QStringLiteral("order_number"), QStringLiteral("token_number"),
        QStringLiteral("table_name"), QStringLiteral("order_type"), QStringLiteral("order_time"),
        QStringLiteral("customer_name"), QStringLiteral("cooking_instruction"),
        QStringLiteral("order_note"), QStringLiteral("device_id"), QStringLiteral("branch_id"),
        QStringLiteral("user_name"), QStringLiteral("user_id"), QStringLiteral("order_items"),
        QStringLiteral("print_copy_number") };
    return names;
}

// Prefers the order's own number, then the "kot_no" of the first item. A "kot_number" that is
// present but empty does not look at the items and ends at "KOT-001".
QString KotPrintMap::kotNumber(const QVariantMap& order)
{
    QString number;
    if (present(order, QStringLiteral("kot_number"))) {
        number = textOf(order.value(QStringLiteral("kot_number")));
    } else {
        const QVariantList items = order.value(QStringLiteral("order_items")).toList();
        if (!items.isEmpty())
            number = textOf(items.first().toMap().value(QStringLiteral("kot_no")));
    }
    return number.isEmpty() ? QStringLiteral("KOT-001") : number;
}


// Joins date and time and reformats them when they match the ISO pattern: "2024-03-05" with
// "14:07:30" gives "5 Mar 2024, 2:07 PM". Text that does not match comes back joined but otherwise
// unchanged, and two empty values give an empty string.
QString KotPrintMap::formatReceiptDateTime(
    const QVariant& date, const QVariant& time, bool dateOnlyWhenNoTime)
{
    const QString dateText = textOf(date).trimmed();
    const QString timeText = textOf(time).trimmed();
    if (dateText.isEmpty() && timeText.isEmpty())
        return {};
    // The separators are optional, so "20240305" is read like "2024-03-05". A zone suffix is
    // accepted but not captured, so the clock time is printed as it came, without conversion.
    static const QRegularExpression iso(QStringLiteral(
        "^[+-]?(\\d{4,6})-?(\\d{2})-?(\\d{2})"
        "(?:[ T](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,]\\d+)?)?)?)?"
        "(?: ?(?:Z|[+-]\\d{2}(?::?\\d{2})?))?$"));
    // Midnight stands in for a missing time so that a bare date can be formatted; it prints as
    // "12:00 AM" unless dateOnlyWhenNoTime is set. The fallback below is built without this
    // filler, so it never shows a time that was not given.
    const QString joined
        = (dateText + QLatin1Char(' ') + (timeText.isEmpty() ? QStringLiteral("00:00:00") : timeText))
              .trimmed();
    const auto match = iso.match(joined);
    const QString fallback = (dateText + QLatin1Char(' ') + timeText).trimmed();
    if (!match.hasMatch())
        return fallback;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime at(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern checks only digit counts, so month 13 or hour 25 gets this far and is turned
    // back here. That also keeps the index into months within its range.
    if (!day.isValid() || !at.isValid())
        return fallback;
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
        "Sep", "Oct", "Nov", "Dec" };
    const QString dayPart = QStringLiteral("%1 %2 %3")
                                .arg(day.day())
                                .arg(QLatin1String(months[day.month() - 1]))
                                .arg(day.year(), 4, 10, QLatin1Char('0'));
    if (dateOnlyWhenNoTime && timeText.isEmpty() && !dateText.isEmpty())
        return dayPart;
    // Hours 0 and 12 both show as 12: 00:05 becomes "12:05 AM" and 13:05 becomes "1:05 PM".
    const int hour12 = at.hour() % 12 == 0 ? 12 : at.hour() % 12;
    return QStringLiteral("%1, %2:%3 %4")
        .arg(dayPart)
        .arg(hour12)
        .arg(at.minute(), 2, 10, QLatin1Char('0'))
        .arg(at.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

// Accepts a numeric code or a free text. A missing value and an unknown code become "Takeaway",
// while an unknown text is returned as it was written.
QString KotPrintMap::formatOrderType(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("Takeaway");
    bool whole = false;
    const double number = value.toDouble(&whole);
    // Strings are kept out on purpose of the code lookup, even when they hold digits; they go
    // through the text tests below.
    const std::optional<qint64> code = value.typeId() != QMetaType::QString && whole
        ? VariantRead::exactInteger(number)
        : std::nullopt;
    if (code) {
        switch (*code) {
        case wire(OrderTypeCode::Delivery): return QStringLiteral("Delivery");
        case wire(OrderTypeCode::Pos): return QStringLiteral("POS");
        case wire(OrderTypeCode::DineIn): return QStringLiteral("Dine In");
        default: return QStringLiteral("Takeaway");
        }
    }
    const QString raw = value.toString();
    // The first match decides, so the order of the tests matters: "Table takeaway" is "Dine In".
    // "pos" must be the whole text, as a substring test would also catch words such as "deposit".
    const QString text = raw.trimmed().toLower();
    if (text.contains(QLatin1String("deliver")))
        return QStringLiteral("Delivery");
    if (text.contains(QLatin1String("dine")) || text.contains(QLatin1String("table")))
        return QStringLiteral("Dine In");
    if (text == QLatin1String("pos"))
        return QStringLiteral("POS");
    if (text.contains(QLatin1String("take")) || text.contains(QLatin1String("pickup")))
        return QStringLiteral("Takeaway");
    return raw;
}

// Drops the day prefix: "D12-045" becomes "045", with its leading zero kept because the capture
// stays text. A token of another shape is returned unchanged.
QString KotPrintMap::displayToken(const QString& token)
{
    static const QRegularExpression dayToken(QStringLiteral("^D\\d+-(\\d+)$"));
    const auto match = dayToken.match(token);
    return match.hasMatch() ? match.captured(1) : token;
}

QVariantMap KotPrintMap::fromOrderData(
    const QVariantMap& order, const KotMapContext& context, bool dateOnlyWhenNoTime)
{
    const QVariantMap branch = subMap(order, QStringLiteral("branch"));
    const QVariantMap user = subMap(order, QStringLiteral("user"));
    const QString branchName = present(branch, QStringLiteral("name"))
        ? textOf(branch.value(QStringLiteral("name")))
        : context.branchName;
    // The tenant is the restaurant's name if the order has one, else the order's branch name, and
    // only then the context's tenant name.
    const QVariantMap restaurant = subMap(branch, QStringLiteral("restaurant"));
    const QString tenant = present(restaurant, QStringLiteral("name"))
        ? textOf(restaurant.value(QStringLiteral("name")))
        : present(branch, QStringLiteral("name")) ? textOf(branch.value(QStringLiteral("name")))
                                                  : context.tenantName;
    const QVariant name = user.value(QStringLiteral("name"));
    // Device, branch id and user are taken from the context even if the order has its own. A
    // walk-in customer leaves the name empty instead of printing a placeholder.
    return assemble({ order.value(QStringLiteral("id")), order.value(QStringLiteral("order_serial_no")),
        branchName, tenant, kotNumber(order),
        ReceiptRules::displayOrderNumber(textOf(order.value(QStringLiteral("order_serial_no")))),
        displayToken(textOf(order.value(QStringLiteral("token")))),
        firstText(order, { "table_name" }), formatOrderType(order.value(QStringLiteral("order_type"))),
        formatReceiptDateTime(order.value(QStringLiteral("order_date")),
            order.value(QStringLiteral("order_time")), dateOnlyWhenNoTime),
        ReceiptUtils::isWalkInCustomer(name, user.value(QStringLiteral("email"))) ? QString() : textOf(name),
        firstText(order, { "cooking_instruction" }), firstText(order, { "customer_note", "order_note" }),
        QString::number(context.deviceId), context.branchId, context.userName, userIdValue(context),
        standardized(order.value(QStringLiteral("order_items")).toList()), QStringLiteral("1") });
}

// The items come only from itemMaps; the order's own list is consulted for nothing but the KOT
// number.
QVariantMap KotPrintMap::fromCartLines(const QVariantList& itemMaps,
    const std::optional<QVariantMap>& orderData, const KotMapContext& context)
{
    // An absent order becomes an empty map, so every present() test below fails and the context's
    // value is used without a separate branch.
    const QVariantMap order = orderData.value_or(QVariantMap());
    const QVariantMap branch = subMap(order, QStringLiteral("branch"));
    // Needed beside the empty map because formatOrderType turns a missing type into "Takeaway";
    // without an order the service selected in the context has to be printed instead.
    const bool hasOrder = orderData.has_value();
    const QString id = present(order, QStringLiteral("id")) ? textOf(order.value(QStringLiteral("id")))
                                                           : context.tableOrderId;
    const QString serial = present(order, QStringLiteral("order_serial_no"))
        ? textOf(order.value(QStringLiteral("order_serial_no")))
        : context.orderSerialNo;
    const QString branchName = present(branch, QStringLiteral("name"))
        ? textOf(branch.value(QStringLiteral("name")))
        : context.branchName;
    const QVariantMap restaurant = subMap(branch, QStringLiteral("restaurant"));
    const QString tenant = present(restaurant, QStringLiteral("name"))
        ? textOf(restaurant.value(QStringLiteral("name")))
        : branchName;
    const QString table = present(order, QStringLiteral("table_name"))
        ? textOf(order.value(QStringLiteral("table_name")))
        : context.tableValue;
    const QString cooking = present(order, QStringLiteral("cooking_instruction"))
        ? textOf(order.value(QStringLiteral("cooking_instruction")))
        : context.orderCookingInstruction;
    return assemble({ id, serial, branchName, tenant, kotNumber(order),
        ReceiptRules::displayOrderNumber(serial),
        hasOrder ? displayToken(textOf(order.value(QStringLiteral("token")))) : QString(), table,
        hasOrder ? formatOrderType(order.value(QStringLiteral("order_type"))) : context.selectedService,
        hasOrder ? formatReceiptDateTime(
                       order.value(QStringLiteral("order_date")), order.value(QStringLiteral("order_time")))
                 : QString(),
        QString(), cooking, firstText(order, { "customer_note", "order_note" }),
        QString::number(context.deviceId), context.branchId, context.userName, userIdValue(context),
        standardized(itemMaps), QStringLiteral("1") });
}

// Gives a cart line the key names of an order item, so that it can pass through the same
// standardizer as fetched items. Optional fields are left out when unknown rather than inserted
// empty.
QVariantMap KotPrintMap::itemToOrderItemMap(const CartItem& line)
{
    const QJsonObject c = line.customizations;
    QVariantMap item;
    item.insert(QStringLiteral("item_name"), line.name);
    item.insert(QStringLiteral("quantity"), line.quantity);
    item.insert(QStringLiteral("total_currency_price"), line.currencyPrice);
    item.insert(QStringLiteral("kitchen_status"), 0);
    if (line.kitchenId)
        item.insert(QStringLiteral("kitchen_id"), *line.kitchenId);
    if (line.kitchenName && !line.kitchenName->isEmpty())
        item.insert(QStringLiteral("kitchen_name"), *line.kitchenName);
    auto copyPresent = [&](const char* key) {
        // An absent key reads as undefined, which is a different state from a JSON null; both are
        // skipped.
        const QJsonValue v = c.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            item.insert(QLatin1String(key), v.toVariant());
    };
    copyPresent("variations");
    // The two arrays are merged under one key, extras first: extras [cheese] and addons [sauce]
    // give "extras" [cheese, sauce]. A value that is not an array is ignored.
    QVariantList extras;
    for (const char* key : { "extras", "addons" })
        if (c.value(QLatin1String(key)).isArray())
            extras += c.value(QLatin1String(key)).toArray().toVariantList();
    if (!extras.isEmpty())
        item.insert(QStringLiteral("extras"), extras);
    copyPresent("instruction");
    copyPresent("weight_info");
    // Only a JSON true counts, as toBool gives false for other types. The three detail keys are
    // then inserted even when the line lacks them, with an invalid variant as the value.
    if (c.value(QStringLiteral("is_sweet_box")).toBool()) {
        item.insert(QStringLiteral("is_sweet_box"), true);
        for (const char* key : { "sweet_box_name", "sweet_box_items", "sweet_box_packaging_cost" })
            item.insert(QLatin1String(key), c.value(QLatin1String(key)).toVariant());
    }
    return item;
}
