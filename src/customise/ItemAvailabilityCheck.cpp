/*
 * Asks the back office over HTTP whether a quantity of an item may be added and folds the reply
 * into one ItemAvailability. The reply is narrowed in stages: a failed request, a reply that is
 * not a 200 with a JSON object, then a real verdict. Only the last stage sets answered, so canAdd
 * carries meaning only when answered is true.
 */
#include "ItemAvailabilityCheck.h"

#include "ApiService.h"

#include <QJsonObject>

QCoro::Task<ItemAvailability> ItemAvailabilityCheck::ask(const ApiService& api, int branchId,
    int customerId, qint64 itemId, int quantity, std::optional<qint64> variationId)
{
    QJsonObject body { { QStringLiteral("item_id"), itemId }, { QStringLiteral("quantity"), quantity },
        { QStringLiteral("branch_id"), branchId } };
    // Without a variant the key is left out altogether instead of being sent as null.
    if (variationId)
        body.insert(QStringLiteral("variation_id"), *variationId);
    body.insert(QStringLiteral("customer_id"), customerId);
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/cart/check-item");
    request.body = body;
    request.headers = HeaderForm::Authorised;
    request.timeoutMs = ApiService::kStandardTimeoutMs;
    request.tag = QStringLiteral("[checkItemAvailability]");
    auto sending = api.send(std::move(request));
    const HttpAnswer answer = co_await std::move(sending);
    ItemAvailability out;
    if (answer.failed()) {
        out.connectivityFailure = isConnectivityFailure(answer.error);
        out.message = QStringLiteral("Failed to check item availability: ") + answer.error->text;
        co_return out;
    }
    const auto object = answer.jsonObject();
    out.message = object ? object->value(QStringLiteral("message"))
                               .toString(QStringLiteral("Item availability check completed"))
                         : QStringLiteral("Item availability check completed");
    // The message is filled before this test, so a refused request still carries the server's
    // text.
    if (answer.status != 200 || !object)
        co_return out;
    out.answered = true;
    // Both flags must be JSON true; a missing key, a number or a text reads as false.
    out.canAdd = object->value(QStringLiteral("status")).toBool()
        && object->value(QStringLiteral("data")).toObject().value(QStringLiteral("can_add")).toBool();
    co_return out;
}
