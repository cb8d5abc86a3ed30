/*
 * Reads a customer's segment flags from JSON, writes them back and lists the badges for those that
 * are set. A flag that is missing counts as false.
 */
#include "CustomerBadgeInsights.h"

#include "JsonKinds.h"

namespace {
bool flagOf(const QJsonObject& json, const char* key)
{
    return JsonKinds::flag(json, QLatin1String(key)).value_or(false);
}
}

CustomerBadgeInsights CustomerBadgeInsights::fromJson(const QJsonObject& json)
{
    CustomerBadgeInsights i;
    i.isNewCustomer = flagOf(json, "is_new_customer");
    i.isRepeatCustomer = flagOf(json, "is_repeat_customer");
    i.isVipCustomer = flagOf(json, "is_vip_customer");
    i.isLoyalCustomer = flagOf(json, "is_loyal_customer");
    // The optional keeps a missing "is_dormant" apart from a false one. With "is_dormant" false
    // and "at_risk" true the result is false; with "at_risk" alone it is true, and toJson() then
    // writes it as "is_dormant".
    const std::optional<bool> dormant = JsonKinds::flag(json, QStringLiteral("is_dormant"));
    i.isDormant = dormant ? *dormant : flagOf(json, "at_risk");
    return i;
}

QJsonObject CustomerBadgeInsights::toJson() const
{
    return QJsonObject { { QStringLiteral("is_new_customer"), isNewCustomer },
        { QStringLiteral("is_repeat_customer"), isRepeatCustomer },
        { QStringLiteral("is_vip_customer"), isVipCustomer },
        { QStringLiteral("is_loyal_customer"), isLoyalCustomer },
        { QStringLiteral("is_dormant"), isDormant } };
}

QList<CustomerBadge> CustomerBadgeInsights::badges() const
{
    QList<CustomerBadge> out;
    // The order of this table is the order of the badges, and several can be set at once.
    const std::pair<bool, CustomerBadge> all[] = {
        { isVipCustomer, { QStringLiteral("VIP"), 0xFF9333EA } },
        { isNewCustomer, { QStringLiteral("New"), 0xFF16A34A } },
        { isRepeatCustomer, { QStringLiteral("Repeat"), 0xFF2563EB } },
        { isLoyalCustomer, { QStringLiteral("Loyal"), 0xFFD97706 } },
        { isDormant, { QStringLiteral("Dormant"), 0xFFDC2626 } },
    };
    for (const auto& [set, badge] : all)
        if (set)
            out.append(badge);
    return out;
}
