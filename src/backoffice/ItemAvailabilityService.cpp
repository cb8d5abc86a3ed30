#include "ItemAvailabilityService.h"

#include "ApiService.h"

ItemAvailabilityService::ItemAvailabilityService(const ApiService& api, int branchId)
    : m_api(api)
    , m_branchId(branchId)
{
}

QCoro::Task<ApiOutcome<bool>> ItemAvailabilityService::setAvailable(
    qint64 itemId, bool available) const
{
    ApiRequest r;
    r.method = "POST";
    r.path = QStringLiteral("/admin/item/branch-override/toggle");
    r.body = QJsonObject { { QStringLiteral("branch_id"), m_branchId },
        { QStringLiteral("entity_type"), QStringLiteral("item") },
        { QStringLiteral("entity_id"), itemId }, { QStringLiteral("is_available"), available } };
    r.tag = QStringLiteral("Branch availability");
    const HttpAnswer answer = co_await m_api.send(std::move(r));
    if (answer.failed())
        co_return ApiOutcome<bool>::failure(*answer.error);
    const auto object = answer.status == 200 ? answer.jsonObject() : std::nullopt;
    co_return ApiOutcome<bool>::success(
        object && object->value(QLatin1String("success")) == QJsonValue(true));
}

bool ItemAvailabilityService::needsGlobalReactivation(const QJsonObject& item, int status)
{
    return status == 5 && item.value(QLatin1String("globally_inactive")) == QJsonValue(true);
}
