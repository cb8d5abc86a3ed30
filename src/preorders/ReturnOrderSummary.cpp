/*
 * Builds the summary of a looked-up bill from the answer's "order" object and "items" list.
 * Reading runs from the outer object to the order and then to the lines, and the first stage that
 * fails ends it with that stage's reason, so a caller gets a whole bill or none.
 */
#include "ReturnOrderSummary.h"

#include "ReturnJsonReader.h"

std::optional<ReturnOrderSummary> ReturnOrderSummary::fromJson(const QJsonObject& json, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    ReturnJsonReader data(json, QStringLiteral("return lookup"));
    const std::optional<QJsonObject> order = data.object(QStringLiteral("order"));
    const std::optional<QJsonArray> items = data.list(QStringLiteral("items"));
    // Must come before the dereferences of order and items below, which are empty if their check
    // failed.
    if (!data.ok())
        return fail(data.error());

    ReturnJsonReader o(*order, QStringLiteral("return lookup order"));
    ReturnOrderSummary summary;
    summary.id = o.integer(QStringLiteral("id")).value_or(0);
    summary.orderSerialNo = o.text(QStringLiteral("order_serial_no")).value_or(QString());
    // These five are checked but not kept; a wrong kind still refuses the bill. The payment method
    // may be absent or null.
    o.text(QStringLiteral("order_datetime"));
    o.number(QStringLiteral("total"));
    o.optionalInteger(QStringLiteral("payment_method"));
    o.flag(QStringLiteral("within_window"));
    o.integer(QStringLiteral("window_days"));
    if (!o.ok())
        return fail(o.error());

    for (const QJsonValue& value : *items) {
        if (!value.isObject())
            return fail(QStringLiteral("return lookup: an item is not an object"));
        QString why;
        const std::optional<ReturnOrderItem> item = ReturnOrderItem::fromJson(value.toObject(), &why);
        // One unreadable line refuses the whole bill, rather than showing it with a line missing.
        if (!item)
            return fail(why);
        summary.items << *item;
    }
    return summary;
}

QJsonObject ReturnOrderSummary::toJson() const
{
    QJsonArray lines;
    // Lines keep their order, and their sheet choices are not written.
    for (const ReturnOrderItem& item : items)
        lines << item.toJson();
    return { { QStringLiteral("order"),
                 QJsonObject { { QStringLiteral("id"), id },
                     { QStringLiteral("order_serial_no"), orderSerialNo } } },
        { QStringLiteral("items"), lines } };
}
