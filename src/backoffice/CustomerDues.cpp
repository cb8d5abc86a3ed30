#include "CustomerDues.h"

#include "CustomerPhone.h"
#include "JsonKinds.h"

#include <QJsonArray>
#include <QSet>

namespace {

// A JSON number cut to a whole number; 0 when null or absent. A number
// beyond what an integer holds fails like a wrong kind.
qint64 dueWhole(const QJsonValue& value, const QString& key)
{
    if (JsonKinds::isNull(value))
        return 0;
    if (!value.isDouble())
        JsonKinds::fail(key, QStringLiteral("number"), value);
    const std::optional<qint64> whole = JsonKinds::wholePart(value.toDouble());
    if (!whole)
        JsonKinds::fail(key, QStringLiteral("number"), QStringLiteral("a number out of range"));
    return *whole;
}

QString dueText(const QJsonObject& json, const QString& key, const QString& fallback)
{
    const QJsonValue value = json.value(key);
    if (JsonKinds::isNull(value))
        return fallback;
    if (!value.isString())
        JsonKinds::fail(key, QStringLiteral("text"), value);
    return value.toString();
}

QJsonArray dueList(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (JsonKinds::isNull(value))
        return {};
    if (!value.isArray())
        JsonKinds::fail(key, QStringLiteral("list"), value);
    return value.toArray();
}

} // namespace

double CustomerDuesAnswer::dueNumber(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double read = value.toString().trimmed().toDouble(&ok);
        return ok ? read : 0;
    }
    return 0;
}

QString CustomerDueOrder::dateOnly() const
{
    if (!orderDatetime)
        return QStringLiteral("—");
    return orderDatetime->section(QLatin1Char(' '), 0, 0);
}

CustomerDueOrder CustomerDueOrder::fromJson(const QJsonObject& json)
{
    CustomerDueOrder order;
    order.id = dueWhole(json.value(QLatin1String("id")), QStringLiteral("id"));
    order.orderSerialNo = dueText(json, QStringLiteral("order_serial_no"), order.orderSerialNo);
    if (!JsonKinds::isNull(json.value(QLatin1String("order_datetime"))))
        order.orderDatetime = dueText(json, QStringLiteral("order_datetime"), QString());
    order.total = CustomerDuesAnswer::dueNumber(json.value(QLatin1String("total")));
    order.totalFormatted = dueText(json, QStringLiteral("total_formatted"), order.totalFormatted);
    order.orderItems = dueWhole(json.value(QLatin1String("order_items")), QStringLiteral("order_items"));
    order.orderTypeText = dueText(json, QStringLiteral("order_type_text"), order.orderTypeText);
    return order;
}

QJsonObject CustomerDueOrder::toJson() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("order_serial_no"), orderSerialNo },
        { QStringLiteral("total"), total }, { QStringLiteral("total_formatted"), totalFormatted },
        { QStringLiteral("order_items"), orderItems }, { QStringLiteral("order_type_text"), orderTypeText } };
    json.insert(QStringLiteral("order_datetime"), orderDatetime ? QJsonValue(*orderDatetime) : QJsonValue());
    return json;
}

CustomerDueEntry CustomerDueEntry::fromJson(const QJsonObject& json)
{
    CustomerDueEntry entry;
    entry.customerId = dueWhole(json.value(QLatin1String("customer_id")), QStringLiteral("customer_id"));
    entry.customerName = dueText(json, QStringLiteral("customer_name"), entry.customerName);
    entry.customerPhone = dueText(json, QStringLiteral("customer_phone"), QString());
    entry.countryCode = dueText(json, QStringLiteral("country_code"), QString());
    entry.totalDue = CustomerDuesAnswer::dueNumber(json.value(QLatin1String("total_due")));
    entry.orderCount = dueWhole(json.value(QLatin1String("order_count")), QStringLiteral("order_count"));
    const QJsonArray ids = dueList(json, QStringLiteral("order_ids"));
    for (qsizetype i = 0; i < ids.size(); ++i)
        entry.orderIds.append(dueWhole(ids.at(i), QStringLiteral("order_ids[%1]").arg(i)));
    const QJsonArray orders = dueList(json, QStringLiteral("orders"));
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QString at = QStringLiteral("orders[%1]").arg(i);
        if (!orders.at(i).isObject())
            JsonKinds::fail(at, QStringLiteral("object"), orders.at(i));
        entry.orders.append(JsonKinds::nested(at, [&] { return CustomerDueOrder::fromJson(orders.at(i).toObject()); }));
    }
    return entry;
}

QJsonObject CustomerDueEntry::toJson() const
{
    QJsonArray ids;
    for (const qint64 id : orderIds)
        ids.append(id);
    QJsonArray rows;
    for (const CustomerDueOrder& order : orders)
        rows.append(order.toJson());
    return { { QStringLiteral("customer_id"), customerId }, { QStringLiteral("customer_name"), customerName },
        { QStringLiteral("customer_phone"), customerPhone }, { QStringLiteral("country_code"), countryCode },
        { QStringLiteral("total_due"), totalDue }, { QStringLiteral("order_count"), orderCount },
        { QStringLiteral("order_ids"), ids }, { QStringLiteral("orders"), rows } };
}

CustomerDuesAnswer CustomerDuesAnswer::read(const QVariantMap& result)
{
    CustomerDuesAnswer answer;
    const QJsonValue data = QJsonValue::fromVariant(result.value(QStringLiteral("data")));
    if (!JsonKinds::isNull(data) && !data.isArray())
        JsonKinds::fail(QStringLiteral("data"), QStringLiteral("list"), data);
    const QJsonArray items = data.toArray();
    QSet<qint64> seen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString at = QStringLiteral("data[%1]").arg(i);
        if (!items.at(i).isObject())
            JsonKinds::fail(at, QStringLiteral("object"), items.at(i));
        CustomerDueEntry entry
            = JsonKinds::nested(at, [&] { return CustomerDueEntry::fromJson(items.at(i).toObject()); });
        if (seen.contains(entry.customerId))
            continue;
        seen.insert(entry.customerId);
        answer.entries.append(std::move(entry));
    }
    const QJsonValue summaryValue = QJsonValue::fromVariant(result.value(QStringLiteral("summary")));
    if (!JsonKinds::isNull(summaryValue) && !summaryValue.isObject())
        JsonKinds::fail(QStringLiteral("summary"), QStringLiteral("object"), summaryValue);
    const QJsonObject summary = summaryValue.toObject();
    const QJsonValue total = summary.value(QLatin1String("total_due"));
    if (!JsonKinds::isNull(total) && !total.isDouble())
        JsonKinds::fail(QStringLiteral("summary.total_due"), QStringLiteral("number"), total);
    answer.totalDue = total.toDouble();
    const QJsonValue customers = summary.value(QLatin1String("total_customers"));
    answer.totalCustomers = JsonKinds::isNull(customers)
        ? answer.entries.size()
        : dueWhole(customers, QStringLiteral("summary.total_customers"));
    return answer;
}

QString CustomerDueEntry::phoneLine() const
{
    if (customerPhone.isEmpty())
        return QString();
    return phoneWithCountryCode(countryCode, customerPhone, QStringLiteral(" ")).trimmed();
}
