/*
 * Turns the back office's JSON summary of delivery-platform orders into plain structs, writes them
 * back to JSON and flattens them into the map a card shows. Reading runs from the top down: the
 * summary asks for its list of platforms, and each platform for its counts by status. The fromJson
 * forms wrap the same read functions for callers that want an optional. toView works from the
 * struct fields alone, so an empty summary gives zero totals and an empty platform list.
 */
#include "AggregatorOrdersData.h"

#include "JsonKinds.h"

#include <QJsonArray>
#include <QVariantList>

namespace {
// Where JsonKinds has no value to give, the count is 0, so a platform sent without a ready figure
// simply gets no Ready chip.
qint64 aggregatorCount(const QJsonObject& json, const char* key)
{
    return JsonKinds::integer(json, QLatin1String(key)).value_or(0);
}

// Money stays text from end to end; nothing here parses or adds it. Keep the fallback equal to the
// defaults in the struct fields, so an amount not given and an untouched struct compare equal.
QString aggregatorMoney(const QJsonObject& json, const char* key)
{
    return JsonKinds::text(json, QLatin1String(key), QStringLiteral("$0.00"));
}

// The chips of one platform, label and colour in the card's order.
struct AggregatorChip {
    const char* label;
    // The breakdown field this chip counts, as a member pointer, so toView needs one loop and no
    // branch per status.
    qint64 StatusBreakdown::*count;
    const char* colour;
};
// Row order is chip order. A new status needs a row here as well as its place in read, toJson and
// total(), as nothing ties the four together.
constexpr AggregatorChip kAggregatorChips[] = {
    { "Pending", &StatusBreakdown::pending, "#FF9800" },
    { "Accepted", &StatusBreakdown::accepted, "#2196F3" },
    { "Processing", &StatusBreakdown::processing, "#9C27B0" },
    { "Prepared", &StatusBreakdown::prepared, "#009688" },
    { "Ready", &StatusBreakdown::ready, "#4CAF50" },
    { "Out for Delivery", &StatusBreakdown::outForDelivery, "#3F51B5" },
};

// R stands only in the return type and cannot be deduced, so each fromJson has to name its own
// struct.
template <class R, class Fn> std::optional<R> aggregatorAttempt(Fn&& read, QString* error)
{
    return JsonKinds::attempt<R>(std::forward<Fn>(read), error);
}
} // namespace

StatusBreakdown StatusBreakdown::read(const QJsonObject& json)
{
    // Filled as a local and returned at the end: a throw midway leaves the caller no half-read
    // counts.
    StatusBreakdown s;
    s.pending = aggregatorCount(json, "pending");
    s.accepted = aggregatorCount(json, "accepted");
    s.processing = aggregatorCount(json, "processing");
    s.prepared = aggregatorCount(json, "prepared");
    s.ready = aggregatorCount(json, "ready");
    s.outForDelivery = aggregatorCount(json, "out_for_delivery");
    return s;
}

std::optional<StatusBreakdown> StatusBreakdown::fromJson(const QJsonObject& json, QString* error)
{
    return aggregatorAttempt<StatusBreakdown>([&] { return read(json); }, error);
}

QJsonObject StatusBreakdown::toJson() const
{
    // The keys must stay those that read asks for, or a written breakdown would come back with
    // zeros.
    return { { QStringLiteral("pending"), pending }, { QStringLiteral("accepted"), accepted },
        { QStringLiteral("processing"), processing }, { QStringLiteral("prepared"), prepared },
        { QStringLiteral("ready"), ready }, { QStringLiteral("out_for_delivery"), outForDelivery } };
}

AggregatorPlatform AggregatorPlatform::read(const QJsonObject& json)
{
    AggregatorPlatform p;
    // Both results are dropped on purpose; the calls matter only for the error they can raise.
    JsonKinds::integer(json, QStringLiteral("platform_id"));
    JsonKinds::text(json, QStringLiteral("platform_key"));
    p.platformName = JsonKinds::text(json, QStringLiteral("platform_name"), QString());
    // Without a fallback the result stays optional, which keeps a logo not given apart from an
    // empty text.
    p.logoUrl = JsonKinds::text(json, QStringLiteral("logo_url"));
    p.activeOrdersCount = aggregatorCount(json, "active_orders_count");
    p.totalRevenue = aggregatorMoney(json, "total_revenue");
    p.totalCommission = aggregatorMoney(json, "total_commission");
    p.netRevenue = aggregatorMoney(json, "net_revenue");
    p.isActive = JsonKinds::flag(json, QStringLiteral("is_active")).value_or(false);
    // No breakdown means six zeros and so no chips, while activeOrdersCount keeps the figure sent:
    // the two are not checked against each other.
    p.statusBreakdown = JsonKinds::record<StatusBreakdown>(json, QStringLiteral("status_breakdown"))
                            .value_or(StatusBreakdown {});
    return p;
}

std::optional<AggregatorPlatform> AggregatorPlatform::fromJson(const QJsonObject& json, QString* error)
{
    return aggregatorAttempt<AggregatorPlatform>([&] { return read(json); }, error);
}

QJsonObject AggregatorPlatform::toJson() const
{
    // An unset logo is written as JSON null, so the key is there either way.
    return { { QStringLiteral("platform_name"), platformName },
        { QStringLiteral("logo_url"), logoUrl ? QJsonValue(*logoUrl) : QJsonValue() },
        { QStringLiteral("active_orders_count"), activeOrdersCount },
        { QStringLiteral("total_revenue"), totalRevenue },
        { QStringLiteral("total_commission"), totalCommission },
        { QStringLiteral("net_revenue"), netRevenue }, { QStringLiteral("is_active"), isActive },
        { QStringLiteral("status_breakdown"), statusBreakdown.toJson() } };
}

AggregatorOrdersData AggregatorOrdersData::read(const QJsonObject& json)
{
    AggregatorOrdersData d;
    d.totalActiveOrders = aggregatorCount(json, "total_active_orders");
    d.totalActiveRevenue = aggregatorMoney(json, "total_active_revenue");
    d.integratedPlatformsCount = aggregatorCount(json, "integrated_platforms_count");
    d.aggregators = JsonKinds::listOf<AggregatorPlatform>(json, QStringLiteral("aggregators"));
    return d;
}

std::optional<AggregatorOrdersData> AggregatorOrdersData::fromJson(const QJsonObject& json, QString* error)
{
    return aggregatorAttempt<AggregatorOrdersData>([&] { return read(json); }, error);
}

QJsonObject AggregatorOrdersData::toJson() const
{
    QJsonArray list;
    for (const AggregatorPlatform& p : aggregators)
        list.append(p.toJson());
    return { { QStringLiteral("total_active_orders"), totalActiveOrders },
        { QStringLiteral("total_active_revenue"), totalActiveRevenue },
        { QStringLiteral("integrated_platforms_count"), integratedPlatformsCount },
        { QStringLiteral("aggregators"), list } };
}

QVariantMap AggregatorOrdersData::toView() const
{
    QVariantList platforms;
    for (const AggregatorPlatform& p : aggregators) {
        QVariantList chips;
        for (const AggregatorChip& chip : kAggregatorChips) {
            // With pending 2, ready 3 and the rest 0, the loop gives "Pending (2)" and "Ready
            // (3)". The count travels only inside the label, and a status at 0 leaves no gap.
            const qint64 count = p.statusBreakdown.*chip.count;
            if (count > 0)
                chips << QVariantMap { { QStringLiteral("label"),
                                           QStringLiteral("%1 (%2)").arg(QLatin1String(chip.label)).arg(count) },
                    { QStringLiteral("colour"), QLatin1String(chip.colour) } };
        }
        platforms << QVariantMap { { QStringLiteral("name"), p.platformName },
            { QStringLiteral("isActive"), p.isActive },
            { QStringLiteral("activeOrders"), p.activeOrdersCount },
            { QStringLiteral("revenue"), p.totalRevenue },
            { QStringLiteral("commission"), p.totalCommission }, { QStringLiteral("net"), p.netRevenue },
            { QStringLiteral("chips"), chips } };
    }
    return { { QStringLiteral("totalActiveOrders"), totalActiveOrders },
        { QStringLiteral("totalActiveRevenue"), totalActiveRevenue },
        { QStringLiteral("platformsCount"), integratedPlatformsCount },
        { QStringLiteral("platforms"), platforms } };
}
