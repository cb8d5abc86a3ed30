/*
 * Requests the company settings and parses them, turning each failed check into a
 * std::runtime_error, so a caller that gets a value has a parsed record.
 */
#include "SettingsFetch.h"

#include "ApiService.h"

#include <stdexcept>

QCoro::Task<Settings> fetchCompanySettings(std::optional<int> branchId, qint64 limitMs)
{
    ApiRequest request;
    request.path = QStringLiteral("/frontend/setting");
    if (branchId)
        request.query.append({ QStringLiteral("branch_id"), QString::number(*branchId) });
    request.tag = QStringLiteral("Settings");
    request.timeoutMs = limitMs;
    // Lives in the coroutine's frame, so it stays alive until the answer is in.
    ApiService api;
    const HttpAnswer answer = co_await api.send(std::move(request));
    if (answer.failed())
        throw std::runtime_error(answer.error->text.toStdString());
    if (answer.status != 200)
        throw std::runtime_error("Failed to load settings");
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    if (!object)
        throw std::runtime_error(formatError.text.toStdString());
    QString why;
    // A missing "data" becomes an empty object here, which leaves it to fromJson to accept or
    // refuse it.
    const auto settings = Settings::fromJson(object->value(QLatin1String("data")).toObject(), &why);
    if (!settings)
        throw std::runtime_error(why.toStdString());
    co_return *settings;
}
