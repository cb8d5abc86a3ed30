/*
 * Builds the rows of the customer table from two sources and turns them into what the view shows.
 * fromJson reads back-office records strictly and reports an unreadable one, while
 * fromPendingEntry reads offline entries leniently with fallbacks. toRowMap merges the insight
 * badges and the tags of a row into one list of chips.
 */
#include "UserList.h"

#include "CustomerPhone.h"
#include "JsonKinds.h"
#include "PendingCustomer.h"

#include <QColor>
#include <QJsonValue>
#include <QVariantList>

CustomerInsights CustomerInsights::fromJson(const QJsonObject& json)
{
    CustomerInsights out;
    out.isNewCustomer = JsonKinds::flag(json, QStringLiteral("is_new_customer")).value_or(false);
    out.isRepeatCustomer = JsonKinds::flag(json, QStringLiteral("is_repeat_customer")).value_or(false);
    out.isVipCustomer = JsonKinds::flag(json, QStringLiteral("is_vip_customer")).value_or(false);
    out.isLoyalCustomer = JsonKinds::flag(json, QStringLiteral("is_loyal_customer")).value_or(false);
    const std::optional<bool> dormant = JsonKinds::flag(json, QStringLiteral("is_dormant"));
    // at_risk is read only when is_dormant gives no value, so an is_dormant of false wins over an
    // at_risk of true.
    out.isDormant = dormant ? *dormant : JsonKinds::flag(json, QStringLiteral("at_risk")).value_or(false);
    return out;
}

QList<CustomerBadge> CustomerInsights::badges() const
{
    // The register's badges, but for the repeat label.
    CustomerBadgeInsights same;
    same.isNewCustomer = isNewCustomer;
    same.isRepeatCustomer = isRepeatCustomer;
    same.isVipCustomer = isVipCustomer;
    same.isLoyalCustomer = isLoyalCustomer;
    same.isDormant = isDormant;
    QList<CustomerBadge> out = same.badges();
    for (CustomerBadge& badge : out) {
        if (badge.label == QLatin1String("Repeat"))
            badge.label = QStringLiteral("Repeat Customer");
    }
    return out;
}

std::optional<UserList> UserList::fromJson(const QJsonObject& json, QString* error)
{
    // The readers throw JsonKindError on a value of the wrong kind, nested insights included. One
    // catch turns this into nullopt and, if the caller passed error, its text; on success error is
    // left untouched.
    try {
        UserList row;
        row.id = JsonKinds::integer(json, QStringLiteral("id")).value_or(0);
        row.name = JsonKinds::text(json, QStringLiteral("name"), QString());
        row.username = JsonKinds::text(json, QStringLiteral("username"), QString());
        row.email = JsonKinds::text(json, QStringLiteral("email"));
        row.branchId = JsonKinds::integer(json, QStringLiteral("branch_id")).value_or(0);
        row.phone = JsonKinds::text(json, QStringLiteral("phone"), QString());
        row.status = JsonKinds::integer(json, QStringLiteral("status")).value_or(0);
        row.image = JsonKinds::text(json, QStringLiteral("image"));
        row.countryCode = JsonKinds::text(json, QStringLiteral("country_code"), QStringLiteral("+91"));
        row.messages = JsonKinds::integer(json, QStringLiteral("messages")).value_or(0);
        // Without this object insights stays unset, and toRowMap then adds no badges.
        if (const auto insights = JsonKinds::object(json, QStringLiteral("customer_insights")))
            row.insights = CustomerInsights::fromJson(*insights);
        row.tags = CustomerTag::listFromJson(json.value(QLatin1String("tags")));
        return row;
    } catch (const JsonKindError& e) {
        if (error)
            *error = e.text();
        return std::nullopt;
    }
}

UserList UserList::fromPendingEntry(const QVariantMap& entry)
{
    const auto textOf = [&entry](const char* key) {
        return JsonKinds::textForm(QJsonValue::fromVariant(entry.value(QLatin1String(key))));
    };
    UserList row;
    // The same key rule as PendingCustomer::fromEntry, so one queued entry has the same negative
    // id in both forms.
    row.id = PendingCustomer::idForKey(entry.value(QStringLiteral("_key")).toString());
    row.name = textOf("name").value_or(QStringLiteral("Unknown"));
    row.email = textOf("email");
    row.phone = textOf("phone").value_or(QString());
    // An offline entry's username is not read; the e-mail stands in for it, or else the phone.
    row.username = row.email ? *row.email : row.phone;
    // This differs from kActiveStatus, so active() is false and the row map carries active as
    // false for a waiting customer.
    row.status = 1;
    return row;
}

UserList UserList::copyWithTags(QList<CustomerTag> newTags) const
{
    // Works on a copy, so the row it is called on keeps its old tags; the caller has to store the
    // result.
    UserList copy = *this;
    copy.tags = std::move(newTags);
    return copy;
}

QString UserList::shownPhone() const
{
    return phoneWithCountryCode(countryCode, phone);
}

QVariantMap UserList::toRowMap() const
{
    QVariantList chips;
    if (insights) {
        for (const CustomerBadge& badge : insights->badges())
            chips.append(QVariantMap { { QStringLiteral("label"), badge.label },
                { QStringLiteral("color"), QColor::fromRgba(badge.color) } });
    }
    for (const CustomerTag& tag : tags)
        chips.append(QVariantMap { { QStringLiteral("label"), tag.name },
            { QStringLiteral("color"), QColor::fromRgba(tag.color) } });
    return QVariantMap {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), name },
        { QStringLiteral("email"), email.value_or(QStringLiteral("N/A")) },
        { QStringLiteral("phone"), shownPhone() },
        { QStringLiteral("active"), active() },
        { QStringLiteral("chips"), chips },
    };
}
