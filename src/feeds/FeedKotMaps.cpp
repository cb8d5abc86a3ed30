/*
 * Builds the flat maps that kitchen tickets are printed from, out of the JSON of orders. directKot
 * turns one ready ticket and its order into a map; kitchenKot does so for one kitchen's lines,
 * which groupLines reads from a group that kitchenGroup has checked. fromBackOfficeOrder sorts a
 * plain order's lines by kitchen into groups of the shape those two read. Nothing is kept between
 * calls. Missing or null fields mostly fall back to defaults, while several wrong JSON types throw
 * std::runtime_error, so callers of the builders must be ready to catch it.
 */
#include "FeedKotMaps.h"

#include "OrderDataStandardizer.h"
#include "OrderStates.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {
// An absent key reads as undefined and a JSON null as null; both count as missing. An empty text,
// 0 and false are present.
bool kotMapsPresent(const QJsonValue& value)
{
    return !value.isUndefined() && !value.isNull();
}

// The first present value of the keys, as text; empty when none is.
QString kotMapsText(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        // An empty text is present too and ends the search: with cooking_instruction "" the notes
        // key is not tried.
        if (kotMapsPresent(value))
            return FeedKotMaps::valueText(value);
    }
    return {};
}

// Keeps the JSON type, so ids and amounts stay numbers; a missing key gives an invalid variant.
QVariant kotMapsRaw(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toVariant();
}

// JSON numbers are read as doubles, so 3.0 passes as an integer, while 3.5 and the text "3" do
// not.
bool kotMapsIsInteger(const QJsonValue& value)
{
    return value.isDouble() && value.toDouble() == std::floor(value.toDouble());
}

// Missing and null pass; only a present value of another type throws, with the key named in the
// message.
void kotMapsRequireText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (kotMapsPresent(value) && !value.isString())
        throw std::runtime_error(std::string(key) + " is not a text");
}

void kotMapsRequireInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (kotMapsPresent(value) && !kotMapsIsInteger(value))
        throw std::runtime_error(std::string(key) + " is not an integer");
}

void kotMapsAddPrinter(QVariantMap& map, const KotPrintContext& context)
{
    map.insert(QStringLiteral("device_id"), QString::number(context.deviceId));
    map.insert(QStringLiteral("user_name"), context.userName);
    map.insert(QStringLiteral("user_id"), context.userId);
    // The key is left out when the context has no layout, instead of being set to an empty one.
    if (context.templateConfig)
        map.insert(QStringLiteral("receipt_template_config"), *context.templateConfig);
}

// created_at stands in only when order_datetime is missing or null.
QString kotMapsOrderTime(const QJsonObject& order)
{
    const QJsonValue at = order.value(QLatin1String("order_datetime"));
    return FeedKotMaps::formatOrderTime(
        kotMapsPresent(at) ? FeedKotMaps::valueText(at) : kotMapsText(order, { "created_at" }));
}
}

QString FeedKotMaps::valueText(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because QString::number on a double keeps six
        // significant digits and would write 1234567 as 1.23457e+06. The bound keeps the cast well
        // within range.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    if (value.isUndefined() || value.isNull())
        return {};
    return value.toVariant().toString();
}

QString FeedKotMaps::formatOrderTime(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Both ISO forms are tried, with milliseconds first. A text with a zone is converted to the
    // terminal's local time below; one without is taken as local already.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (at.isValid()) {
        const QTime local = at.toLocalTime().time();
        // Hours 0 and 12 both leave 0 and must show as 12: 00:30 gives "12:30AM" and 14:05 gives
        // "2:05PM".
        const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
        return QStringLiteral("%1:%2%3")
            .arg(hour)
            .arg(local.minute(), 2, 10, QLatin1Char('0'))
            .arg(local.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    // Text that is not ISO may still hold a clock time: "Today 2:05 pm" gives "2:05 pm". Without
    // one the text is returned unchanged, so it still prints.
    static const QRegularExpression clock(QStringLiteral("(\\d{1,2}:\\d{2}\\s*(?:AM|PM))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = clock.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

// An empty name counts as a walk-in. The walk-in spellings match anywhere in the name, but "guest"
// only as the whole name, so a customer called "Guest House" keeps the name.
bool FeedKotMaps::isWalkInCustomer(const QString& name)
{
    const QString lower = name.toLower();
    return name.isEmpty() || lower.contains(QLatin1String("walk-in")) || lower.contains(QLatin1String("walk in"))
        || lower == QLatin1String("guest");
}

QVariantList FeedKotMaps::filterOpenItemTags(const QJsonObject& line, const QJsonValue& variations)
{
    const QJsonValue open = line.value(QLatin1String("is_open_item"));
    // An open item shows no variations at all. The flag is accepted as true or as the number 1.
    if (open == QJsonValue(true) || (open.isDouble() && open.toDouble() == 1))
        return {};
    if (!variations.isArray())
        return {};
    QVariantList kept;
    for (const QJsonValue& variation : variations.toArray()) {
        if (variation.isObject()) {
            const QJsonValue name = variation.toObject().value(QLatin1String("variation_name"));
            const QString lower = valueText(name).toLower();
            // On other lines only these two tags are dropped, in any letter case; the remaining
            // variations, objects or not, keep their order.
            if (kotMapsPresent(name)
                && (lower == QLatin1String("custom_price") || lower == QLatin1String("custom_item_name")))
                continue;
        }
        kept << variation.toVariant();
    }
    return kept;
}

QVariantMap FeedKotMaps::directKot(const QJsonObject& kot, const QJsonObject& order, const KotPrintContext& context)
{
    // These checks come before any reading, so a malformed ticket throws instead of printing with
    // fields silently blank.
    kotMapsRequireText(kot, "kot_number");
    kotMapsRequireText(kot, "kitchen_name");
    kotMapsRequireInteger(kot, "copy_number");
    kotMapsRequireInteger(order, "order_type");
    const QJsonValue itemsValue = kot.value(QLatin1String("items"));
    if (kotMapsPresent(itemsValue) && !itemsValue.isArray())
        throw std::runtime_error("kot items is not a list");
    // Only a missing name becomes "General Kitchen"; an empty text is kept as it is.
    const QString kitchen = kotMapsPresent(kot.value(QLatin1String("kitchen_name")))
        ? kot.value(QLatin1String("kitchen_name")).toString()
        : QStringLiteral("General Kitchen");

    int type = kotMapsPresent(order.value(QLatin1String("order_type")))
        ? order.value(QLatin1String("order_type")).toInt()
        : 1;
    if (type < wire(FeedOrderType::DineIn) || type > wire(FeedOrderType::DriveThru))
        type = wire(FeedOrderType::DineIn); // the captain app's 7 and others print as dine-in
    // Picked by type - 1, so the order of the names must follow the codes, and the range check
    // above must come first to keep the index inside the list. A type of 2 gives "Takeaway".
    static const QStringList typeNames { QStringLiteral("Dine In"), QStringLiteral("Takeaway"),
        QStringLiteral("Delivery"), QStringLiteral("Drive Thru") };
    const bool dineIn = type == FeedOrderType::DineIn;
    QString table = kotMapsText(order, { "table_number" });
    const QString section = kotMapsText(order, { "section_name" });
    // Section "Patio" and table "5" print as "Patio - 5". A section without a table prints
    // nothing.
    if (!section.isEmpty() && !table.isEmpty())
        table = section + QStringLiteral(" - ") + table;
    const QString customer = kotMapsText(order, { "customer_name" });
    const QString cooking = kotMapsText(order, { "cooking_instruction", "notes" });

    QVariantList lines;
    for (const QJsonValue& value : itemsValue.toArray()) {
        // One bad line fails the whole ticket, so the kitchen does not get a ticket with a dish
        // missing unnoticed.
        if (!value.isObject())
            throw std::runtime_error("a KOT line is not an object");
        const QJsonObject line = value.toObject();
        const QJsonValue variations = kotMapsPresent(line.value(QLatin1String("variations")))
            ? line.value(QLatin1String("variations"))
            : line.value(QLatin1String("item_variations"));
        // The first of the three keys that is present wins, even with an empty list; they are not
        // merged. With none of them the line gets an empty list.
        QVariant extras = QVariantList {};
        for (const char* key : { "addons", "extras", "item_extras" }) {
            if (kotMapsPresent(line.value(QLatin1String(key)))) {
                extras = kotMapsRaw(line, key);
                break;
            }
        }
        const QJsonValue quantity = line.value(QLatin1String("quantity"));
        const QJsonValue name = line.value(QLatin1String("item_name"));
        // The quantity keeps its JSON type, and a missing one becomes 0. Each line carries the
        // ticket's kitchen name, which FailedKotList::ticketForKitchen compares when it narrows a
        // ticket.
        lines << QVariantMap {
            { QStringLiteral("quantity"), kotMapsPresent(quantity) ? quantity.toVariant() : QVariant(0) },
            { QStringLiteral("item_name"), kotMapsPresent(name) ? valueText(name) : QStringLiteral("Unknown Item") },
            { QStringLiteral("notes"), kotMapsText(line, { "notes" }) },
            { QStringLiteral("kitchen_name"), kitchen },
            { QStringLiteral("variations"), filterOpenItemTags(line, variations) },
            { QStringLiteral("extras"), extras },
        };
    }

    // The same lines go under items and order_items, for readers of either key. Table and waiter
    // are filled for dine-in only, and a walk-in name is blanked only there: a takeaway for
    // "Guest" still prints the name. The branch id comes from the context, not from the order.
    QVariantMap map {
        { QStringLiteral("tenant_name"), kotMapsText(order, { "tenant_name", "branch_name" }) },
        { QStringLiteral("branch_name"), kotMapsText(order, { "branch_name" }) },
        { QStringLiteral("kot_number"), kotMapsText(kot, { "kot_number" }) },
        { QStringLiteral("order_number"), kotMapsText(order, { "order_serial_no" }) },
        { QStringLiteral("token_number"), kotMapsText(order, { "token" }) },
        { QStringLiteral("order_type"), typeNames.at(type - 1) },
        { QStringLiteral("order_time"), kotMapsOrderTime(order) },
        { QStringLiteral("table_name"), dineIn ? table : QString() },
        { QStringLiteral("waiter_name"), dineIn ? kotMapsText(order, { "waiter_name" }) : QString() },
        { QStringLiteral("customer_name"), dineIn && isWalkInCustomer(customer) ? QString() : customer },
        { QStringLiteral("cooking_instruction"), cooking },
        { QStringLiteral("order_note"), kotMapsText(order, { "customer_note" }) },
        { QStringLiteral("notes"), cooking },
        { QStringLiteral("aggregator_name"), kotMapsText(order, { "aggregator_name" }) },
        { QStringLiteral("brand_name"), kotMapsText(order, { "brand_name" }) },
        { QStringLiteral("kitchen_name"), kitchen },
        { QStringLiteral("items"), lines },
        { QStringLiteral("order_items"), lines },
        { QStringLiteral("id"), kotMapsRaw(order, "id") },
        { QStringLiteral("branch_id"), context.branchId },
    };
    kotMapsAddPrinter(map, context);
    return map;
}

std::optional<FeedKitchenGroup> FeedKotMaps::kitchenGroup(const QJsonObject& group)
{
    const QJsonValue kotNumber = group.value(QLatin1String("kot_number"));
    const QJsonValue kitchenName = group.value(QLatin1String("kitchen_name"));
    const QJsonValue kitchenId = group.value(QLatin1String("kitchen_id"));
    // A bad group gives nullopt instead of throwing, so the caller can pass over it and go on with
    // the others. kitchen_id is only checked here and is not part of the result.
    if (!kotNumber.isString() || !kitchenName.isString() || (kotMapsPresent(kitchenId) && !kotMapsIsInteger(kitchenId)))
        return std::nullopt;
    return FeedKitchenGroup { kotNumber.toString(), kitchenName.toString() };
}

QVariantList FeedKotMaps::groupLines(const QJsonObject& group)
{
    const QJsonValue items = group.value(QLatin1String("items"));
    // Missing lines give an empty list, but a wrong type, here or in a single line, throws and
    // fails the whole group.
    if (kotMapsPresent(items) && !items.isArray())
        throw std::runtime_error("its lines are not a list");
    QVariantList lines;
    for (const QJsonValue& line : items.toArray()) {
        if (!line.isObject())
            throw std::runtime_error("a line is not an object");
        lines << line.toObject().toVariantMap();
    }
    return lines;
}

QVariantMap FeedKotMaps::kitchenKot(const QVariantList& items, const QString& kitchenName, const QString& kotNumber,
    const QJsonObject& order, KotOrderCodes codes, const KotPrintContext& context)
{
    QString error;
    const std::optional<QVariantList> lines = OrderDataStandardizer::standardizeItems(items, &error);
    // The standardizer's error becomes the exception. Past this point lines holds a value, which
    // the map below relies on when it dereferences it.
    if (!lines)
        throw std::runtime_error(error.toStdString());

    const QJsonValue typeValue = order.value(QLatin1String("order_type"));
    // A missing type or one that is no integer becomes 0 and is handled like an unknown code
    // below.
    const int type = kotMapsIsInteger(typeValue) ? typeValue.toInt() : 0;
    QString typeName = QStringLiteral("Dine In");
    bool dineIn = false;
    // The back office and the feed number their order types separately, so codes must say which
    // set the order uses before the type can be named.
    if (codes == KotOrderCodes::BackOffice) {
        if (type == OrderTypeCode::Delivery)
            typeName = QStringLiteral("Delivery");
        else if (type == OrderTypeCode::Takeaway)
            typeName = QStringLiteral("Take Away");
        else if (type == OrderTypeCode::Pos)
            typeName = QStringLiteral("POS");
        // Only the exact dine-in code fills table and waiter; a code not named above keeps the
        // "Dine In" title without them.
        dineIn = type == OrderTypeCode::DineIn;
    } else {
        // The feed's own codes; anything else prints as dine-in, as on the direct ticket.
        if (type == FeedOrderType::Takeaway)
            typeName = QStringLiteral("Take Away");
        else if (type == FeedOrderType::Delivery)
            typeName = QStringLiteral("Delivery");
        else if (type == FeedOrderType::DriveThru)
            typeName = QStringLiteral("Drive Thru");
        // Whatever lies outside takeaway to drive-thru counts as dine-in, including the 0 of a
        // missing type, and so agrees with the default name.
        dineIn = type < wire(FeedOrderType::Takeaway) || type > wire(FeedOrderType::DriveThru);
    }

    QString tenant = kotMapsText(order, { "tenant_name" });
    QString branch = kotMapsText(order, { "branch_name" });
    const QJsonValue branchValue = order.value(QLatin1String("branch"));
    // Each name is looked for in the order itself, then in its nested branch (the tenant's in the
    // restaurant inside it), and last in the context. These steps test for empty, so an empty text
    // also moves on to the next source.
    if (tenant.isEmpty() && branchValue.isObject()
        && branchValue.toObject().value(QLatin1String("restaurant")).isObject())
        tenant = kotMapsText(branchValue.toObject().value(QLatin1String("restaurant")).toObject(), { "name" });
    if (branch.isEmpty() && branchValue.isObject())
        branch = kotMapsText(branchValue.toObject(), { "name" });
    if (tenant.isEmpty())
        tenant = context.tenantName;
    if (branch.isEmpty())
        branch = context.branchName;

    const QString customer = kotMapsText(order, { "customer_name" });
    // For a dine-in walk-in both the name and the phone are left blank; other order types keep
    // them.
    const bool blankCustomer = dineIn && isWalkInCustomer(customer);
    const QString table = dineIn ? kotMapsText(order, { "table_number" }) : QString();
    const QString serial = kotMapsText(order, { "order_serial_no" });
    const QJsonValue at = order.value(QLatin1String("order_datetime"));

    // The token falls back to the serial number when the order has no token of its own. order_time
    // is formatted for print, while order_datetime keeps the text as it came. The lines go under
    // order_items only, unlike in directKot, and values read with kotMapsRaw keep their JSON
    // types.
    QVariantMap map {
        { QStringLiteral("tenant_name"), tenant },
        { QStringLiteral("branch_name"), branch },
        { QStringLiteral("branch_id"), kotMapsRaw(order, "branch_id") },
        { QStringLiteral("order_number"), serial },
        { QStringLiteral("order_serial_no"), serial },
        { QStringLiteral("kot_number"), kotNumber },
        { QStringLiteral("token_number"), kotMapsText(order, { "token", "token_number", "order_serial_no" }) },
        { QStringLiteral("order_type"), typeName },
        { QStringLiteral("order_type_id"), kotMapsRaw(order, "order_type") },
        { QStringLiteral("order_time"), kotMapsOrderTime(order) },
        { QStringLiteral("order_datetime"),
            kotMapsPresent(at) ? valueText(at) : kotMapsText(order, { "created_at" }) },
        { QStringLiteral("table_name"), table },
        { QStringLiteral("table_number"), table },
        { QStringLiteral("table_id"), dineIn ? kotMapsRaw(order, "table_id") : QVariant() },
        { QStringLiteral("waiter_name"), dineIn ? kotMapsText(order, { "waiter_name", "creator_name" }) : QString() },
        { QStringLiteral("customer_name"), blankCustomer ? QString() : customer },
        { QStringLiteral("customer_phone"), blankCustomer ? QString() : kotMapsText(order, { "customer_phone" }) },
        { QStringLiteral("customer_id"), kotMapsRaw(order, "customer_id") },
        { QStringLiteral("cooking_instruction"), kotMapsText(order, { "cooking_instruction" }) },
        { QStringLiteral("order_note"), kotMapsText(order, { "customer_note" }) },
        { QStringLiteral("notes"), kotMapsText(order, { "notes" }) },
        { QStringLiteral("order_items"), *lines },
        { QStringLiteral("kitchen_name"), kitchenName },
        { QStringLiteral("aggregator_name"), kotMapsText(order, { "aggregator_name" }) },
        { QStringLiteral("brand_name"), kotMapsText(order, { "brand_name" }) },
    };
    // Inserted even when the order lacks them, as invalid variants, so these keys exist in the map
    // in every case.
    for (const char* key : { "source", "status", "payment_status", "subtotal", "tax", "discount", "total", "id" })
        map.insert(QLatin1String(key), kotMapsRaw(order, key));
    kotMapsAddPrinter(map, context);
    return map;
}

QJsonObject FeedKotMaps::fromBackOfficeOrder(const QJsonObject& order)
{
    const QJsonValue itemsValue = order.value(QLatin1String("order_items"));
    if (kotMapsPresent(itemsValue) && !itemsValue.isArray())
        throw std::runtime_error("order_items is not a list");
    QJsonArray items;
    // Remembers the kitchens in the order they first appear, because the hashes below have no
    // fixed order and the groups would otherwise change places between runs.
    QStringList kitchens;
    QHash<QString, QJsonArray> byKitchen;
    QHash<QString, QJsonValue> kitchenIds;
    for (const QJsonValue& value : itemsValue.toArray()) {
        // A line that is not an object is skipped here, where groupLines would throw.
        if (!value.isObject())
            continue;
        const QJsonObject line = value.toObject();
        items << line;
        const QJsonValue nameValue = line.value(QLatin1String("kitchen_name"));
        if (kotMapsPresent(nameValue) && !nameValue.isString())
            throw std::runtime_error("a line's kitchen_name is not a text");
        // Lines with a missing or blank kitchen share one "General Kitchen" group. Other names are
        // used untrimmed, so "Bar" and "Bar " make two groups.
        const QString name = nameValue.toString().trimmed().isEmpty() ? QStringLiteral("General Kitchen")
                                                                       : nameValue.toString();
        // The first line of a kitchen decides the group's id. A missing id becomes 0, an integer,
        // which kitchenGroup accepts.
        if (!byKitchen.contains(name)) {
            kitchens << name;
            const QJsonValue id = line.value(QLatin1String("kitchen_id"));
            kitchenIds.insert(name, kotMapsPresent(id) ? id : QJsonValue(0));
        }
        byKitchen[name].append(line);
    }
    // An order without usable lines still gets one group, with an empty list of items.
    if (kitchens.isEmpty()) {
        kitchens << QStringLiteral("General Kitchen");
        kitchenIds.insert(kitchens.first(), 0);
    }
    const QString serial = kotMapsText(order, { "order_serial_no" });
    // Serial "1042" gives "KOT-1042", and an order without a serial gives "KOT-KOT". All groups of
    // the order share this number.
    const QString kotNumber = QStringLiteral("KOT-") + (serial.isEmpty() ? QStringLiteral("KOT") : serial);
    QJsonArray groups;
    for (const QString& kitchen : std::as_const(kitchens))
        groups << QJsonObject { { "kitchen_name", kitchen }, { "kitchen_id", kitchenIds.value(kitchen) },
            { "kot_number", kotNumber }, { "items", byKitchen.value(kitchen) } };
    // The order is passed on whole under its own key, next to the ungrouped lines and the kitchen
    // groups, and auto_print is set to true whatever the order says.
    return QJsonObject { { "order", order }, { "items", items },
        { "kot_data", QJsonObject { { "kitchen_groups", groups }, { "auto_print", true } } } };
}

QString FeedKotMaps::sourceText(const QJsonValue& source)
{
    // Anything but an integer becomes -1 and ends in the default case, which shows the value as it
    // came: the text "web" gives "Unknown (web)" and a missing source "Unknown ()".
    switch (kotMapsIsInteger(source) ? source.toInt() : -1) {
    case wire(OrderSourceCode::Website): return QStringLiteral("Website");
    case wire(OrderSourceCode::MobileApp): return QStringLiteral("Mobile App");
    case wire(OrderSourceCode::Terminal): return QStringLiteral("POS");
    case wire(OrderSourceCode::Kiosk): return QStringLiteral("Kiosk");
    case wire(OrderSourceCode::CaptainApp): return QStringLiteral("Captain App");
    case wire(OrderSourceCode::QrMenu): return QStringLiteral("QR Menu");
    // Two codes share this name, so the text cannot be turned back into the code.
    case wire(OrderSourceCode::DeliveryPlatform):
    case wire(OrderSourceCode::DeliveryPlatformIntegration): return QStringLiteral("Aggregator");
    case wire(OrderSourceCode::AiAgent): return QStringLiteral("AI Agent");
    case wire(OrderSourceCode::HubRise): return QStringLiteral("HubRise");
    default: return QStringLiteral("Unknown (") + valueText(source) + QLatin1Char(')');
    }
}
