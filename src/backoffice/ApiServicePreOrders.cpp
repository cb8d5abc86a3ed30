// Replay of pre-order changes made offline: each call gives the change
// queue an outcome word, never a message for a user.

#include "ApiService.h"

#include <QDebug>

namespace {
QCoro::Task<QString> replay(const ApiService& api, QString name, qint64 orderId, QString action,
    QJsonObject body, std::optional<QString> expectedUpdatedAt)
{
    if (expectedUpdatedAt)
        body.insert(QStringLiteral("expected_updated_at"), *expectedUpdatedAt);
    ApiRequest r;
    r.method = "POST";
    r.path = QStringLiteral("/admin/pre-order/") + ApiService::segment(orderId) + action;
    r.body = body;
    r.tag = name;
    const HttpAnswer answer = co_await api.send(std::move(r));
    if (answer.failed()) {
        qWarning().noquote() << QStringLiteral("[ApiService] ") + name
                + QStringLiteral(" failed (will retry): ") + answer.error->text;
        co_return QStringLiteral("retry");
    }
    co_return ApiService::preOrderReplayOutcome(answer.status);
}
}

// Any 2xx took the change. Refusals that may pass (session, time-out, rate
// limit, redirects, server errors) are tried again; a balance collection is
// never dropped on one of them.
QString ApiService::preOrderReplayOutcome(int status)
{
    if (status >= 200 && status < 300)
        return QStringLiteral("ok");
    if (status == 409)
        return QStringLiteral("conflict");
    if (status >= 400 && status < 500 && status != 401 && status != 408 && status != 429)
        return QStringLiteral("rejected");
    return QStringLiteral("retry");
}

QCoro::Task<QString> ApiService::changePreOrderStatusOnServer(
    qint64 orderId, int status, std::optional<QString> expectedUpdatedAt) const
{
    auto task = replay(*this, QStringLiteral("changePreOrderStatusOnServer"), orderId,
        QStringLiteral("/change-status"), { { QStringLiteral("status"), status } },
        std::move(expectedUpdatedAt));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ApiService::collectPreOrderBalanceOnServer(qint64 orderId, double amount,
    int paymentMethod, std::optional<QString> transactionNo,
    std::optional<QString> expectedUpdatedAt) const
{
    QJsonObject body { { QStringLiteral("amount"), amount },
        { QStringLiteral("payment_method"), paymentMethod } };
    if (transactionNo && !transactionNo->isEmpty())
        body.insert(QStringLiteral("transaction_no"), *transactionNo);
    auto task = replay(*this, QStringLiteral("collectPreOrderBalanceOnServer"), orderId,
        QStringLiteral("/collect-balance"), std::move(body), std::move(expectedUpdatedAt));
    co_return co_await std::move(task);
}

QCoro::Task<QString> ApiService::reschedulePreOrderOnServer(
    qint64 orderId, QString scheduledAt, std::optional<QString> expectedUpdatedAt) const
{
    auto task = replay(*this, QStringLiteral("reschedulePreOrderOnServer"), orderId,
        QStringLiteral("/reschedule"), { { QStringLiteral("scheduled_at"), scheduledAt } },
        std::move(expectedUpdatedAt));
    co_return co_await std::move(task);
}
