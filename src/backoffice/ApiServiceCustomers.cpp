// Customers: records, the customer list, phone verification, tags, dues,
// loyalty and membership, marketing consent and caller lookup.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "JsonScan.h"
#include "OrderCalls.h"
#include "SessionToken.h"

#include <QDebug>

using namespace OrderCalls;

namespace {
using ApiServiceTag::kTag;
// Default for customerCall. Calls that pass 0 replace it and do not get this limit.
constexpr qint64 kCustomerTimeoutMs = 8000;
const QString kNetworkError = QStringLiteral("Network error occurred");

// One slot for the whole process, shared by every ApiService. It is handed out by reference so
// that setStaffTokenLookup can assign to it and fetchUsersList can read it; until it is set, it
// holds an empty function.
std::function<std::optional<QString>()>& staffTokenLookup()
{
    static std::function<std::optional<QString>()> lookup;
    return lookup;
}

// Builds the request with the path as its tag. Callers then add what differs, such as key order,
// query, header form or token, before they send it.
ApiRequest customerCall(QByteArray method, QString path,
    std::optional<QJsonObject> body = std::nullopt, qint64 timeoutMs = kCustomerTimeoutMs)
{
    ApiRequest r = request(std::move(method), path, std::move(body), timeoutMs);
    r.tag = path;
    return r;
}

QJsonValue dataOf(const QJsonObject& answer)
{
    return answer.value(QLatin1String("data"));
}

// Leaves response.data at its default when the answer's data is null.
void setData(ApiResponse& response, const QJsonObject& answer)
{
    if (!JsonKinds::isNull(dataOf(answer)))
        response.data = dataOf(answer);
}

// The envelope read by status alone: success, the answer's message or the
// fallback, the answer's data.
ApiResponse byStatus(const QJsonObject& answer, bool success, const QString& fallback)
{
    // The "status" member of the answer is not consulted; the caller has already decided on
    // success. Data is copied for refusals as well, so its presence does not mean the call worked.
    ApiResponse response;
    response.success = success;
    response.message = answerMessage(answer).value_or(fallback);
    setData(response, answer);
    return response;
}

// Sets the message alone; success and isConnectivityError keep their defaults. Use unanswered()
// where the caller has to tell a lost connection from a refusal.
ApiResponse failed(const QString& message)
{
    ApiResponse response;
    response.message = message;
    return response;
}

// No answer to read (failed, timed out or unreadable): the caller may keep
// the change for later, which a refusal never allows.
ApiResponse unanswered()
{
    ApiResponse response = failed(kNetworkError);
    response.isConnectivityError = true;
    return response;
}

// Shared by createCustomer and updateCustomer, since QJsonObject would otherwise list the keys
// alphabetically.
const QStringList kCustomerBodyOrder { QStringLiteral("country_code"), QStringLiteral("email"),
    QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("status"),
    QStringLiteral("gstin"), QStringLiteral("company_name") };

} // namespace

// Joins the validation errors into one text, a line per error. The parsed object has its keys
// sorted, so the raw body is scanned as well to get their order. For
// {"phone":["Taken"],"email":["Bad","Long"]} in body order the lines are Taken, Bad, Long.
QString OrderCalls::validationText(const QJsonObject& answer, const QByteArray& body)
{
    const QJsonObject errors = answer.value(QLatin1String("errors")).toObject();
    QStringList keys = JsonScan::memberOrder(body, QStringLiteral("errors"));
    // If the scan and the parsed object disagree on the number of keys, the scan is dropped and
    // the sorted keys are used; the example above would then start with the email lines.
    if (keys.size() != errors.size())
        keys = errors.keys();
    // Nested arrays and objects are written as compact JSON, and a value without a text form is
    // shown as "null", so an error is not lost for its type.
    const auto text = [](const QJsonValue& v) {
        if (v.isArray() || v.isObject())
            return QString::fromUtf8(QJsonDocument(
                v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                         .toJson(QJsonDocument::Compact));
        return JsonKinds::textForm(v).value_or(QStringLiteral("null"));
    };
    QStringList lines;
    for (const QString& key : keys) {
        // A list gives one line per item and an empty list gives none; a single value gives one
        // line.
        const QJsonValue value = errors.value(key);
        if (value.isArray())
            for (const QJsonValue& item : value.toArray())
                lines << text(item);
        else
            lines << text(value);
    }
    // Empty when "errors" is missing, empty or not an object. updateCustomer relies on that to
    // keep its general message.
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Loyalty and membership: "status" true under 200.
ApiResponse flaggedRead(const HttpAnswer& answer)
{
    // An unreadable body gives a plain failure, without the connectivity mark. A readable refusal
    // still brings along its message and data.
    const Decoded d = decode(answer);
    if (!d.object)
        return failed(QStringLiteral("Network error"));
    return byStatus(*d.object,
        answer.status == 200 && d.object->value(QLatin1String("status")) == QJsonValue(true),
        QStringLiteral("Success"));
}

// The status is judged before the body is read, so a 403 or 404 with an HTML page still gets its
// own text. refused must end ready for a number to be appended: "... Status code: " and 500 make
// "... Status code: 500".
ApiResponse tagsAnswer(const HttpAnswer& answer, const QString& forbidden, const QString& refused)
{
    if (answer.failed())
        return ApiService::failureResponse(*answer.error, false);
    if (answer.status == 403)
        return failed(forbidden);
    if (answer.status == 404)
        return failed(QStringLiteral("Customer tags are not available on the server yet."));
    if (answer.status != 200)
        return failed(refused + QString::number(answer.status));
    const Decoded d = decode(answer);
    if (!d.object)
        return ApiService::failureResponse(d.error, false);
    // The server's message is cleared on purpose after byStatus: a successful tags answer reaches
    // the caller with its data and an empty message.
    ApiResponse response = byStatus(*d.object, true, QString());
    response.message.clear();
    return response;
}
}

// Replaces the lookup for all instances. An empty function is allowed and switches it off, because
// fetchUsersList tests it before the call.
void ApiService::setStaffTokenLookup(std::function<std::optional<QString>()> lookup)
{
    staffTokenLookup() = std::move(lookup);
}

// ---------------------------------------------------------------- records

QCoro::Task<ApiResponse> ApiService::createCustomer(QVariantMap customer) const
{
    qInfo().noquote() << QStringLiteral("=== Creating Customer ===");
    ApiRequest r = customerCall(
        "POST", QStringLiteral("/admin/customer"), QJsonObject::fromVariantMap(customer));
    // Names every key that has a fixed place; customer itself is sent with whatever members the
    // caller put in.
    r.bodyKeyOrder = kCustomerBodyOrder;
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _createCustomerResponse(answer);
}

ApiResponse ApiService::_createCustomerResponse(const HttpAnswer& answer)
{
    // A refusal whatever its body: the customer must not be kept for later.
    if (!answer.failed() && answer.status == 403)
        return failed(QStringLiteral("HTTP 403: You don't have permission to create customers."));
    // This covers a 200 or 201 with an unreadable body too: creation is not assumed, and the
    // answer counts as a connectivity error.
    const Decoded d = decode(answer);
    if (!d.object)
        return unanswered();
    // A readable refusal such as 422 ends as a plain failure. byStatus does not set
    // isConnectivityError, which is what keeps it from being stored for later.
    const bool success = answer.statusIn({ 200, 201 });
    // A refusal without a message still tells the cashier what failed.
    return byStatus(*d.object, success,
        success ? QStringLiteral("Customer created successfully")
                : QStringLiteral("Failed to create customer"));
}

// Unlike creation, a 403 has no text of its own here, and a 422 with an "errors" object is turned
// into one line per error. An unreadable answer is reported as a connectivity error.
QCoro::Task<ApiResponse> ApiService::updateCustomer(qint64 customerId, QVariantMap customer) const
{
    qInfo().noquote() << QStringLiteral("=== Updating Customer ===");
    ApiRequest r = customerCall("PUT", QStringLiteral("/admin/customer/") + segment(customerId),
        QJsonObject::fromVariantMap(customer));
    r.bodyKeyOrder = kCustomerBodyOrder;
    const HttpAnswer answer = co_await send(std::move(r));
    // A failed request has no status worth logging, so "none" is written instead.
    qInfo().noquote() << kTag + QStringLiteral("updateCustomer status: ")
            + (answer.failed() ? QStringLiteral("none") : QString::number(answer.status));
    const Decoded d = decode(answer);
    if (!d.object)
        co_return unanswered();
    // Needs "errors" to be an object; a 422 with just a message falls through to the general
    // refusal below.
    if (answer.status == 422 && d.object->value(QLatin1String("errors")).isObject()) {
        ApiResponse response = byStatus(*d.object, false, QStringLiteral("Validation failed"));
        // The raw body is passed along with the parsed object because only the raw bytes still
        // hold the order of the errors.
        const QString lines = validationText(*d.object, answer.body);
        // With "errors": {} there are no lines, and the answer's message or "Validation failed"
        // stays.
        if (!lines.isEmpty())
            response.message = lines;
        co_return response;
    }
    // 200 is the one success here, while createCustomer also takes 201.
    const bool success = answer.status == 200;
    co_return byStatus(*d.object, success,
        success ? QStringLiteral("Customer updated successfully")
                : QStringLiteral("Failed to update customer"));
}

QCoro::Task<ApiResponse> ApiService::deleteCustomer(qint64 customerId) const
{
    qInfo().noquote() << QStringLiteral("=== Deleting Customer ID: %1 ===").arg(customerId);
    // Passes 0 in place of the default time limit.
    ApiRequest r = customerCall(
        "DELETE", QStringLiteral("/admin/customer/") + segment(customerId), std::nullopt, 0);
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return failed(kNetworkError);
    // Judged by status alone. The body is not decoded, because a 204 has none and decoding it
    // would turn a good deletion into a failure.
    if (!answer.statusIn({ 200, 202, 204 }))
        co_return failed(QStringLiteral("Failed to delete customer"));
    ApiResponse response;
    response.success = true;
    response.message = QStringLiteral("Customer deleted successfully");
    co_return response;
}

QCoro::Task<ApiResponse> ApiService::fetchUsersList() const
{
    qInfo().noquote() << QStringLiteral("=== Fetching Users List ===");
    // A token kept from an earlier session is never taken up here: without a
    // live session nothing is sent.
    QString token = sessionBearerToken();
    // The staff lookup is asked just when the session has no token, so a live session takes
    // precedence.
    if (token.isEmpty()) {
        const auto& lookup = staffTokenLookup();
        // Calling an empty std::function throws, hence the test; no lookup and a lookup without a
        // result are treated alike.
        const std::optional<QString> staffToken = lookup ? lookup() : std::nullopt;
        if (!staffToken)
            qWarning().noquote() << kTag
                    + QStringLiteral("fetchUsersList: no staff session to ask");
        // A lookup may also return an empty string. That skips the warning above but is stopped by
        // the check below.
        token = staffToken.value_or(QString());
    }
    // Logs whether there is a token and not its text, which must stay out of the log.
    qInfo().noquote() << kTag + QStringLiteral("fetchUsersList token: ")
            + (token.isEmpty() ? QStringLiteral("Empty") : QStringLiteral("Present"));
    if (token.isEmpty()) {
        qWarning().noquote() << QStringLiteral("No authentication token available");
        co_return failed(QStringLiteral("No authentication token available"));
    }
    ApiRequest r = customerCall("GET", QStringLiteral("/admin/pos/customers"), std::nullopt, 0);
    // Set explicitly, since the token may have come from the staff lookup and not from the
    // session.
    r.bearerToken = token;
    co_return _customersListResponse(co_await send(std::move(r)));
}

// Works from the answer alone and goes from the outside in: request, status, JSON, then the "data"
// member. The status comes before decoding, so a 403 with an unreadable body keeps its permission
// text.
ApiResponse ApiService::_customersListResponse(const HttpAnswer& answer)
{
    if (answer.failed())
        return failed(kNetworkError);
    if (answer.status == 403)
        return failed(QStringLiteral("HTTP 403: You don't have permission to view customers."));
    if (answer.status != 200)
        return failed(QStringLiteral("Failed to fetch users"));
    const Decoded d = decode(answer);
    if (!d.object)
        return failed(kNetworkError);
    // Member names alone are logged, which shows the shape of the answer without writing customer
    // records to the log.
    for (const QString& key : d.object->keys())
        qInfo().noquote() << kTag + QStringLiteral("fetchUsersList answer key: ") + key;
    // The key must exist, but its value may be null.
    if (!d.object->contains(QLatin1String("data")))
        return failed(QStringLiteral("Invalid response format"));
    ApiResponse response = byStatus(*d.object, true, QStringLiteral("Success"));
    // byStatus skips a null data; assigning it again hands the value on exactly as the answer had
    // it.
    response.data = dataOf(*d.object);
    return response;
}

QCoro::Task<ApiResponse> ApiService::fetchCustomerDetails(qint64 customerId) const
{
    qInfo().noquote() << QStringLiteral("=== Fetching Customer Details ===");
    ApiRequest r
        = customerCall("GET", QStringLiteral("/admin/customer/show/") + segment(customerId));
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    // The body is read before the status, so an error page that is not JSON is reported as a
    // network error whatever its status.
    if (!d.object)
        co_return failed(kNetworkError);
    co_return byStatus(*d.object, answer.status == 200, QStringLiteral("Success"));
}

QCoro::Task<ApiResponse> ApiService::getDefaultCustomer() const
{
    // Bounded like the other customer reads: the walk-in selection waits for
    // it, and a silent back office leaves the built-in walk-in customer.
    ApiRequest r = customerCall("GET", QStringLiteral("/admin/customer/default"));
    const HttpAnswer answer = co_await send(std::move(r));
    // The body is logged whatever the status, but just when an answer arrived.
    if (!answer.failed())
        qInfo().noquote() << kTag + QStringLiteral("getDefaultCustomer %1: ").arg(answer.status)
                + bodyText(answer);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return failureResponse(d.error, false);
    // A refusal is built with failed(), so any data sent with it is left behind.
    if (answer.status != 200)
        co_return failed(
            answerMessage(*d.object).value_or(QStringLiteral("Failed to fetch default customer")));
    ApiResponse response = byStatus(*d.object, true, QString());
    // Overwrites the server's own message, so a success has the same text each time.
    response.message = QStringLiteral("Default customer fetched successfully");
    co_return response;
}

// ---------------------------------------------------------------- phone verification

QCoro::Task<QVariantMap> ApiService::sendOtp(QString countryCode, QString phone) const
{
    // "code" is the country code here, not the one-time password; verifyOtp uses the same name for
    // it.
    ApiRequest r = customerCall("POST", QStringLiteral("/admin/customer/send-otp"),
        QJsonObject { { QStringLiteral("code"), countryCode }, { QStringLiteral("phone"), phone } },
        0);
    r.headers = HeaderForm::Standard;
    r.bodyKeyOrder = { QStringLiteral("code"), QStringLiteral("phone") };
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    if (!d.object) {
        // The mark lets the caller tell an unreadable or missing answer from a refusal. verifyOtp
        // does not set it.
        QVariantMap unread = resultMap(false, d.error.text);
        unread.insert(QStringLiteral("isConnectivityError"), true);
        co_return unread;
    }
    // The success text is no message for a refusal.
    const bool sent = answer.status == 200;
    // Kept optional so that a refusal without a message passes on "no message" instead of an
    // invented one.
    const std::optional<QString> message = answerMessage(*d.object);
    co_return resultMap(
        sent, sent ? message.value_or(QStringLiteral("OTP sent successfully")) : message);
}

QCoro::Task<QVariantMap> ApiService::verifyOtp(
    QString countryCode, QString otp, QString phone) const
{
    // The one-time password travels as "token", next to the country code in "code"; mixing up the
    // two strings would still compile.
    ApiRequest r = customerCall("POST", QStringLiteral("/admin/customer/verify-otp"),
        QJsonObject { { QStringLiteral("code"), countryCode }, { QStringLiteral("phone"), phone },
            { QStringLiteral("token"), otp } },
        0);
    r.headers = HeaderForm::Standard;
    r.bodyKeyOrder = { QStringLiteral("code"), QStringLiteral("phone"), QStringLiteral("token") };
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    if (!d.object)
        co_return resultMap(false, d.error.text);
    // Accepts 201 as well as 200, unlike sendOtp, and passes the whole answer along with the
    // message.
    if (answer.statusIn({ 200, 201 }))
        co_return resultMap(true,
            answerMessage(*d.object).value_or(QStringLiteral("OTP verified successfully")),
            *d.object);
    // A refusal may carry its reason in "message", in "error" or in both, so "error" is copied
    // over unchanged when it is not null.
    QVariantMap result = resultMap(false, answerMessage(*d.object));
    const QJsonValue error = d.object->value(QLatin1String("error"));
    if (!JsonKinds::isNull(error))
        result.insert(QStringLiteral("error"), error.toVariant());
    co_return result;
}

// ---------------------------------------------------------------- tags, dues, loyalty

QCoro::Task<ApiResponse> ApiService::getCustomerTags() const
{
    ApiRequest r = customerCall("GET", QStringLiteral("/admin/pos/customer-tags"));
    const HttpAnswer answer = co_await send(std::move(r));
    // The two texts are all that separates this from setCustomerTags; the statuses are read by the
    // same rules.
    co_return tagsAnswer(answer,
        QStringLiteral("You do not have permission to view customer tags."),
        QStringLiteral("Could not load customer tags. Status code: "));
}

QCoro::Task<ApiResponse> ApiService::setCustomerTags(qint64 customerId, QList<qint64> tagIds) const
{
    // An empty tagIds is still sent, as "tag_ids": [], and ids 3 and 5 give [3,5]. Duplicates are
    // not removed.
    QJsonArray ids;
    for (const qint64 id : tagIds)
        ids.append(id);
    ApiRequest r = customerCall("PUT",
        QStringLiteral("/admin/pos/customer/") + segment(customerId) + QStringLiteral("/tags"),
        QJsonObject { { QStringLiteral("tag_ids"), ids } });
    const HttpAnswer answer = co_await send(std::move(r));
    co_return tagsAnswer(answer,
        QStringLiteral("You do not have permission to change customer tags."),
        QStringLiteral("Could not save the tags. Status code: "));
}

QCoro::Task<QVariantMap> ApiService::fetchCustomerDuesSummary(
    QString fromDate, QString toDate) const
{
    ApiRequest r = customerCall("GET", QStringLiteral("/pos/customer-dues"), std::nullopt, 0);
    // Both dates are sent as received, without a check of their format or order, and both are
    // present even when empty.
    r.query = { { QStringLiteral("from_date"), fromDate }, { QStringLiteral("to_date"), toDate } };
    co_return _customerDuesResponse(co_await send(std::move(r)));
}

// Every path returns the same four keys, with an empty list and an empty map in place of null
// values, so the caller can read them without testing for presence. The HTTP status is not
// consulted: success rests on the answer's "status" being true.
QVariantMap ApiService::_customerDuesResponse(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    if (!d.object)
        return QVariantMap { { QStringLiteral("success"), false },
            { QStringLiteral("data"), QVariantList() },
            { QStringLiteral("summary"), QVariantMap() },
            { QStringLiteral("message"), d.error.text } };
    const QJsonValue data = dataOf(*d.object);
    const QJsonValue summary = d.object->value(QLatin1String("summary"));
    return QVariantMap { { QStringLiteral("success"),
                             d.object->value(QLatin1String("status")) == QJsonValue(true) },
        { QStringLiteral("data"),
            JsonKinds::isNull(data) ? QVariant(QVariantList()) : data.toVariant() },
        { QStringLiteral("summary"),
            JsonKinds::isNull(summary) ? QVariant(QVariantMap()) : summary.toVariant() },
        { QStringLiteral("message"), answerMessage(*d.object).value_or(QString()) } };
}

QCoro::Task<ApiResponse> ApiService::fetchCustomerLoyaltySummary(qint64 customerId) const
{
    ApiRequest r = customerCall("GET",
        QStringLiteral("/admin/customers/") + segment(customerId)
            + QStringLiteral("/loyalty/summary"),
        std::nullopt, 0);
    qInfo().noquote() << QStringLiteral("[Loyalty] GET ") + r.path;
    const HttpAnswer answer = co_await send(std::move(r));
    // flaggedRead needs both a 200 and "status" true, so a 200 with "status" false comes back as a
    // failure.
    co_return flaggedRead(answer);
}

QCoro::Task<ApiResponse> ApiService::fetchCustomerActiveMembership(qint64 customerId) const
{
    ApiRequest r = customerCall("GET",
        QStringLiteral("/admin/customer-memberships/customer/") + segment(customerId), std::nullopt,
        0);
    qInfo().noquote() << QStringLiteral("[Membership] GET ") + r.path;
    const HttpAnswer answer = co_await send(std::move(r));
    if (!answer.failed())
        qInfo().noquote() << QStringLiteral("[Membership] %1: ").arg(answer.status)
                + bodyText(answer);
    co_return flaggedRead(answer);
}

// ---------------------------------------------------------------- consent, caller

QCoro::Task<ConsentSend> ApiService::recordMarketingConsent(QVariantMap record) const
{
    // The result tells the caller what to do with its record: done and dropped end it, retry keeps
    // it for another attempt.
    ApiRequest r = customerCall("POST", QStringLiteral("/admin/pos/marketing-consent"),
        QJsonObject::fromVariantMap(record));
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed()) {
        qWarning().noquote() << QStringLiteral("Marketing consent not sent: ") + answer.error->text;
        co_return ConsentSend::retry;
    }
    const int status = answer.status;
    if (status == 200 || status == 201)
        co_return ConsentSend::done;
    // Conditions that can pass with time, such as 503 or an expired session (401), are retried. A
    // refusal of the record itself, such as 422, is dropped so that it is not sent again and
    // again.
    if (status >= 500 || status == 401 || status == 408 || status == 429)
        co_return ConsentSend::retry;
    co_return ConsentSend::dropped;
}

// Gives no config for a failed request, a status other than 200 or an unreadable body, so the
// caller needs a default of its own.
QCoro::Task<std::optional<MarketingConsentConfig>> ApiService::getMarketingConsentConfig() const
{
    ApiRequest r = customerCall("GET", QStringLiteral("/admin/pos/marketing-consent/config"));
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed()) {
        qWarning().noquote() << QStringLiteral("Marketing consent config unavailable: ")
                + answer.error->text;
        co_return std::nullopt;
    }
    if (answer.status != 200)
        co_return std::nullopt;
    RequestError error;
    // Read as any JSON value rather than through decode(), which hands back an object; the shape
    // is left to fromResponse.
    const std::optional<QJsonValue> body = answer.json(&error);
    if (!body) {
        qWarning().noquote() << QStringLiteral("Marketing consent config unavailable: ")
                + error.text;
        co_return std::nullopt;
    }
    co_return MarketingConsentConfig::fromResponse(*body);
}

// An unknown number, a refusal and a lost connection all give nullopt, so the caller cannot tell
// them apart and must not read it as proof that the number is new.
QCoro::Task<std::optional<QVariantMap>> ApiService::lookupCaller(QString phone) const
{
    ApiRequest r = customerCall("GET", QStringLiteral("/pos/caller-lookup"), std::nullopt, 0);
    r.headers = HeaderForm::Standard;
    r.query = { { QStringLiteral("phone"), phone } };
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed() || answer.status != 200)
        co_return std::nullopt;
    const Decoded d = decode(answer);
    // "data" must be an object; a null or a list would otherwise pass as an empty caller record.
    if (!d.object || d.object->value(QLatin1String("status")) != QJsonValue(true)
        || !dataOf(*d.object).isObject())
        co_return std::nullopt;
    // Just the inner record is returned, without "status" or "message".
    co_return dataOf(*d.object).toObject().toVariantMap();
}
