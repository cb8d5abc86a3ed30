// The pre-order push of the sync engine.
#include "ApiService.h"

#include "ClientOrderKey.h"

#include <QJsonDocument>

namespace {
// A "message" that is missing, empty or not a string, such as {"message": 5}, gives the fallback,
// so the text shown is never blank unless the fallback is.
QString messageOf(const QJsonObject& answer, const QString& fallback)
{
    const QJsonValue message = answer.value(QLatin1String("message"));
    return message.isString() && !message.toString().isEmpty() ? message.toString() : fallback;
}
}

QCoro::Task<ApiOutcome<QVariantMap>> ApiService::createPreOrderOnServer(QVariantMap payload) const
{
    // Must run before the body is built below: fromVariantMap copies the map, so a later change to
    // payload would not be sent.
    ensureClientOrderKey(payload);
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/admin/pre-order");
    request.body = QJsonObject::fromVariantMap(payload);
    request.tag = QStringLiteral("Pre-order sync");
    auto sent = send(std::move(request));
    const HttpAnswer answer = co_await std::move(sent);
    using Outcome = ApiOutcome<QVariantMap>;
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    // Read before the status is judged, so a 200 with an HTML page fails here.
    const auto object = answer.jsonObject();
    if (!object)
        co_return Outcome::failure(
            QStringLiteral("Pre-order sync: server returned non-JSON (status %1).")
                .arg(answer.status),
            answer.status);
    if (answer.status == 200 || answer.status == 201) {
        const QJsonValue data = object->value(QLatin1String("data"));
        if (!data.isObject())
            co_return Outcome::failure(
                QStringLiteral("Pre-order sync: server returned success but no order data."),
                answer.status);
        const QJsonObject order = data.toObject();
        // Just these two members are handed on. One that is absent becomes an invalid QVariant and
        // does not fail the call.
        co_return Outcome::success(
            { { QStringLiteral("id"), order.value(QLatin1String("id")).toVariant() },
                { QStringLiteral("order_serial_no"),
                    order.value(QLatin1String("order_serial_no")).toVariant() } });
    }
    // The status leads the text: 422 with the message "Bad item" gives "[422] Bad item".
    co_return Outcome::failure(QStringLiteral("[%1] ").arg(answer.status)
            + messageOf(*object, QStringLiteral("Failed to sync pre-order")),
        answer.status);
}
