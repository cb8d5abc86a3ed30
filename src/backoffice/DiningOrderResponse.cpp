#include "DiningOrderResponse.h"

#include "JsonKinds.h"

DiningOrderResponse DiningOrderResponse::read(const QJsonObject& data)
{
    DiningOrderResponse r;
    r.orderSerialNo = JsonKinds::text(data, QStringLiteral("order_serial_no"), QString());
    r.id = JsonKinds::integer(data, QStringLiteral("id"));
    if (!r.id)
        r.id = JsonKinds::integer(data, QStringLiteral("order_id"));
    r.message = JsonKinds::text(data, QStringLiteral("message"));
    r.responseData = data;
    return r;
}

std::optional<DiningOrderResponse> DiningOrderResponse::fromJson(
    const QJsonObject& data, QString* error)
{
    return JsonKinds::attempt<DiningOrderResponse>([&] { return read(data); }, error);
}

QJsonObject DiningOrderResponse::toJson() const
{
    const QJsonValue idValue = id ? QJsonValue(*id) : QJsonValue();
    return QJsonObject {
        { QStringLiteral("order_serial_no"), orderSerialNo },
        { QStringLiteral("id"), idValue },
        { QStringLiteral("order_id"), idValue },
        { QStringLiteral("message"), message ? QJsonValue(*message) : QJsonValue() },
        { QStringLiteral("response_data"), responseData },
    };
}
