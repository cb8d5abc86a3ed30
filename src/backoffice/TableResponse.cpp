#include "TableResponse.h"

#include "JsonKinds.h"
#include "JsonRead.h"

namespace {
TableModel readTable(const QJsonObject& json)
{
    TableModel t;
    const QJsonValue id = json.value(QLatin1String("id"));
    const std::optional<qint64> parsed = JsonRead::integer(id);
    if (!parsed)
        JsonKinds::fail(QStringLiteral("id"), QStringLiteral("an integer"), id);
    t.id = *parsed;
    t.name = JsonRead::text(json.value(QLatin1String("name")));
    t.diningSectionId = JsonRead::integer(json.value(QLatin1String("dining_section_id"))).value_or(0);
    const QJsonValue occupied = json.value(QLatin1String("is_occupied"));
    t.isOccupied = occupied == QJsonValue(true) || occupied == QJsonValue(1)
        || occupied == QJsonValue(QStringLiteral("1"));
    const QString since = JsonRead::text(json.value(QLatin1String("occupied_since")));
    if (!since.isEmpty())
        t.occupiedSince = since;
    t.row = json;
    return t;
}
}

std::optional<TableModel> TableModel::fromJson(const QJsonObject& json, QString* error)
{
    return JsonKinds::attempt<TableModel>([&] { return readTable(json); }, error);
}

std::optional<TableResponse> TableResponse::fromJson(const QJsonObject& answer, QString* error)
{
    return JsonKinds::attempt<TableResponse>(
        [&] {
            const QJsonValue data = answer.value(QLatin1String("data"));
            if (!data.isArray())
                JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a list"), data);
            return TableResponse { JsonKinds::listWith(answer, QStringLiteral("data"), readTable) };
        },
        error);
}
