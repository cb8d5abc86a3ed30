#include "TableResponse.h"

#include "ApiServiceTag.h"
#include "JsonKinds.h"

std::optional<TableResponse> TableResponse::fromJson(const QJsonObject& answer, QString* error)
{
    return JsonKinds::attempt<TableResponse>(
        [&] {
            const QJsonValue data = answer.value(QLatin1String("data"));
            if (!data.isArray())
                JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a list"), data);
            return TableResponse { JsonKinds::readableListWith(answer, QStringLiteral("data"),
                ApiServiceTag::kTag + QStringLiteral("[getTableList]"), &TableModel::read) };
        },
        error);
}
