#include "TableModel.h"

#include "JsonKinds.h"
#include "JsonRead.h"

#include <QJsonArray>

namespace {

QJsonValue nullOr(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue nullOr(const std::optional<qint64>& number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

// True, 1 or "1"; "true" as text is not.
bool diningOccupiedFlag(const QJsonValue& value)
{
    return value == QJsonValue(true) || value == QJsonValue(1)
        || value == QJsonValue(QStringLiteral("1"));
}

bool diningBoolOrOne(const QJsonValue& value)
{
    return value == QJsonValue(true) || value == QJsonValue(1);
}

// A number, truncated; absent gives the fallback, anything else fails.
std::optional<qint64> diningNumber(const QJsonObject& json, const QString& key)
{
    return JsonKinds::truncated(json, key);
}

std::optional<QString> diningText(const QJsonObject& json, const QString& key)
{
    return JsonKinds::textForm(json.value(key));
}

CurrentOrder readCurrentOrder(const QJsonObject& json)
{
    CurrentOrder o;
    const auto id = diningNumber(json, QStringLiteral("id"));
    if (!id)
        JsonKinds::fail(
            QStringLiteral("id"), QStringLiteral("a number"), json.value(QLatin1String("id")));
    o.id = *id;
    o.orderNo = diningText(json, QStringLiteral("order_no")).value_or(QString());
    o.total = JsonKinds::decimalFromText(json.value(QLatin1String("total"))).value_or(0);
    o.createdAt = diningText(json, QStringLiteral("created_at"));
    o.creatorName = diningText(json, QStringLiteral("creator_name"));
    o.servedByName = diningText(json, QStringLiteral("served_by_name"));
    o.servedByEmployeeId = diningNumber(json, QStringLiteral("served_by_employee_id"));
    o.billPrinted = diningBoolOrOne(json.value(QLatin1String("bill_printed")));
    return o;
}

MergedTable readMergedTable(const QJsonObject& json)
{
    MergedTable m;
    const auto id = diningNumber(json, QStringLiteral("id"));
    if (!id)
        JsonKinds::fail(
            QStringLiteral("id"), QStringLiteral("a number"), json.value(QLatin1String("id")));
    m.id = *id;
    m.name = diningText(json, QStringLiteral("name")).value_or(QString());
    m.isPrimary = diningBoolOrOne(json.value(QLatin1String("is_primary")));
    m.capacity = diningNumber(json, QStringLiteral("capacity")).value_or(0);
    return m;
}

SeatedReservation readSeatedReservation(const QJsonObject& json)
{
    SeatedReservation r;
    r.id = diningNumber(json, QStringLiteral("id")).value_or(0);
    r.customerName = diningText(json, QStringLiteral("customer_name")).value_or(QString());
    r.customerPhone = diningText(json, QStringLiteral("customer_phone")).value_or(QString());
    r.guestCount = diningNumber(json, QStringLiteral("guest_count")).value_or(0);
    r.customer = JsonKinds::nested(QStringLiteral("customer"),
        [&] { return BookingCustomer::tryParse(json.value(QLatin1String("customer"))); });
    return r;
}

} // namespace

QJsonObject CurrentOrder::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("order_no"), orderNo },
        { QStringLiteral("total"), total }, { QStringLiteral("created_at"), nullOr(createdAt) },
        { QStringLiteral("creator_name"), nullOr(creatorName) },
        { QStringLiteral("served_by_name"), nullOr(servedByName) },
        { QStringLiteral("served_by_employee_id"), nullOr(servedByEmployeeId) },
        { QStringLiteral("bill_printed"), billPrinted } };
}

QJsonObject MergedTable::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("is_primary"), isPrimary }, { QStringLiteral("capacity"), capacity } };
}

QJsonObject SeatedReservation::toJson() const
{
    QJsonObject o { { QStringLiteral("id"), id }, { QStringLiteral("customer_name"), customerName },
        { QStringLiteral("customer_phone"), customerPhone },
        { QStringLiteral("guest_count"), guestCount } };
    if (customer)
        o.insert(QStringLiteral("customer"), customer->toJson());
    return o;
}

bool SeatedReservation::operator==(const SeatedReservation& o) const
{
    const auto sameCustomer = customer.has_value() == o.customer.has_value()
        && (!customer || customer->toJson() == o.customer->toJson());
    return id == o.id && customerName == o.customerName && customerPhone == o.customerPhone
        && guestCount == o.guestCount && sameCustomer;
}

TableModel TableModel::read(const QJsonObject& json)
{
    TableModel t;
    const QJsonValue id = json.value(QLatin1String("id"));
    const std::optional<qint64> parsed = JsonRead::integer(id);
    if (!parsed)
        JsonKinds::fail(QStringLiteral("id"), QStringLiteral("an integer"), id);
    t.id = *parsed;
    t.name = diningText(json, QStringLiteral("name")).value_or(QString());
    t.capacity = JsonRead::integer(json.value(QLatin1String("capacity"))).value_or(0);
    t.isOccupied = diningOccupiedFlag(json.value(QLatin1String("is_occupied")));
    t.kotCount = JsonRead::integer(json.value(QLatin1String("kot_count"))).value_or(0);
    t.diningSectionId
        = JsonRead::integer(json.value(QLatin1String("dining_section_id"))).value_or(0);

    const QJsonValue order = json.value(QLatin1String("current_order"));
    if (!JsonKinds::isNull(order)) {
        if (!order.isObject())
            JsonKinds::fail(QStringLiteral("current_order"), QStringLiteral("a map"), order);
        t.currentOrder = JsonKinds::nested(
            QStringLiteral("current_order"), [&] { return readCurrentOrder(order.toObject()); });
    }
    const std::optional<QString> since = diningText(json, QStringLiteral("occupied_since"));
    if (since && !since->isEmpty())
        t.occupiedSince = since;
    else if (t.currentOrder)
        t.occupiedSince = t.currentOrder->createdAt;

    if (const auto shape = diningText(json, QStringLiteral("shape")))
        t.shape = *shape;
    t.mergeGroupId = JsonRead::integer(json.value(QLatin1String("merge_group_id")));
    t.isMergePrimary = diningOccupiedFlag(json.value(QLatin1String("is_merge_primary")));
    t.primaryTableId = JsonRead::integer(json.value(QLatin1String("primary_table_id")));

    const QJsonValue merged = json.value(QLatin1String("merged_tables"));
    if (!JsonKinds::isNull(merged) && !merged.isArray())
        JsonKinds::fail(QStringLiteral("merged_tables"), QStringLiteral("a list"), merged);
    t.mergedTables = JsonKinds::listWith(json, QStringLiteral("merged_tables"), readMergedTable);

    if (json.value(QLatin1String("active_orders")).isArray())
        t.activeOrders
            = JsonKinds::listWith(json, QStringLiteral("active_orders"), readCurrentOrder);
    else if (t.currentOrder)
        t.activeOrders = { *t.currentOrder };

    const QJsonValue seated = json.value(QLatin1String("seated_reservation"));
    if (seated.isObject())
        t.seatedReservation = JsonKinds::nested(QStringLiteral("seated_reservation"),
            [&] { return readSeatedReservation(seated.toObject()); });
    return t;
}

std::optional<TableModel> TableModel::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<TableModel>([&] { return read(json); }, error);
}

QJsonObject TableModel::toJson() const
{
    QJsonArray merged;
    for (const MergedTable& m : mergedTables)
        merged.append(m.toJson());
    QJsonArray active;
    for (const CurrentOrder& o : activeOrders)
        active.append(o.toJson());
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("capacity"), capacity }, { QStringLiteral("is_occupied"), isOccupied },
        { QStringLiteral("occupied_since"), nullOr(occupiedSince) },
        { QStringLiteral("kot_count"), kotCount },
        { QStringLiteral("dining_section_id"), diningSectionId },
        { QStringLiteral("current_order"),
            currentOrder ? QJsonValue(currentOrder->toJson()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("shape"), shape },
        { QStringLiteral("merge_group_id"), nullOr(mergeGroupId) },
        { QStringLiteral("is_merge_primary"), isMergePrimary },
        { QStringLiteral("primary_table_id"), nullOr(primaryTableId) },
        { QStringLiteral("merged_tables"), merged }, { QStringLiteral("active_orders"), active },
        { QStringLiteral("seated_reservation"),
            seatedReservation ? QJsonValue(seatedReservation->toJson())
                              : QJsonValue(QJsonValue::Null) } };
}

TableModel TableModel::withCurrentOrder(const CurrentOrder& order) const
{
    TableModel copy = *this;
    copy.currentOrder = order;
    return copy;
}
