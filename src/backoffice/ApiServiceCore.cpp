// The operations the core wiring and the application state need that no
// feature screen owns yet: the pre-order push and the production-plan probe.
#include "ApiService.h"

#include "ClientOrderKey.h"

#include <QJsonDocument>

namespace {
QString messageOf(const QJsonObject& answer, const QString& fallback)
{
    const QJsonValue message = answer.value(QLatin1String("message"));
    return message.isString() && !message.toString().isEmpty() ? message.toString() : fallback;
}
}

QCoro::Task<ApiOutcome<QVariantMap>> ApiService::createPreOrderOnServer(QVariantMap payload) const
{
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
        co_return Outcome::success(
            { { QStringLiteral("id"), order.value(QLatin1String("id")).toVariant() },
                { QStringLiteral("order_serial_no"),
                    order.value(QLatin1String("order_serial_no")).toVariant() } });
    }
    co_return Outcome::failure(QStringLiteral("[%1] ").arg(answer.status)
            + messageOf(*object, QStringLiteral("Failed to sync pre-order")),
        answer.status);
}

QCoro::Task<QVariantMap> ApiService::getProductionPlans(
    qint64 branchId, std::optional<QString> status) const
{
    ApiRequest request;
    request.path = QStringLiteral("/production-plans");
    request.query.append({ QStringLiteral("branch_id"), QString::number(branchId) });
    if (status)
        request.query.append({ QStringLiteral("status"), *status });
    request.query.append({ QStringLiteral("per_page"), QStringLiteral("50") });
    request.query.append({ QStringLiteral("sort_by"), QStringLiteral("planned_date") });
    request.query.append({ QStringLiteral("sort_order"), QStringLiteral("desc") });
    request.tag = QStringLiteral("Production plans");
    auto sent = send(std::move(request));
    const HttpAnswer answer = co_await std::move(sent);
    if (answer.failed())
        co_return QVariantMap { { QStringLiteral("success"), false },
            { QStringLiteral("message"), answer.error->text } };
    const auto body = answer.json();
    if (answer.status == 200 && body)
        co_return QVariantMap { { QStringLiteral("success"), true },
            { QStringLiteral("data"), body->toVariant() } };
    const QJsonObject object = body ? body->toObject() : QJsonObject();
    co_return QVariantMap { { QStringLiteral("success"), false },
        { QStringLiteral("message"), messageOf(object, QStringLiteral("Failed to load plans")) } };
}
