#include "OrderSearchRow.h"

#include "JsonRead.h"
#include "OrderStates.h"
#include "OrderStatusNames.h"

namespace {
int intOf(const QJsonObject& order, const char* key)
{
    return int(JsonRead::integer(order.value(QLatin1String(key))).value_or(0));
}
QString textOf(const QJsonObject& order, const char* key)
{
    return JsonRead::text(order.value(QLatin1String(key)));
}
} // namespace

bool OrderSearchRow::isDraft(const QJsonObject& order)
{
    return intOf(order, "status") == OrderStatus::Draft;
}

bool OrderSearchRow::isOpen(const QJsonObject& order)
{
    const int status = intOf(order, "status");
    return !isDraft(order) && (status == OrderStatus::Pending || status == OrderStatus::Accept)
        && intOf(order, "payment_status") == PaymentStatus::Unpaid;
}

bool OrderSearchRow::isOpenable(const QJsonObject& order)
{
    return isDraft(order) || isOpen(order);
}

bool OrderSearchRow::isOpenDineIn(const QJsonObject& order)
{
    return isOpen(order) && intOf(order, "order_type") == OrderTypeCode::DineIn;
}

QString OrderSearchRow::statusLabel(const QJsonObject& order)
{
    if (const QString known = OrderStatusNames::label(intOf(order, "status")); !known.isEmpty())
        return known;
    const QJsonValue name = order.value(QLatin1String("status_name"));
    return name.isUndefined() || name.isNull() ? QStringLiteral("N/A") : JsonRead::text(name);
}

QString OrderSearchRow::chipKind(const QJsonObject& order)
{
    if (isDraft(order))
        return QStringLiteral("amber");
    if (isOpenDineIn(order))
        return QStringLiteral("blue");
    const QString label = statusLabel(order).toLower();
    if (label == QLatin1String("delivered") || label == QLatin1String("completed"))
        return QStringLiteral("green");
    if (label.contains(QLatin1String("cancel")))
        return QStringLiteral("red");
    return QStringLiteral("grey");
}

QString OrderSearchRow::customerLabel(const QJsonObject& order, const QString& walkInEmail)
{
    const QJsonValue value = order.value(QLatin1String("customer"));
    if (!value.isObject())
        return QStringLiteral("Walk-in");
    const QJsonObject customer = value.toObject();
    const QString name = textOf(customer, "name");
    if ((!walkInEmail.isEmpty() && textOf(customer, "email") == walkInEmail)
        || name == QLatin1String("Walking Customer"))
        return QStringLiteral("Walk-in");
    return name;
}

QString OrderSearchRow::number(
    const QJsonObject& order, const std::function<QString(const QString&)>& displayForm)
{
    QString shown = textOf(order, "display_order_number").trimmed();
    if (shown.isEmpty()) {
        QString raw = textOf(order, "local_order_number").trimmed();
        if (raw.isEmpty())
            raw = textOf(order, "order_serial_no").trimmed();
        shown = displayForm ? displayForm(raw) : raw;
    }
    return shown.isEmpty() ? textOf(order, "id") : shown;
}

QString OrderSearchRow::key(const QJsonObject& order)
{
    const QString id = textOf(order, "id");
    if (!id.isEmpty())
        return id;
    const QString local = textOf(order, "local_order_number").trimmed();
    return local.isEmpty() ? QString() : QStringLiteral("local:") + local;
}

QVariantMap OrderSearchRow::row(const QJsonObject& order, const QString& walkInEmail,
    const std::function<QString(const QString&)>& displayForm)
{
    const QJsonObject table = order.value(QLatin1String("dining_table")).toObject();
    return { { QStringLiteral("key"), key(order) }, { QStringLiteral("number"), number(order, displayForm) },
        { QStringLiteral("status"), statusLabel(order) },
        { QStringLiteral("chip"), chipKind(order) },
        { QStringLiteral("customer"), customerLabel(order, walkInEmail) },
        { QStringLiteral("table"), textOf(table, "name") },
        { QStringLiteral("total"), textOf(order, "total_currency_price") },
        { QStringLiteral("openable"), isOpenable(order) } };
}
