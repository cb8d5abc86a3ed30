// The till session: the open session, opening, petty cash and closing.

#include "ApiService.h"

#include "OrderCalls.h"

using namespace OrderCalls;

namespace {
constexpr qint64 kTillTimeoutMs = 15000;

struct TillCall {
    QList<int> successCodes;
    QString failureText;
    bool readsMessageAndData = true; // petty cash reads "status" alone
};

ApiRequest tillRequest(QByteArray method, QString path, std::optional<QJsonObject> body = std::nullopt,
    QStringList order = {})
{
    ApiRequest r = request(std::move(method), path, std::move(body), kTillTimeoutMs);
    r.bodyKeyOrder = std::move(order);
    r.tag = path;
    return r;
}

ApiResponse tillAnswer(const HttpAnswer& answer, const TillCall& call)
{
    if (answer.failed())
        return ApiService::failureResponse(*answer.error, false);
    ApiResponse response;
    if (!call.successCodes.contains(answer.status)) {
        response.message = ApiService::_tryParseErrorMessage(answer.body).value_or(call.failureText);
        return response;
    }
    const Decoded d = decode(answer);
    if (!d.object)
        return ApiService::failureResponse(d.error, false);
    response.success = d.object->value(QLatin1String("status")) == QJsonValue(true);
    if (!call.readsMessageAndData)
        return response;
    const QJsonValue message = d.object->value(QLatin1String("message"));
    if (!message.isString() && !JsonKinds::isNull(message))
        return ApiService::failureResponse(
            RequestError::format(QStringLiteral("\"message\" is not a text")), false);
    response.message = message.toString();
    if (d.object->contains(QLatin1String("data")))
        response.data = d.object->value(QLatin1String("data"));
    return response;
}

void putOptional(QJsonObject& body, const QString& key, const std::optional<QString>& value)
{
    if (value)
        body.insert(key, *value);
}
}

QCoro::Task<ApiResponse> ApiService::getTillCurrent() const
{
    ApiRequest r = tillRequest("GET", QStringLiteral("/pos/till/current"));
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return failureResponse(*answer.error, false);
    ApiResponse response;
    if (answer.status != 200) {
        response.message = QStringLiteral("Failed to check till status");
        co_return response;
    }
    const Decoded d = decode(answer);
    if (!d.object)
        co_return failureResponse(d.error, false);
    response.success = true;
    const QJsonValue data = d.object->value(QLatin1String("data"));
    response.data = data.isUndefined() ? QJsonValue(QJsonValue::Null) : data;
    co_return response;
}

QCoro::Task<ApiResponse> ApiService::openTill(double openingBalance, double openingPettyCash,
    std::optional<QString> openingNote, std::optional<qint64> deviceId) const
{
    QJsonObject body { { QStringLiteral("opening_balance"), openingBalance },
        { QStringLiteral("opening_petty_cash"), openingPettyCash } };
    putOptional(body, QStringLiteral("opening_note"), openingNote);
    if (deviceId)
        body.insert(QStringLiteral("device_id"), *deviceId);
    ApiRequest r = tillRequest("POST", QStringLiteral("/pos/till/open"), body,
        { QStringLiteral("opening_balance"), QStringLiteral("opening_petty_cash"),
            QStringLiteral("opening_note"), QStringLiteral("device_id") });
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tillAnswer(answer, { { 200, 201 }, QStringLiteral("Failed to open till") });
}

QCoro::Task<ApiResponse> ApiService::closeTill(double closingBalance, double closingPettyCash,
    std::optional<QString> closingNote, std::optional<QString> discrepancyReason) const
{
    QJsonObject body { { QStringLiteral("closing_balance"), closingBalance },
        { QStringLiteral("closing_petty_cash"), closingPettyCash } };
    putOptional(body, QStringLiteral("closing_note"), closingNote);
    putOptional(body, QStringLiteral("discrepancy_reason"), discrepancyReason);
    ApiRequest r = tillRequest("POST", QStringLiteral("/pos/till/close"), body,
        { QStringLiteral("closing_balance"), QStringLiteral("closing_petty_cash"),
            QStringLiteral("closing_note"), QStringLiteral("discrepancy_reason") });
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tillAnswer(answer, { { 200 }, QStringLiteral("Failed to close till") });
}

QCoro::Task<ApiResponse> ApiService::addTillPettyCash(
    QString type, double amount, QString reason, std::optional<QString> note) const
{
    QJsonObject body { { QStringLiteral("type"), type }, { QStringLiteral("amount"), amount },
        { QStringLiteral("reason"), reason } };
    putOptional(body, QStringLiteral("note"), note);
    ApiRequest r = tillRequest("POST", QStringLiteral("/pos/till/petty-cash"),
        body,
        { QStringLiteral("type"), QStringLiteral("amount"), QStringLiteral("reason"),
            QStringLiteral("note") });
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tillAnswer(
        answer, { { 200, 201 }, QStringLiteral("Failed to record petty cash"), false });
}
