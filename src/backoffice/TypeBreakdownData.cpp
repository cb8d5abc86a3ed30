#include "TypeBreakdownData.h"

#include "JsonRead.h"

TypeBreakdownData TypeBreakdownData::fromJson(const QJsonObject& json)
{
    TypeBreakdownData d;
    d.quantity = JsonRead::toReal(json.value(QLatin1String("quantity")));
    d.itemCount = JsonRead::integer(json.value(QLatin1String("item_count"))).value_or(0);
    return d;
}

QJsonObject TypeBreakdownData::toJson() const
{
    return { { QStringLiteral("quantity"), quantity }, { QStringLiteral("item_count"), itemCount } };
}
