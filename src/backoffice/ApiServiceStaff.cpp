// The staff operations of the back-office client: PIN login, default access,
// the employee roster, the branch record and the feature flags.
#include "ApiService.h"
#include "ApiServiceTag.h"

#include "Clock.h"
#include "StoreInfoManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace {
using ApiServiceTag::kTag;
// Eight seconds, given to the PIN login alone; the other requests here leave timeoutMs at the
// default of ApiRequest.
constexpr qint64 kLoginTimeoutMs = 8000;

// QJsonObject::value() gives undefined for a missing key and null for an explicit JSON null; both
// count as absent.
bool present(const QJsonValue& v)
{
    return !v.isUndefined() && !v.isNull();
}

// Only a JSON string replaces the fallback. An empty string is still a string and is kept, while a
// number, a null or a missing key gives the fallback.
QString messageOr(const QJsonObject& answer, const QString& fallback)
{
    const QJsonValue message = answer.value(QLatin1String("message"));
    return message.isString() ? message.toString() : fallback;
}
}

QCoro::Task<ApiResponse> ApiService::login(QJsonObject body) const
{
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/pin-login");
    request.body = body;
    request.headers = HeaderForm::Login;
    request.timeoutMs = kLoginTimeoutMs;
    request.tag = QStringLiteral("PIN login");
    // The address and status are logged by send(); the PIN, the answer and
    // the token never are.
    try {
        // Building this line calls headersFor(), which may throw. Catching it here keeps a log
        // line from ending the login before send() has run.
        qInfo().noquote() << kTag + QStringLiteral("PIN login for ")
                + body.value(QLatin1String("email")).toString() + QStringLiteral(", tenant ")
                + headersFor(HeaderForm::Login).value(QStringLiteral("X-Tenant"));
    } catch (const std::exception&) {
        // no configuration yet: send() reports it
    }
    co_return _loginResponse(co_await send(std::move(request)));
}

// Judges the answer in a fixed order: a failed exchange, a body that is not a JSON object, a 400
// with "errors", then the plain status. A 500 with an HTML page therefore gives the format error
// and not "Login failed".
ApiResponse ApiService::_loginResponse(const HttpAnswer& answer)
{
    if (answer.failed())
        return failureResponse(*answer.error, true);
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    if (!object)
        return failureResponse(formatError, true);

    // The whole object is stored before the status is looked at, so a refused login still hands
    // its body to the caller.
    ApiResponse response;
    response.data = *object;
    const QJsonValue token = object->value(QLatin1String("token"));
    if (token.isString())
        response.token = token.toString();
    // With {"errors":{"validation":"PIN too short"}} the message is "PIN too short", and a number
    // such as 42 becomes "42". If "errors" is a list, toObject() gives an empty object, validation
    // is undefined and the message is "Invalid credentials".
    if (answer.status == 400 && object->contains(QLatin1String("errors"))) {
        const QJsonValue errors = object->value(QLatin1String("errors"));
        const QJsonValue validation = errors.toObject().value(QLatin1String("validation"));
        response.success = false;
        response.message = errors.isObject() && present(validation)
            ? (validation.isString() ? validation.toString() : validation.toVariant().toString())
            : QStringLiteral("Invalid credentials");
        // The token was copied above, before this case was known; a validation refusal must not
        // carry one.
        response.token.reset();
        return response;
    }
    // A 400 without "errors" also ends here and is a failure, with its own message if that is a
    // string, else "Login failed".
    response.success = answer.status == 200 || answer.status == 201;
    response.message = messageOr(*object,
        response.success ? QStringLiteral("Login successful") : QStringLiteral("Login failed"));
    return response;
}

// The answer is dropped: the caller can wait for the exchange to end but gets no result from it.
QCoro::Task<> ApiService::getDefaultAccess() const
{
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/admin/default-access");
    request.body = QJsonObject { { QStringLiteral("branch_id"), 1 } };
    request.headers = HeaderForm::Authorised;
    request.headerChanges.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.tag = QStringLiteral("Default access");
    co_await send(std::move(request));
}

QCoro::Task<ApiResponse> ApiService::fetchEmployees() const
{
    ApiRequest request;
    request.path = QStringLiteral("/pos/users");
    request.headers = HeaderForm::Standard;
    request.tag = QStringLiteral("Employees");
    // A branch id below 1 means no branch is known, and the filter is left out instead of being
    // sent as 0. Branch 3 adds branch_id=3.
    const int branchId = StoreInfoManager::branchId();
    if (branchId >= 1)
        request.query.append({ QStringLiteral("branch_id"), QString::number(branchId) });
    qInfo().noquote() << QStringLiteral("--- Fetching Employees API ---");
    co_return _employeesResponse(co_await send(std::move(request)));
}

// Unlike the login, the status is tested before the body is read, so the body of a refusal is
// never parsed. A 404 gives a plain failure, a 503 one marked as a connectivity error.
ApiResponse ApiService::_employeesResponse(const HttpAnswer& answer)
{
    if (answer.failed())
        return failureResponse(*answer.error, true);
    if (answer.status != 200) {
        ApiResponse response;
        response.message
            = QStringLiteral("Failed to fetch employees. Status code: %1").arg(answer.status);
        // A back office that cannot serve the roster leaves the login page
        // as stranded as one it cannot reach: the cached roster stands in.
        response.isConnectivityError = answer.status >= 500;
        return response;
    }
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    if (!object)
        return failureResponse(formatError, true);
    ApiResponse response;
    response.success = true;
    response.message = QStringLiteral("Success");
    // Only a missing "data" leaves response.data untouched; an explicit null is stored. Success is
    // already true in both cases, so callers must cope with an empty roster value.
    if (const QJsonValue data = object->value(QLatin1String("data")); !data.isUndefined())
        response.data = data;
    return response;
}

// An empty result covers a failed exchange, a status other than 200 and an unreadable record
// alike; the cause goes to the log only.
QCoro::Task<std::optional<BranchModel>> ApiService::fetchBranchById(qint64 branchId) const
{
    ApiRequest request;
    request.path = QStringLiteral("/admin/setting/branch/show/") + segment(branchId);
    request.headers = HeaderForm::Authorised;
    request.tag = QStringLiteral("Branch details");
    const qint64 started = Clock::instance().monotonicMs();
    const HttpAnswer answer = co_await send(std::move(request));
    // The difference spans the whole co_await, including the time this coroutine was suspended.
    const qint64 elapsed = Clock::instance().monotonicMs() - started;
    if (answer.failed()) {
        qWarning().noquote() << QStringLiteral("Error fetching branch details: ")
                + answer.error->text;
        co_return std::nullopt;
    }
    // The body can carry the branch's secrets: only its size is logged.
    qInfo().noquote() << kTag
            + QStringLiteral("Branch %1: GET, %2 ms, status %3, body %4 bytes")
                  .arg(branchId)
                  .arg(elapsed)
                  .arg(answer.status)
                  .arg(answer.body.size());
    co_return _branchDetailsResponse(answer);
}

std::optional<BranchModel> ApiService::_branchDetailsResponse(const HttpAnswer& answer)
{
    if (answer.status != 200) {
        // This test only picks the log text; each status other than 200 gives an empty result.
        // Trimming lets a page that starts with blank lines match.
        const bool html = answer.body.trimmed().startsWith("<!DOCTYPE");
        qWarning().noquote() << kTag
                + (html ? QStringLiteral("Branch details answer is an HTML page")
                        : QStringLiteral("Branch details answer is not an HTML page"));
        return std::nullopt;
    }
    RequestError formatError;
    const auto object = answer.jsonObject(&formatError);
    // Holds the reason from whichever step stops the chain. "data" is checked to be an object
    // first because toObject() would turn anything else into an empty object, and the model would
    // then be blamed for it.
    QString why;
    std::optional<BranchModel> branch;
    if (!object)
        why = formatError.text;
    else if (!object->value(QLatin1String("data")).isObject())
        why = QStringLiteral("the answer's \"data\" is not an object");
    else
        branch = BranchModel::fromJson(object->value(QLatin1String("data")).toObject(), &why);
    if (!branch)
        qWarning().noquote() << QStringLiteral("Error fetching branch details: ") + why;
    return branch;
}

// The fallback set, used when the service is gone or the answer is unusable. It is not merged into
// flags that were received.
QMap<QString, bool> ApiService::defaultFeatureFlags()
{
    return { { QStringLiteral("inventory_advanced"), true },
        { QStringLiteral("table_reservation"), true } };
}

QCoro::Task<QMap<QString, bool>> ApiService::fetchFeatureFlags()
{
    ApiRequest request;
    request.path = QStringLiteral("/pos/feature-flags");
    request.headers = HeaderForm::Standard;
    request.tag = QStringLiteral("Feature flags");
    // The service may be destroyed while the request is under way. The guard has to be taken
    // before the co_await and tested before any member is written, or featureFlagsFromDefaults
    // would be set on a dead object.
    QPointer<ApiService> self(this);
    const HttpAnswer answer = co_await send(std::move(request));
    if (!self)
        co_return defaultFeatureFlags();
    if (answer.failed()) {
        qWarning().noquote() << QStringLiteral("[FeatureFlags] could not load: ")
                + answer.error->text;
    } else {
        RequestError formatError;
        // The body is read only under 200, so formatError means something only then; the choice of
        // log text below tests the same condition.
        const auto object = answer.status == 200 ? answer.jsonObject(&formatError) : std::nullopt;
        // The comparison is with JSON true itself: a "status" of 1 or "true" falls through to the
        // defaults.
        if (object && object->value(QLatin1String("status")) == QJsonValue(true)
            && object->value(QLatin1String("data")).isObject()) {
            const QJsonObject data = object->value(QLatin1String("data")).toObject();
            QMap<QString, bool> flags;
            // Each flag follows the same strict rule: {"a":true,"b":1} gives a on and b off. An
            // empty "data" object gives an empty map, not the defaults.
            for (auto it = data.begin(); it != data.end(); ++it)
                flags.insert(it.key(), it.value() == QJsonValue(true));
            // Tells received flags from assumed ones; each path that still has the object sets it
            // before returning.
            featureFlagsFromDefaults = false;
            co_return flags;
        }
        // A readable 200 whose "status" or "data" does not fit has no format error, so it is
        // logged as "unexpected answer: HTTP 200".
        if (answer.status == 200 && !object)
            qWarning().noquote() << QStringLiteral("[FeatureFlags] could not load: ")
                    + formatError.text;
        else
            qWarning().noquote()
                << QStringLiteral("[FeatureFlags] unexpected answer: HTTP %1").arg(answer.status);
    }
    featureFlagsFromDefaults = true;
    co_return defaultFeatureFlags();
}
