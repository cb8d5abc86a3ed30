#include "DiningSectionResponse.h"

#include "ApiServiceTag.h"
#include "Clock.h"
#include "JsonKinds.h"

namespace {
QDateTime readTime(const QJsonObject& json, const QString& key)
{
    const std::optional<QString> text = JsonKinds::text(json, key);
    if (!text)
        return Clock::instance().now();
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        JsonKinds::fail(key, QStringLiteral("an ISO-8601 time"), *text);
    return time;
}

DiningSection readSection(const QJsonObject& json)
{
    DiningSection s;
    s.id = JsonKinds::integer(json, QStringLiteral("id")).value_or(0);
    s.name = JsonKinds::text(json, QStringLiteral("name"), QString());
    s.description = JsonKinds::text(json, QStringLiteral("description"), QString());
    s.status = JsonKinds::integer(json, QStringLiteral("status")).value_or(0);
    s.order = JsonKinds::integer(json, QStringLiteral("order")).value_or(0);
    s.branchId = JsonKinds::integer(json, QStringLiteral("branch_id")).value_or(0);
    s.createdAt = readTime(json, QStringLiteral("created_at"));
    s.updatedAt = readTime(json, QStringLiteral("updated_at"));
    return s;
}
}

std::optional<DiningSection> DiningSection::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<DiningSection>([&] { return readSection(json); }, error);
}

QJsonObject DiningSection::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("description"), description }, { QStringLiteral("status"), status },
        { QStringLiteral("order"), order }, { QStringLiteral("branch_id"), branchId },
        { QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs) },
        { QStringLiteral("updated_at"), updatedAt.toString(Qt::ISODateWithMs) } };
}

std::optional<DiningSectionResponse> DiningSectionResponse::fromJson(
    const QJsonObject& answer, QString* error)
{
    return JsonKinds::attempt<DiningSectionResponse>(
        [&] {
            DiningSectionResponse r;
            r.data = JsonKinds::readableListWith(answer, QStringLiteral("data"),
                ApiServiceTag::kTag + QStringLiteral("[getDiningSections]"), readSection);
            r.links = JsonKinds::object(answer, QStringLiteral("links")).value_or(QJsonObject());
            r.meta = JsonKinds::object(answer, QStringLiteral("meta")).value_or(QJsonObject());
            return r;
        },
        error);
}
