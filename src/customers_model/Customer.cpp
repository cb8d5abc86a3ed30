/*
 * Turns customer JSON into the struct and back. The parsing sits in read(), which lets a wrong
 * kind of value escape as an exception; fromJson() runs it through JsonKinds::attempt for callers
 * that want an empty optional and a message.
 */
#include "Customer.h"

#include "BookingCustomer.h"

#include "JsonKinds.h"

#include <QJsonArray>

namespace {
// Keeps absent text apart from empty text: nullopt becomes null, while "" stays a string.
QJsonValue orNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}
}

Customer Customer::read(const QJsonObject& json)
{
    Customer c;
    // A record without an id still reads, with id 0.
    c.id = JsonKinds::integer(json, QStringLiteral("id")).value_or(0);
    c.name = JsonKinds::text(json, QStringLiteral("name"), QStringLiteral("Unknown"));
    c.phone = JsonKinds::text(json, QStringLiteral("phone"));
    c.email = JsonKinds::text(json, QStringLiteral("email"));
    c.gstin = JsonKinds::text(json, QStringLiteral("gstin"));
    c.companyName = JsonKinds::text(json, QStringLiteral("company_name"));
    c.totalDue = JsonKinds::number(json, QStringLiteral("total_due"));
    c.dueOrderCount = JsonKinds::integer(json, QStringLiteral("due_order_count")).value_or(0);
    const QJsonValue insights = json.value(QLatin1String("customer_insights"));
    if (!JsonKinds::isNull(insights)) {
        // Tested before toObject(), which would turn a value of another kind into an empty object,
        // and so into insights with every flag false.
        if (!insights.isObject())
            JsonKinds::fail(QStringLiteral("customer_insights"), QStringLiteral("a map"), insights);
        c.customerInsights = JsonKinds::nested(QStringLiteral("customer_insights"),
            [&] { return CustomerBadgeInsights::fromJson(insights.toObject()); });
    }
    // Unlike the keys above, tags cannot fail the read: a value that is no list gives no tags, and
    // a bad entry is dropped alone.
    c.tags = CustomerTag::listFromJson(json.value(QLatin1String("tags")));
    return c;
}

std::optional<Customer> Customer::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<Customer>([&] { return read(json); }, error);
}

QJsonObject Customer::toJson() const
{
    QJsonArray tagRows;
    for (const CustomerTag& tag : tags)
        tagRows.append(tag.toJson());
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("phone"), orNull(phone) }, { QStringLiteral("email"), orNull(email) },
        { QStringLiteral("gstin"), orNull(gstin) },
        { QStringLiteral("company_name"), orNull(companyName) },
        { QStringLiteral("total_due"), totalDue },
        { QStringLiteral("due_order_count"), dueOrderCount },
        { QStringLiteral("customer_insights"),
            customerInsights ? QJsonValue(customerInsights->toJson())
                             : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("tags"), tagRows } };
}

Customer Customer::fromBooking(const BookingCustomer& booking)
{
    Customer c;
    c.id = booking.id;
    c.name = booking.name;
    c.phone = booking.phone;
    c.email = booking.email;
    return c;
}
