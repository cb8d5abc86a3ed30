#include "OrderListResponse.h"

#include "JsonKinds.h"

OrderListResponse OrderListResponse::read(const QJsonObject& answer)
{
    OrderListResponse r;
    r.rows = JsonKinds::readableObjects(answer, QStringLiteral("data"), QStringLiteral("[ApiService]"));
    if (const auto meta = JsonKinds::record<orderdetails::Meta>(answer, QStringLiteral("meta")))
        r.meta = *meta;
    r.counts = JsonKinds::object(answer, QStringLiteral("counts"));
    return r;
}

std::optional<OrderListResponse> OrderListResponse::fromJson(
    const QJsonObject& answer, QString* error)
{
    return JsonKinds::attempt<OrderListResponse>([&] { return read(answer); }, error);
}
