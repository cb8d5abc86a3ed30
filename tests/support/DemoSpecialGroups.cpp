/*
 * Registers one constant reply for GET /pos/special-groups, built once during seeding, with two
 * groups and their items. No clock is read here: the morning group is sent at any hour with its
 * schedule beside it, so applying the hours is left to whoever reads the reply.
 */
#include "DemoSpecialGroups.h"

#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Ids go out as numbers but price, status, type and category as strings: item 213 in category 2
// carries id 213 and item_category_id "2".
QJsonObject demoGroupItem(int id, int category, const char* name, const char* price)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) },
        { QStringLiteral("flat_price"), QLatin1String(price) }, { QStringLiteral("status"), QStringLiteral("5") },
        { QStringLiteral("is_available"), true }, { QStringLiteral("item_type"), QStringLiteral("5") },
        { QStringLiteral("item_category_id"), QString::number(category) }, { QStringLiteral("unit_type"), 1 } };
}

} // namespace

void DemoSpecialGroups::seed(FakeBackOffice& backOffice)
{
    const QJsonObject chefsPicks { { QStringLiteral("id"), QStringLiteral("chefs-picks") },
        { QStringLiteral("name"), QStringLiteral("Chef's Picks") }, { QStringLiteral("sort_order"), 1 },
        { QStringLiteral("items"),
            QJsonArray { demoGroupItem(202, 1, "Cappuccino", "3.40"), demoGroupItem(213, 2, "Cinnamon Roll", "3.10"),
                demoGroupItem(222, 3, "Caprese Panini", "6.20") } } };
    // Only this group has a schedule; the first leaves the key out rather than sending null. The
    // hours are plain text, and the reply gives a UTC offset of 0 minutes alongside them.
    const QJsonObject morningBakes { { QStringLiteral("id"), QStringLiteral("morning-bakes") },
        { QStringLiteral("name"), QStringLiteral("Morning Bakes") }, { QStringLiteral("sort_order"), 2 },
        { QStringLiteral("schedule"),
            QJsonObject { { QStringLiteral("is_active"), true }, { QStringLiteral("start_time"), QStringLiteral("07:00") },
                { QStringLiteral("end_time"), QStringLiteral("11:00") } } },
        { QStringLiteral("items"),
            QJsonArray { demoGroupItem(211, 2, "Butter Croissant", "2.20"),
                demoGroupItem(212, 2, "Blueberry Muffin", "2.80") } } };
    backOffice.on("GET", QStringLiteral("/pos/special-groups"),
        FakeResponse::json(QJsonObject { { QStringLiteral("branch_id"), 1 },
            { QStringLiteral("placement"), QJsonObject { { QStringLiteral("position"), QStringLiteral("top") } } },
            { QStringLiteral("utc_offset_minutes"), 0 }, { QStringLiteral("data"), QJsonArray { chefsPicks, morningBakes } } }));
}
